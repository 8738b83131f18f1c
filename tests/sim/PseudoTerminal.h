#pragma once
// A pseudo-terminal standing in for a serial port: the program opens SlavePath() like a device,
// the simulator reads and writes the master side. Both sides are raw (no echo, no CR/LF
// translation). The simulator keeps the slave open as well, so the line survives the program
// closing and reopening its port.

#include "tests/sim/DeviceLink.h"

#include <atomic>
#include <string>

class PseudoTerminal final : public DeviceLink {
 public:
  PseudoTerminal();
  ~PseudoTerminal() override;
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // False when the system gave no pseudo-terminal (error() tells why).
  bool Valid() const { return fMaster >= 0; }
  int Error() const { return fError; }
  // The device path the program opens ("/dev/pts/7").
  const std::string& SlavePath() const { return fSlavePath; }

  int Read(std::span<std::uint8_t> buffer, int timeoutMs) override;
  int Write(std::span<const std::uint8_t> bytes) override;
  // Closes the master: the program's reads and writes fail (EIO), as with a pulled cable. Call
  // it from the thread that reads the master (the simulator's).
  void Cut() override;

 private:
  std::atomic<int> fMaster{-1};
  int fSlave = -1;
  int fError = 0;
  std::string fSlavePath;
};
