#pragma once
// The host's end of the notification channel (see NotificationChannel.h): listens under a name
// reachable by the same user only and hands every text received, in order, to its signal.

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace platform {

class NotificationReceiver : public QObject {
  Q_OBJECT

 public:
  explicit NotificationReceiver(QObject* parent = nullptr);
  ~NotificationReceiver() override;

  // Starts listening under name (NotificationServerName), with a socket only this user may
  // open. False when the name is not allowed, already taken or the socket cannot be made.
  bool Listen(const QString& name);
  // The same under a fresh unique name (UniqueNotificationName(prefix)).
  bool ListenUnique(const QString& prefix = QStringLiteral("odyssa"));
  // Stops listening and drops every connection; texts not yet acknowledged are lost.
  void Close();

  bool IsListening() const;
  // The name to hand to the device tool (its NOTIFY value); empty when not listening.
  QString Name() const { return fName; }
  // The full server name (the socket file on Unix).
  QString ServerName() const;

 Q_SIGNALS:
  // One notification: dwData as sent and exactly the bytes of the text (Windows-1252). Emitted
  // before the sender is acknowledged; the sender waits meanwhile.
  void Received(quint32 dwData, const QByteArray& text);

 private:
  void OnNewConnection();
  void ReadFrames(QLocalSocket* socket);

  QLocalServer* fServer;
  QString fName;
};

}  // namespace platform
