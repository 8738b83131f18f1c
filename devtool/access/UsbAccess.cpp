#include "devtool/access/UsbAccess.h"

#include "devtool/access/DebugTrace.h"
#include "devtool/core/StatusText.h"

#include <cstdio>

std::unique_ptr<UsbDevice> OpenUsbUnit(GpsAccessBlock& block, std::uint16_t vendor,
                                       std::uint16_t product) {
  char name[40];
  std::snprintf(name, sizeof name, "   USB %04x:%04x\r\n", unsigned{vendor}, unsigned{product});
  for (int left = block.connectTries; left > 0; --left) {
    ShowAccessStatus(block, FormatPercent("Connecting to GPS (%)", left));
    if (block.context.Aborted()) {
      ShowAccessStatus(block, "Transfer aborted");
      return nullptr;
    }
    TraceText("USB device name:\r\n");
    TraceText(name);
    int error = 0;
    if (std::unique_ptr<UsbDevice> unit = UsbOpener().Open(vendor, product, error)) {
      PauseWorker(block, 100);
      return unit;
    }
    if (left > 1) PauseWorker(block, 1000);
  }
  ReportAccessError(block, "Could not open USB port", "Connecting to GPS");
  return nullptr;
}
