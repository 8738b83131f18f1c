/*
 * Serves the replay player's KML over HTTP on the loopback address. TKmlHttpServer accepts only
 * /kml.php, marks the player Working and answers from a single-shot timer AnswerDelay ms later on
 * its own thread, so Answer and EmptyUpdate run between the player's ticks. Any other path gets
 * 404. TReplayServer owns that server, binds it in Listen and reports the bound port and
 * addresses.
 */
#include "album/earth/ReplayServer.h"

#include "album/earth/ReplayPlayer.h"
#include "album/locale/Localization.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// Answers "/kml.php" after the delay, from the thread the server lives on: the answers are
// built between timer ticks and always see the player in a consistent state.
class TKmlHttpServer : public QAbstractHttpServer {
 public:
  explicit TKmlHttpServer(TReplayPlayer& player) : fPlayer(player) {}

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    // Returning false passes the request on to missingHandler.
    if (request.url().path() != QLatin1String("/kml.php")) return false;
    // A request arriving while another waits for its answer gets the empty update.
    const bool overlapping = fPlayer.Working;
    fPlayer.Working = true;
    // Shared so the responder outlives this call inside the timer lambda.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    // The socket may close during the delay; the guard then turns null and the answer is dropped.
    QPointer<QTcpSocket> alive(socket);
    QTimer::singleShot(TReplayServer::AnswerDelay, this, [this, responder, alive, overlapping] {
      QString text;
      if (overlapping) {
        text = fPlayer.EmptyUpdate();
      } else {
        text = fPlayer.Answer();
        // Only the request that set the flag clears it.
        fPlayer.Working = false;
      }
      if (alive) responder->write(text.toUtf8(), "application/vnd.google-earth.kml+xml");
    });
    return true;
  }

  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
  }

 private:
  TReplayPlayer& fPlayer;
};

TReplayServer::TReplayServer(TReplayPlayer& player, QObject* parent)
    : QObject(parent), fPlayer(player), fServer(std::make_unique<TKmlHttpServer>(player)) {}

TReplayServer::~TReplayServer() = default;

bool TReplayServer::Listen(quint16 port, QString* error) {
  // listen gives 0 on failure, otherwise the bound port.
  fPort = fServer->listen(QHostAddress::LocalHost, port);
  if (fPort == 0) {
    if (error)
      *error = FillIn(Tr(QStringLiteral("SetupGEDrawing"), QStringLiteral("PortInUse"),
                         QStringLiteral("The replay server cannot listen on port %s of "
                                        "127.0.0.1 (is another program using it?).")),
                      {QString::number(port)});
    return false;
  }
  return true;
}

QList<QHostAddress> TReplayServer::Addresses() const {
  QList<QHostAddress> out;
  for (QTcpServer* s : fServer->servers())
    out << s->serverAddress();
  return out;
}
