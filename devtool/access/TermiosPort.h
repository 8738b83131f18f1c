#pragma once
// Serial ports through termios, with poll() deadlines: a read never blocks longer than its
// time-out. Speeds without a Bnnn constant (128000) go through termios2 where the system has
// it. Setting DTR and RTS on a pseudo-terminal fails (ENOTTY), which is harmless and ignored.

#include "devtool/access/SerialPort.h"

class TermiosPortOpener final : public SerialPortOpener {
 public:
  // Opens device non-blocking, without making it the controlling terminal, and claims it
  // (TIOCEXCL and an exclusive lock): a second open of a claimed port fails with EBUSY.
  std::unique_ptr<SerialPort> Open(const std::string& device, int& error) override;
};

// Sets a speed that has no Bnnn constant on an open terminal (termios2). 0, or -1 with errno
// set (ENOSYS where the system has no termios2).
int SetCustomSpeed(int fd, std::uint32_t speed);
