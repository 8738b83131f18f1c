/*
 * Keeps the installable port opener, which defaults to a static termios opener, and derives write
 * time-outs from the speed.
 */
#include "devtool/access/SerialPort.h"

#include "devtool/access/TermiosPort.h"
#include "platform/Installable.h"

namespace {
platform::Installable<SerialPortOpener> gOpener;
}  // namespace

SerialPortOpener& PortOpener() {
  static TermiosPortOpener termios;
  return gOpener.Get(termios);
}

SerialPortOpener* SetPortOpener(SerialPortOpener* opener) {
  return gOpener.Install(opener);
}

int WriteTimeoutMs(std::size_t bytes, std::uint32_t speed) {
  const std::size_t perByte = speed <= 4800 ? 3 : 2;
  const std::size_t total = bytes * perByte;
  // Example: 100 bytes take 300 ms at 4800 baud and 200 ms at 9600; very large counts clamp to the
  // largest int.
  return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
}
