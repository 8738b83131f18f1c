#include "platform/NotificationReceiver.h"

#include "platform/NotificationChannel.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QtEndian>

namespace platform {

NotificationReceiver::NotificationReceiver(QObject* parent)
    : QObject(parent), fServer(new QLocalServer(this)) {
  fServer->setSocketOptions(QLocalServer::UserAccessOption);
  connect(fServer, &QLocalServer::newConnection, this, &NotificationReceiver::OnNewConnection);
}

NotificationReceiver::~NotificationReceiver() {
  Close();
}

bool NotificationReceiver::Listen(const QString& name) {
  Close();
  const QString serverName = NotificationServerName(name);
  if (serverName.isEmpty()) return false;
  // An existing socket file is never replaced (Qt would rename its new socket over it): it may
  // belong to a live host.
  if (QFileInfo(serverName).exists() || QFileInfo(serverName).isSymLink()) return false;
  if (!fServer->listen(serverName)) return false;
  fName = name;
  return true;
}

bool NotificationReceiver::ListenUnique(const QString& prefix) {
  return Listen(UniqueNotificationName(prefix));
}

void NotificationReceiver::Close() {
  if (fServer->isListening()) fServer->close();
  for (QLocalSocket* socket : fServer->findChildren<QLocalSocket*>()) {
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
  }
  fName.clear();
}

bool NotificationReceiver::IsListening() const {
  return fServer->isListening();
}

QString NotificationReceiver::ServerName() const {
  return fServer->fullServerName();
}

void NotificationReceiver::OnNewConnection() {
  while (QLocalSocket* socket = fServer->nextPendingConnection()) {
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrames(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (socket->bytesAvailable() > 0) ReadFrames(socket);
  }
}

void NotificationReceiver::ReadFrames(QLocalSocket* socket) {
  QPointer<QLocalSocket> guard(socket);
  QPointer<NotificationReceiver> self(this);
  while (guard && socket->bytesAvailable() >= kNotificationHeaderSize) {
    char header[kNotificationHeaderSize];
    if (socket->peek(header, sizeof header) != sizeof header) return;
    const quint32 dwData = qFromLittleEndian<quint32>(header);
    const quint32 length = qFromLittleEndian<quint32>(header + 4);
    if (length > kNotificationMaxText) {  // not a sender of ours, or a broken one
      socket->abort();
      return;
    }
    if (socket->bytesAvailable() < kNotificationHeaderSize + qint64(length)) return;
    socket->skip(kNotificationHeaderSize);
    const QByteArray text = socket->read(length);
    Q_EMIT Received(dwData, text);
    if (!self || !guard) return;  // the handler closed the receiver
    socket->write(&kNotificationAck, 1);
    socket->flush();
  }
}

}  // namespace platform
