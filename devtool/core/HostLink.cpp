/*
 * Talks to a host over a local socket named after the host. FindHost builds the server name,
 * probes one connection and returns a LocalSocketHostLink. Each Send opens its own connection,
 * writes one encoded frame and waits for a single acknowledgement byte within the timeout. A
 * failed send marks the link dead, so every later send fails at once. RecordingHostLink keeps the
 * frames instead, for tests.
 */
#include "devtool/core/HostLink.h"

#include "platform/NotificationChannel.h"
#include "platform/Windows1252.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>

#if defined(Q_OS_UNIX)
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Connects socket to serverName and checks that the listener belongs to this user. Returns 0 or
// -1 (socket closed).
int ConnectToOwnHost(QLocalSocket& socket, const QString& serverName,
                     const QDeadlineTimer& deadline) {
#if defined(Q_OS_UNIX)
  // The socket file must be a socket of ours (the runtime folder admits nobody else, but the
  // name may have been resolved elsewhere).
  struct stat info {};
  // lstat rather than stat, so a symbolic link at the name is not followed and fails the socket
  // check.
  if (::lstat(QFile::encodeName(serverName).constData(), &info) != 0 || !S_ISSOCK(info.st_mode) ||
      info.st_uid != ::geteuid())
    return -1;
#endif
  socket.connectToServer(serverName, QIODevice::ReadWrite);
  // One deadline covers connecting here and, in SendFrame, writing and reading, so the whole
  // exchange stays within timeoutMs.
  if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
    socket.abort();
    return -1;
  }
#if defined(Q_OS_LINUX)
  struct ucred peer {};
  socklen_t size = sizeof peer;
  // On Linux the user of the connected peer is checked as well, since the file check alone says
  // nothing about the process that accepted.
  if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                   &size) != 0 ||
      peer.uid != ::geteuid()) {
    socket.abort();
    return -1;
  }
#endif
  return 0;
}

// One frame over a connection of its own; returns 0 once acknowledged, else -1.
int SendFrame(const QString& serverName, int timeoutMs, std::uint32_t dwData,
              std::string_view text) {
  const QDeadlineTimer deadline(timeoutMs);
  QLocalSocket socket;
  if (ConnectToOwnHost(socket, serverName, deadline) != 0) return -1;
  const QByteArray frame = platform::EncodeNotificationFrame(
      dwData, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  // write only queues the frame in Qt's buffer; the loop below pushes it out before the deadline.
  if (socket.write(frame) != frame.size()) return -1;
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return -1;
  // The host acknowledges with one byte; any other byte than kNotificationAck, or none before the
  // deadline, fails the frame.
  while (socket.bytesAvailable() < 1)
    if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return -1;
  char answer = 0;
  if (socket.read(&answer, 1) != 1 || answer != platform::kNotificationAck) return -1;
  socket.disconnectFromServer();
  return 0;
}

class LocalSocketHostLink final : public HostLink {
 public:
  LocalSocketHostLink(QString serverName, int timeoutMs)
      : fServerName(std::move(serverName)), fTimeoutMs(timeoutMs) {}

  int Send(std::uint32_t dwData, std::string_view text) override {
    std::lock_guard<std::mutex> lock(fMutex);
    // Once dead, a link never retries; a text too long for a frame fails without marking the link
    // dead.
    if (fDead) return -1;
    if (text.size() > platform::kNotificationMaxText) return -1;  // no host would take it
    if (SendFrame(fServerName, fTimeoutMs, dwData, text) != 0) {
      fDead = true;
      return -1;
    }
    return 0;
  }

 private:
  std::mutex fMutex;
  const QString fServerName;
  const int fTimeoutMs;
  bool fDead = false;
};

}  // namespace

std::shared_ptr<HostLink> FindHost(const std::string& name, int answerTimeoutMs) {
  const QString serverName = platform::NotificationServerName(
      platform::DecodeWindows1252(QByteArrayView(name.data(), qsizetype(name.size()))));
  if (serverName.isEmpty()) return nullptr;
  QLocalSocket probe;
  // The probe only shows that a listener of this user is there; it is dropped, and each Send
  // connects again.
  if (ConnectToOwnHost(probe, serverName, QDeadlineTimer(answerTimeoutMs)) != 0) return nullptr;
  probe.abort();
  return std::make_shared<LocalSocketHostLink>(serverName, answerTimeoutMs);
}

int RecordingHostLink::Send(std::uint32_t dwData, std::string_view text) {
  std::lock_guard<std::mutex> lock(fMutex);
  fFrames.push_back({dwData, std::string(text)});
  return 0;
}

std::vector<RecordingHostLink::Frame> RecordingHostLink::Frames() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fFrames;
}

std::vector<std::string> RecordingHostLink::Texts() const {
  std::lock_guard<std::mutex> lock(fMutex);
  std::vector<std::string> texts;
  for (const Frame& f : fFrames)
    texts.push_back(f.text);
  return texts;
}

void RecordingHostLink::Clear() {
  std::lock_guard<std::mutex> lock(fMutex);
  fFrames.clear();
}
