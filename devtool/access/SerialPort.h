#pragma once
// The transport under the serial functions: one open serial line. The device tool opens real
// ports through termios (TermiosPort); tests and simulators put an in-memory line or a
// pseudo-terminal behind the same interface. Only the GPS worker that opened a port uses it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// How a port is set up when it is opened or its speed changes: 8 data bits, no parity, 1 stop
// bit, raw binary, no hardware flow control, DTR and RTS on; XON (0x11) / XOFF (0x13) flow
// control in both directions only when asked for.
struct SerialSettings {
  std::uint32_t speed = 9600;  // [baud]
  bool xonXoff = false;
  bool operator==(const SerialSettings&) const = default;
};

// What Configure reports when it fails.
constexpr int kPortStateUnreadable = -1;  // the current settings could not be read
constexpr int kPortStateRejected = -2;    // the new settings (or the speed) were refused

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Applies settings; 0, kPortStateUnreadable or kPortStateRejected.
  virtual int Configure(const SerialSettings& settings) = 0;
  // Drops what waits in either direction. 0 or -1.
  virtual int Purge() = 0;
  // Writes every byte within the write time-out (2 ms per byte, 3 ms per byte at 4800 baud and
  // below). 0, or -1 when not all went out.
  virtual int Write(std::span<const std::uint8_t> bytes) = 0;
  // Waits at most timeoutMs [ms] for bytes and gives as soon as some are there what has arrived
  // (up to buffer's size): the count, 0 when nothing came, -1 when the line failed (a cable
  // pulled out, a closed pseudo-terminal).
  virtual int Read(std::span<std::uint8_t> buffer, int timeoutMs) = 0;
  // Clears the line's error state after a failed read or write.
  virtual void ClearError() {}
  // The system's error number of the last failure (for error texts), 0 when unknown.
  virtual int LastError() const { return 0; }
};

// Opens ports by name. The default opens device paths with termios; tests install their own.
class SerialPortOpener {
 public:
  virtual ~SerialPortOpener() = default;
  // Opens the device for reading and writing, for this process alone. Gives null and sets
  // error (the system's error number) when it cannot.
  virtual std::unique_ptr<SerialPort> Open(const std::string& device, int& error) = 0;
};

// The installed opener (the termios one unless a test installed another).
SerialPortOpener& PortOpener();
// Installs opener (not owned) and gives the previous one; null restores termios. Install it
// before a transfer starts.
SerialPortOpener* SetPortOpener(SerialPortOpener* opener);

// The write time-out of bytes at a speed [ms].
int WriteTimeoutMs(std::size_t bytes, std::uint32_t speed);
