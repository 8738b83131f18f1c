#pragma once
// The channel through which the device tool tells its host (the album) what it is doing: the host
// listens on a local socket under a name it chooses and passes that name on the command line; the
// device tool connects and sends frames, each answered by one acknowledgement byte.
//
// Frame: dwData (32-bit little-endian), byte count n (32-bit little-endian), then n bytes of text
// (single-byte Windows-1252, no terminating NUL). The receiver answers kNotificationAck once it
// has taken the text, so a send is synchronous.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

constexpr int kNotificationHeaderSize = 8;
constexpr char kNotificationAck = 0x06;
// The longest text a receiver accepts [bytes]; a longer frame ends the connection.
constexpr quint32 kNotificationMaxText = 65536;

QByteArray EncodeNotificationFrame(quint32 dwData, QByteArrayView text);

// The server name for QLocalServer and QLocalSocket under which a channel name is reachable. On
// Unix that is the socket file <runtime folder>/<name>: the user's runtime folder
// (XDG_RUNTIME_DIR, owned by the user and closed to everybody else), so only the same user can
// reach it. Elsewhere it is the name itself. Empty when the name is no plain file name (empty,
// longer than 64 characters, ".", "..", or holding "/", "\" or a control character) or when
// there is no runtime folder.
QString NotificationServerName(const QString& name);

// A channel name that no other process uses: "<prefix>-<process id>-<random hex>".
QString UniqueNotificationName(const QString& prefix = QStringLiteral("odyssa"));

}  // namespace platform
