/*
 * Routes SIGTERM, SIGINT and SIGHUP through a non-blocking socket pair. The handler writes the
 * signal number as one byte into one end. A QSocketNotifier on the other end wakes the event loop,
 * and Read emits Received for each byte. The pair is process-wide, so the constructor sets up only
 * while it is closed, and the destructor restores the default actions before closing both ends.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace platform {

#if defined(Q_OS_UNIX)

namespace {

int gPipe[2] = {-1, -1};  // [0] read by the event loop, [1] written by the handler
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void Handler(int signalNumber) {
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  // A full pipe drops the byte: one waiting signal is enough to end.
  [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  // An open pair means another object already holds the handlers. This object then stays inert
  // with fNotifier null, and its destructor does nothing.
  if (gPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, gPipe) != 0) return;
  for (int fd : gPipe) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);  // child processes do not inherit it
  }
  fNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
  connect(fNotifier, &QSocketNotifier::activated, this, &TerminationSignals::Read);
  struct sigaction action = {};
  action.sa_handler = Handler;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (int s : kSignals)
    ::sigaction(s, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  if (!fNotifier) return;
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals)
    ::sigaction(s, &action, nullptr);
  delete fNotifier;
  for (int& fd : gPipe) {
    ::close(fd);
    fd = -1;
  }
}

void TerminationSignals::Read() {
  unsigned char byte = 0;
  // Drains every queued byte in one activation, since the non-blocking read returns -1 once the
  // pair is empty.
  while (::read(gPipe[0], &byte, 1) == 1)
    Q_EMIT Received(byte);
}

#else

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}
TerminationSignals::~TerminationSignals() = default;
void TerminationSignals::Read() {}

#endif

}  // namespace platform
