#pragma once
// An in-memory serial line for tests: the host end is a SerialPort, the device end is read and
// written by a simulator (on its own thread) or by the test. Bytes written at one end arrive
// at the other at once. Thread-safe.

#include "devtool/access/SerialPort.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

class MemoryLine : public std::enable_shared_from_this<MemoryLine> {
 public:
  // The host's end; null while it is open already (ports are exclusive).
  std::unique_ptr<SerialPort> OpenHostEnd();
  bool HostOpen() const;
  // How many times the host end was opened.
  int Opens() const;
  // The settings the host applied last (the defaults before any).
  SerialSettings Settings() const;
  // Every Configure the host made, in order.
  std::vector<SerialSettings> Configurations() const;

  // The device's end: what the host wrote, waiting at most timeoutMs [ms] for the first byte
  // (count, 0, or -1 once the line is cut).
  int DeviceRead(std::span<std::uint8_t> buffer, int timeoutMs);
  int DeviceWrite(std::span<const std::uint8_t> bytes);
  // Everything the host has written since the line was made.
  std::vector<std::uint8_t> HostWritten() const;

  // Cuts the line: reads and writes at both ends fail from now on.
  void Cut();
  bool IsCut() const;

 private:
  class HostEnd;
  friend class HostEnd;

  int Take(std::deque<std::uint8_t>& from, std::span<std::uint8_t> buffer, int timeoutMs,
           std::unique_lock<std::mutex>& lock);

  mutable std::mutex fMutex;
  std::condition_variable fChanged;
  std::deque<std::uint8_t> fToHost, fToDevice;
  std::vector<std::uint8_t> fHostWritten;
  std::vector<SerialSettings> fConfigurations;
  bool fHostOpen = false;
  bool fCut = false;
  int fOpens = 0;
};

// An opener that knows in-memory lines by name; other names fail with ENOENT. Install it with
// SetPortOpener.
class MemoryPortOpener final : public SerialPortOpener {
 public:
  // Makes (or gives) the line of a name.
  std::shared_ptr<MemoryLine> Line(const std::string& device);
  void Remove(const std::string& device);
  std::unique_ptr<SerialPort> Open(const std::string& device, int& error) override;
  // Every device asked for, in order (also those that failed).
  std::vector<std::string> Attempts() const;

 private:
  mutable std::mutex fMutex;
  std::map<std::string, std::shared_ptr<MemoryLine>> fLines;
  std::vector<std::string> fAttempts;
};
