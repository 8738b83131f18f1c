/*
 * Tests the local-socket receiver for notification frames. It listens under a unique or a given
 * name in the user's runtime folder, with socket and folder closed to group and others, refuses
 * names in use or names that are not plain file names, and removes its socket on Close. Frames
 * from EncodeNotificationFrame are reassembled however the bytes are cut; each is emitted through
 * Received and answered with one kNotificationAck byte. An announced length that is too large
 * drops only that connection.
 */
#include "platform/NotificationChannel.h"
#include "platform/NotificationReceiver.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// Spins the event loop in 10 ms slices, so the receiver and the client socket can do their work
// while the test waits.
bool WaitFor(const std::function<bool()>& condition, int ms = 10000) {
  const QDeadlineTimer deadline(ms);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// One Received emission: the number and the text.
struct Got {
  quint32 dwData;
  QByteArray text;
  bool operator==(const Got&) const = default;
};

}  // namespace

TEST(NotificationReceiver, ListensUnderAUniqueNameOnlyThisUserCanReach) {
  NotificationReceiver a, b;
  ASSERT_TRUE(a.ListenUnique());
  ASSERT_TRUE(b.ListenUnique());
  EXPECT_NE(a.Name(), b.Name());
  EXPECT_EQ(a.ServerName(), NotificationServerName(a.Name()));

  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  EXPECT_EQ(QFileInfo(a.ServerName()).absolutePath(), folder);
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(a.ServerName()).constData(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_uid, ::geteuid());
  // There are no group or other permission bits on the socket, and none on its folder below.
  EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;

  // A name in use is not taken over; names that are no plain file names are refused.
  NotificationReceiver c;
  EXPECT_FALSE(c.Listen(a.Name()));
  EXPECT_TRUE(a.IsListening());
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "tab\there"})
    EXPECT_FALSE(c.Listen(QString::fromUtf8(bad))) << bad;
  EXPECT_FALSE(c.Listen(QString(65, u'x')));

  const QString path = a.ServerName();
  // Close removes the socket file and clears the name.
  a.Close();
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(a.Name().isEmpty());
}

TEST(NotificationReceiver, FramesArriveWholeHoweverTheyAreCutAndEachIsAcknowledged) {
  NotificationReceiver receiver;
  ASSERT_TRUE(receiver.ListenUnique());
  std::vector<Got> got;
  QObject::connect(&receiver, &NotificationReceiver::Received,
                   [&](quint32 dwData, const QByteArray& text) {
                     got.push_back({dwData, text});
                   });

  QLocalSocket client;
  client.connectToServer(receiver.ServerName());
  ASSERT_TRUE(WaitFor([&] { return client.state() == QLocalSocket::ConnectedState; }));
  const QByteArray first = EncodeNotificationFrame(42, "Transfer started");
  const QByteArray rest = EncodeNotificationFrame(0x01020304, QByteArray("a\0b\xE9", 4)) +
                          EncodeNotificationFrame(7, "") +
                          EncodeNotificationFrame(42, "Transfer completed");
  EXPECT_EQ(first.left(8), QByteArray("\x2A\0\0\0\x10\0\0\0", 8));  // little-endian header
  // Five bytes are less than a header, so nothing may be emitted yet.
  client.write(first.left(5));                                      // a header cut in two
  client.flush();
  // Once the bytes are out, one more event pass lets the receiver read them before the check.
  ASSERT_TRUE(WaitFor([&] { return client.bytesToWrite() == 0; }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(got.empty());
  client.write(first.mid(5) + rest);  // the end of one frame and three more at once
  // Four acknowledgement bytes, one per frame, show that all four were read; the texts include a
  // NUL, a non-ASCII byte and an empty one, all passed through unchanged.
  ASSERT_TRUE(WaitFor([&] { return client.bytesAvailable() >= 4; }));
  EXPECT_EQ(client.readAll(), QByteArray(4, kNotificationAck));
  EXPECT_EQ(got, (std::vector<Got>{{42, "Transfer started"},
                                   {0x01020304, QByteArray("a\0b\xE9", 4)},
                                   {7, ""},
                                   {42, "Transfer completed"}}));
}

TEST(NotificationReceiver, AFrameLongerThanAnyTextEndsItsConnection) {
  NotificationReceiver receiver;
  ASSERT_TRUE(receiver.ListenUnique());
  int received = 0;
  QObject::connect(&receiver, &NotificationReceiver::Received, [&] { ++received; });

  QLocalSocket client;
  client.connectToServer(receiver.ServerName());
  // The first four bytes of a real frame, followed by a length field of its own.
  QByteArray header = EncodeNotificationFrame(1, "").left(4);
  header += QByteArray("\x01\0\x01\0", 4);  // 65537 bytes announced
  client.write(header + QByteArray(100, 'x'));
  EXPECT_TRUE(WaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }));
  EXPECT_EQ(received, 0);
  // Only the client's connection ends; the receiver keeps listening and emits nothing.
  EXPECT_TRUE(receiver.IsListening());
}
