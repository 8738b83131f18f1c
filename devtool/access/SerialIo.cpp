/*
 * Wraps the block's serial port for the protocols. Port names become device paths, the installed
 * PortOpener opens them, and each open or speed change applies settings and purges. The open
 * functions first close any port the block holds, and failures report through status text or error
 * boxes. Reads honour the block's stop request, and failed reads and writes clear the port's error
 * state. ReadSerialWindow and WriteSerialTextOrClose close the port themselves.
 */
#include "devtool/access/SerialIo.h"

#include "devtool/access/DebugTrace.h"
#include "devtool/access/SerialSpeeds.h"
#include "devtool/core/Clock.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/StatusText.h"
#include "platform/SerialPorts.h"

#include <algorithm>
#include <cerrno>

namespace {

// The device behind a port name; empty when a "COM n" name has no n-th port.
std::string DevicePath(const std::string& portName) {
  // A name not in the "COM n" form is used as the device path itself.
  if (platform::ComPortNumber(portName) == 0) return portName;
  return platform::SerialDevicePath(portName, platform::ListSerialPorts());
}

// error: the system's error number of a failed open (0 when a "COM n" name has no port).
std::unique_ptr<SerialPort> OpenDevice(const std::string& portName, int& error) {
  // Resetting error first means a "COM n" name without a port leaves 0, so OpenFailureText gives
  // only the plain message.
  error = 0;
  const std::string device = DevicePath(portName);
  if (device.empty()) return nullptr;
  return PortOpener().Open(device, error);
}

// The open failure's text: the usual one, then the system's reason, and for a port the user
// may not open how to get access.
std::string OpenFailureText(int error) {
  std::string text = "Could not open serial port (sure it's the right one ?)";
  if (error == 0) return text;
  text += "\n" + SystemErrorText(error);
  if (error == EACCES) text += ": join the dialout group";
  return text;
}

// Settings and purge; 0 or -1.
int SetUp(SerialPort& port, const SerialSettings& settings) {
  if (port.Configure(settings) != 0) return -1;
  return port.Purge();
}

}  // namespace

int OpenSerialPort(GpsAccessBlock& block, std::uint32_t speed, bool xonXoff) {
  CloseSerialPort(block);
  const std::string caption = "Connecting to GPS on " + block.portName;
  int error = 0;
  // Because left counts down, 3 tries show 3, 2 and 1 on the status line; error keeps the last
  // try's reason for the final box.
  for (int left = block.connectTries; left > 0; --left) {
    if (block.context.Aborted()) {
      ShowAccessStatus(block, "Transfer aborted");
      return -1;
    }
    if (std::unique_ptr<SerialPort> port = OpenDevice(block.portName, error)) {
      PauseWorker(block, 100);
      // The port is released before the box, and a set-up failure ends the tries at once.
      if (SetUp(*port, {speed, xonXoff}) != 0) {
        port.reset();
        ReportAccessError(block, "Error while initialising port", caption);
        return -1;
      }
      PauseWorker(block, 100);
      block.port = std::move(port);
      block.portSpeed = speed;
      return 0;
    }
    ShowAccessStatus(block, FormatPercent("Connecting to GPS (%)", left));
    // There is no pause after the last try, so the failure box comes without a further second's
    // wait.
    if (left > 1) PauseWorker(block, 1000);
  }
  ReportAccessError(block, OpenFailureText(error), caption);
  return -1;
}

int OpenSerialPortOnce(GpsAccessBlock& block, std::uint32_t speed, bool xonXoff) {
  CloseSerialPort(block);
  int error = 0;
  std::unique_ptr<SerialPort> port = OpenDevice(block.portName, error);
  if (!port || SetUp(*port, {speed, xonXoff}) != 0) {
    ShowAccessStatus(block, "COM port open error");
    return -1;
  }
  block.port = std::move(port);
  block.portSpeed = speed;
  return 0;
}

int ConnectSerial(GpsAccessBlock& block) {
  const std::optional<SerialSettings> settings =
      OpeningSettings(block.function, block.type, block.subParameter);
  if (!settings) return -1;
  return OpenSerialPort(block, settings->speed, settings->xonXoff);
}

int SetSerialSpeed(GpsAccessBlock& block, std::uint32_t speed) {
  static constexpr const char* kCaption = "Initialising COM port";
  if (!block.port) {
    ReportAccessError(block, "Error getting COM port state", kCaption);
    return -1;
  }
  const int configured = block.port->Configure({speed, XonXoffAfterSpeedChange(block.type)});
  if (configured != 0) {
    ReportAccessError(block,
                      configured == kPortStateUnreadable ? "Error getting COM port state"
                                                         : "Error setting COM port state",
                      kCaption);
    return -1;
  }
  // The speed is recorded before the purge because it is already applied, even if the purge then
  // fails and the port stays open.
  block.portSpeed = speed;
  if (block.port->Purge() != 0) {
    ReportAccessError(block, "Error purging COM port buffers", kCaption);
    return -1;
  }
  PauseWorker(block, 200);
  return 0;
}

int WriteSerialBytes(GpsAccessBlock& block, std::span<const std::uint8_t> bytes) {
  // Bytes are traced even when no port is open.
  TraceBytes(bytes);
  if (!block.port) return -1;
  if (block.port->Write(bytes) == 0) return 0;
  block.port->ClearError();
  return -1;
}

int WriteSerialText(GpsAccessBlock& block, std::string_view text) {
  TraceText(text);
  if (!block.port) return -1;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (block.port->Write({bytes, text.size()}) == 0) return 0;
  block.port->ClearError();
  return -1;
}

int WriteSerialTextOrClose(GpsAccessBlock& block, std::string_view text) {
  if (WriteSerialText(block, text) == 0) return 0;
  CloseSerialPort(block);
  ShowAccessStatus(block, "COM port write error");
  return -1;
}

int ReadSerial(GpsAccessBlock& block, std::span<std::uint8_t> buffer) {
  // Checking the stop request before each read lets an aborted transfer get -1 without waiting.
  if (!block.port || block.context.Aborted()) return -1;
  const int n = block.port->Read(buffer, kSerialReadTimeoutMs);
  if (n < 0) block.port->ClearError();
  return n;
}

int ReadSerialWindow(GpsAccessBlock& block, std::span<std::uint8_t> buffer, int milliseconds) {
  const std::uint64_t deadline = TickCount() + static_cast<std::uint64_t>(milliseconds);
  std::size_t kept = 0;
  std::uint8_t chunk[64];
  bool failed = false;
  // Each ReadSerial may wait up to kSerialReadTimeoutMs, so the window can run that long past its
  // deadline. A stop request ends the window as a read error.
  while (TickCount() < deadline) {
    const int n = ReadSerial(block, chunk);
    if (n < 0) {
      failed = true;
      break;
    }
    TraceBytes({chunk, static_cast<std::size_t>(n)});
    // Bytes past buffer.size() are traced but dropped; with a 16-byte buffer and 40 bytes
    // arriving, 16 are kept.
    const std::size_t take = std::min(static_cast<std::size_t>(n), buffer.size() - kept);
    std::copy_n(chunk, take, buffer.begin() + static_cast<std::ptrdiff_t>(kept));
    kept += take;
  }
  CloseSerialPort(block);
  if (failed || kept == 0) {
    ShowAccessStatus(block, failed ? "COM port read error" : "Missing response");
    return -1;
  }
  return static_cast<int>(kept);
}

void CloseSerialPort(GpsAccessBlock& block) {
  block.port.reset();
}
