#include "devtool/access/SerialPort.h"

#include "devtool/access/TermiosPort.h"

#include <atomic>

namespace {
std::atomic<SerialPortOpener*> gOpener{nullptr};
}  // namespace

SerialPortOpener& PortOpener() {
  static TermiosPortOpener termios;
  SerialPortOpener* installed = gOpener.load();
  return installed ? *installed : termios;
}

SerialPortOpener* SetPortOpener(SerialPortOpener* opener) {
  return gOpener.exchange(opener);
}

int WriteTimeoutMs(std::size_t bytes, std::uint32_t speed) {
  const std::size_t perByte = speed <= 4800 ? 3 : 2;
  const std::size_t total = bytes * perByte;
  return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
}
