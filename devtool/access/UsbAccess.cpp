#include "devtool/access/UsbAccess.h"

#include "devtool/access/DebugTrace.h"
#include "devtool/core/StatusText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// The longest one read of the unit waits before the stop request is looked at again [ms].
constexpr int kStopCheckMs = 50;

// The opened unit as the protocols see it: a read that may wait long (500 ms on the interrupt
// pipe, 3000 ms on the bulk pipe) waits in slices of kStopCheckMs and gives up with -1 as soon as
// the transfer is asked to stop, so every USB protocol ends within one slice of an abort. Writes
// go through unchanged: a protocol's own stop command must still reach the unit.
class StopAwareUnit final : public UsbDevice {
 public:
  StopAwareUnit(std::unique_ptr<UsbDevice> unit, ITransferContext& context)
      : fUnit(std::move(unit)), fContext(context) {}

  int ReadInterrupt(std::span<std::uint8_t> buffer, int timeoutMs) override {
    return Read(&UsbDevice::ReadInterrupt, buffer, timeoutMs);
  }
  int ReadBulk(std::span<std::uint8_t> buffer, int timeoutMs) override {
    return Read(&UsbDevice::ReadBulk, buffer, timeoutMs);
  }
  int WriteBulk(std::span<const std::uint8_t> bytes, int timeoutMs) override {
    return fUnit->WriteBulk(bytes, timeoutMs);
  }
  int ApiVersion(std::uint32_t& version) override { return fUnit->ApiVersion(version); }
  int LastError() const override { return fUnit->LastError(); }

 private:
  using PipeRead = int (UsbDevice::*)(std::span<std::uint8_t>, int);

  int Read(PipeRead read, std::span<std::uint8_t> buffer, int timeoutMs) {
    // Counted in slices rather than by TickCount, so a stepped test clock cannot stretch it.
    for (int left = std::max(timeoutMs, 1); left > 0; left -= kStopCheckMs) {
      if (fContext.Aborted()) return -1;
      const int slice = std::min(left, kStopCheckMs);
      const auto start = std::chrono::steady_clock::now();
      const int n = ((*fUnit).*read)(buffer, slice);
      if (n != 0) return n;
      // Nothing, well before the slice ran out: an empty piece that ends the unit's transfer
      // (or a unit that decides itself how long to wait). It is the answer; the next slice
      // would take the unit's next transfer for part of this one.
      if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(slice * 4 / 5))
        return 0;
    }
    return 0;
  }

  std::unique_ptr<UsbDevice> fUnit;
  ITransferContext& fContext;
};

}  // namespace

std::unique_ptr<UsbDevice> OpenUsbUnit(GpsAccessBlock& block, std::uint16_t vendor,
                                       std::uint16_t product) {
  char name[40];
  std::snprintf(name, sizeof name, "   USB %04x:%04x\r\n", unsigned{vendor}, unsigned{product});
  int error = 0;
  for (int left = block.connectTries; left > 0; --left) {
    ShowAccessStatus(block, FormatPercent("Connecting to GPS (%)", left));
    if (block.context.Aborted()) {
      ShowAccessStatus(block, "Transfer aborted");
      return nullptr;
    }
    TraceText("USB device name:\r\n");
    TraceText(name);
    if (std::unique_ptr<UsbDevice> unit = UsbOpener().Open(vendor, product, error)) {
      PauseWorker(block, 100);
      return std::make_unique<StopAwareUnit>(std::move(unit), block.context);
    }
    if (left > 1) PauseWorker(block, 1000);
  }
  std::string text = "Could not open USB port";
  if (const std::string why = UsbOpener().ErrorText(error); !why.empty()) text += "\n" + why;
  ReportAccessError(block, text, "Connecting to GPS");
  return nullptr;
}
