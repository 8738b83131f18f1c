#include "platform/NotificationChannel.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtEndian>

namespace platform {

QByteArray EncodeNotificationFrame(quint32 dwData, QByteArrayView text) {
  QByteArray frame(kNotificationHeaderSize + text.size(), Qt::Uninitialized);
  qToLittleEndian<quint32>(dwData, frame.data());
  qToLittleEndian<quint32>(static_cast<quint32>(text.size()), frame.data() + 4);
  if (!text.isEmpty()) memcpy(frame.data() + kNotificationHeaderSize, text.data(), text.size());
  return frame;
}

QString NotificationServerName(const QString& name) {
  if (name.isEmpty() || name.size() > 64 || name == QLatin1String(".") ||
      name == QLatin1String(".."))
    return {};
  for (QChar c : name)
    if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) return {};
#if defined(Q_OS_UNIX)
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) return {};
  return folder + u'/' + name;
#else
  return name;
#endif
}

QString UniqueNotificationName(const QString& prefix) {
  return QStringLiteral("%1-%2-%3")
      .arg(prefix)
      .arg(QCoreApplication::applicationPid())
      .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

}  // namespace platform
