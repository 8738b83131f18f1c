#include "tests/sim/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>

PseudoTerminal::PseudoTerminal() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    fError = errno;
    if (master >= 0) ::close(master);
    return;
  }
  char name[128];
  if (::ptsname_r(master, name, sizeof name) != 0) {
    fError = errno;
    ::close(master);
    return;
  }
  const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    fError = errno;
    ::close(master);
    return;
  }
  // A new pty echoes and translates line ends: make it raw before anyone talks over it.
  for (int fd : {master, slave}) {
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
      ::cfmakeraw(&tio);
      ::tcsetattr(fd, TCSANOW, &tio);
    }
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  fMaster = master;
  fSlave = slave;
  fSlavePath = name;
}

PseudoTerminal::~PseudoTerminal() {
  if (fMaster >= 0) ::close(fMaster.load());
  if (fSlave >= 0) ::close(fSlave);
}

int PseudoTerminal::Read(std::span<std::uint8_t> buffer, int timeoutMs) {
  const int master = fMaster.load();
  if (master < 0) return -1;
  pollfd p{master, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeoutMs);
  if (ready <= 0) return ready < 0 && errno != EINTR ? -1 : 0;
  const ssize_t n = ::read(master, buffer.data(), buffer.size());
  if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
  return static_cast<int>(n);
}

int PseudoTerminal::Write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const int master = fMaster.load();
    if (master < 0) return -1;
    const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return -1;
    pollfd p{master, POLLOUT, 0};
    if (::poll(&p, 1, 1000) <= 0) return -1;  // the program has stopped reading
  }
  return 0;
}

void PseudoTerminal::Cut() {
  const int master = fMaster.exchange(-1);
  if (master >= 0) ::close(master);
}
