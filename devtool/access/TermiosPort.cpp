/*
 * Drives a serial device through termios. TermiosPortOpener::Open opens and claims the device,
 * then hands the descriptor to a TermiosPort, which closes it when destroyed. Read and Write
 * depend on Configure having set raw mode with VMIN and VTIME 0. With that set, each read() and
 * write() returns at once, and the waiting is done in poll() up to a deadline. Failures keep errno
 * in fError, where LastError reads it.
 */
#include "devtool/access/TermiosPort.h"

#include "devtool/core/Clock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>

namespace {

// The Bnnn constant of a speed, or B0 when there is none.
speed_t SpeedConstant(std::uint32_t speed) {
  // Only these nine rates have a constant. Any other rate, such as 128000, yields B0, which
  // Configure takes as the sign to set the rate through SetCustomSpeed instead.
  switch (speed) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    default:
      return B0;
  }
}

// Owns the descriptor it is given: the destructor closes it, and copying is deleted, so it is
// closed exactly once.
class TermiosPort final : public SerialPort {
 public:
  explicit TermiosPort(int fd) : fFd(fd) {}
  ~TermiosPort() override { ::close(fFd); }
  TermiosPort(const TermiosPort&) = delete;
  TermiosPort& operator=(const TermiosPort&) = delete;

  int Configure(const SerialSettings& settings) override {
    termios tio{};
    // Starts from the terminal's current attributes, so flags not touched below keep their values.
    // A failing tcgetattr leaves the port unchanged.
    if (::tcgetattr(fFd, &tio) != 0) return Fail(kPortStateUnreadable);
    ::cfmakeraw(&tio);
    // Clearing HUPCL means closing does not drop the modem lines, and clearing CRTSCTS turns off
    // hardware flow control. CLOCAL ignores carrier and CREAD enables receiving.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    if (settings.xonXoff) tio.c_iflag |= IXON | IXOFF;
    // The start and stop characters are set whether or not software flow control is on; they only
    // act when IXON or IXOFF is set.
    tio.c_cc[VSTART] = 0x11;
    tio.c_cc[VSTOP] = 0x13;
    // VMIN and VTIME 0 make read() return at once, with 0 when nothing is waiting. Read relies on
    // this to do its own waiting in poll().
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const speed_t constant = SpeedConstant(settings.speed);
    if (constant != B0) {
      ::cfsetispeed(&tio, constant);
      ::cfsetospeed(&tio, constant);
    }
    if (::tcsetattr(fFd, TCSANOW, &tio) != 0) return Fail(kPortStateRejected);
    // The custom rate goes in after tcsetattr. SetCustomSpeed reads the attributes just applied
    // and changes only the speed bits, so the tcsetattr above cannot replace the rate with tio's
    // old speed.
    if (constant == B0 && SetCustomSpeed(fFd, settings.speed) != 0) return Fail(kPortStateRejected);
    // fSpeed changes only after every step succeeded. Write sizes its time-out from it.
    fSpeed = settings.speed;

    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fFd, TIOCMBIS, &lines);  // fails on a pseudo-terminal: nothing to switch there
    return 0;
  }

  // Discards both unread input and unsent output; gives 0, or -1 with LastError set.
  int Purge() override { return ::tcflush(fFd, TCIOFLUSH) == 0 ? 0 : Fail(-1); }

  int Write(std::span<const std::uint8_t> bytes) override {
    // One deadline covers the whole buffer, sized from its length and the configured speed. There
    // is no fresh wait for each chunk.
    const std::uint64_t deadline = TickCount() + WriteTimeoutMs(bytes.size(), fSpeed);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fFd, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      // On the non-blocking descriptor, EAGAIN means the output queue is full and EINTR means an
      // interrupted call. Both of these, and a zero return, fall through to wait for room; any
      // other error ends the write.
      if (n < 0 && errno != EAGAIN && errno != EINTR) return Fail(-1);
      const std::uint64_t now = TickCount();
      if (now >= deadline) {
        fError = ETIMEDOUT;
        return -1;
      }
      pollfd p{fFd, POLLOUT, 0};
      // Waits only for the time left until the deadline. An interrupted poll simply loops back to
      // write again.
      if (::poll(&p, 1, static_cast<int>(deadline - now)) < 0 && errno != EINTR) return Fail(-1);
      // Error, hang-up or an invalid descriptor is reported as EIO, since no further write can
      // succeed.
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        fError = EIO;
        return -1;
      }
    }
    return 0;
  }

  int Read(std::span<std::uint8_t> buffer, int timeoutMs) override {
    if (buffer.empty()) return 0;
    // Example with timeoutMs 100 and no data: the first read gives 0 and poll waits up to 100 ms.
    // The next read gives 0 again and, with the deadline passed, Read returns 0.
    const std::uint64_t deadline = TickCount() + static_cast<std::uint64_t>(timeoutMs);
    bool hungUp = false;
    for (;;) {
      const ssize_t n = ::read(fFd, buffer.data(), buffer.size());
      // Returns whatever is there, possibly fewer bytes than the buffer holds; it does not wait to
      // fill the buffer.
      if (n > 0) return static_cast<int>(n);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return Fail(-1);
      // With VMIN and VTIME 0 a read gives 0 when nothing is there; after a hang-up it is the
      // end: the other side is gone (a pulled adapter, a closed pseudo-terminal).
      if (n == 0 && hungUp) {
        fError = EIO;
        return -1;
      }
      const std::uint64_t now = TickCount();
      if (now >= deadline) return 0;
      pollfd p{fFd, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(deadline - now));
      if (ready < 0 && errno != EINTR) return Fail(-1);
      // Error or an invalid descriptor gives EIO at once.
      if (p.revents & (POLLERR | POLLNVAL)) {
        fError = EIO;
        return -1;
      }
      // POLLHUP is not treated as an error yet, because queued data can still be read after a
      // hang-up. It is only remembered, and the next empty read then ends the port.
      hungUp = p.revents & POLLHUP;
    }
  }

  int LastError() const override { return fError; }

 private:
  // Copies errno before anything else can change it, so it must be called straight after the
  // failing call. It gives back result so callers can return in one line.
  int Fail(int result) {
    fError = errno;
    return result;
  }

  int fFd;
  // Write's time-out uses this rate until Configure has set one.
  std::uint32_t fSpeed = 9600;
  // Stays 0 until something fails and is not reset by later successes.
  int fError = 0;
};

}  // namespace

// error is 0 on success, else an errno value. The port gets the descriptor only after every check
// has passed.
std::unique_ptr<SerialPort> TermiosPortOpener::Open(const std::string& device, int& error) {
  error = 0;
  // O_NONBLOCK keeps open from waiting on modem lines and makes later reads and writes return at
  // once. O_NOCTTY keeps the device from becoming the controlling terminal.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  // Every later failure goes through this lambda, so the descriptor is closed before null is
  // returned.
  const auto fail = [&](int code) -> std::unique_ptr<SerialPort> {
    error = code;
    ::close(fd);
    return nullptr;
  };
  if (!::isatty(fd)) return fail(ENOTTY);
  // An exclusive lock keeps other programs that lock ports away; TIOCEXCL refuses further
  // opens of the device (for anyone but root) while it is held.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? EBUSY : errno);
  ::ioctl(fd, TIOCEXCL);
  // From here on the port owns fd and closes it in its destructor.
  return std::make_unique<TermiosPort>(fd);
}
