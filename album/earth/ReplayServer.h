#pragma once
// The local HTTP server Google Earth polls during the replay: one resource, "/kml.php",
// answered from the replay player no sooner than 100 ms after the request arrived. It listens
// on the loopback address only.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QAbstractHttpServer;
class TReplayPlayer;

class TReplayServer : public QObject {
  Q_OBJECT
 public:
  // Minimal delay of an answer [ms].
  static constexpr int AnswerDelay = 100;

  TReplayServer(TReplayPlayer& player, QObject* parent = nullptr);
  ~TReplayServer() override;

  // Listens on 127.0.0.1 at port (0: any free port, which Port() then gives). False with a
  // message naming the port when it cannot.
  bool Listen(quint16 port, QString* error);
  quint16 Port() const { return fPort; }
  // The addresses the server listens on.
  QList<QHostAddress> Addresses() const;

 private:
  TReplayPlayer& fPlayer;
  std::unique_ptr<QAbstractHttpServer> fServer;
  quint16 fPort = 0;
};
