#include "devtool/access/HidDevice.h"

#include <hidapi.h>

#include <atomic>
#include <cerrno>

namespace {

class HidapiDevice final : public HidDevice {
 public:
  explicit HidapiDevice(hid_device* device) : fDevice(device) {}
  ~HidapiDevice() override { hid_close(fDevice); }
  int Write(std::span<const std::uint8_t, kHidReportSize> report) override {
    return hid_write(fDevice, report.data(), report.size()) == static_cast<int>(report.size()) ? 0
                                                                                               : -1;
  }
  int Read(std::span<std::uint8_t, kHidReportSize> report, int timeoutMs) override {
    return hid_read_timeout(fDevice, report.data(), report.size(), timeoutMs);
  }
  std::string ProductString() override {
    wchar_t text[128] = {};
    if (hid_get_product_string(fDevice, text, 127) != 0) return {};
    std::string narrow;
    for (const wchar_t* c = text; *c; ++c)
      narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
    return narrow;
  }

 private:
  hid_device* fDevice;
};

// hidapi over hidraw: the units are listed, the first Syride one is opened by its path.
class HidapiOpener final : public HidDeviceOpener {
 public:
  std::unique_ptr<HidDevice> OpenSyride(int& model, int& error) override {
    error = 0;
    if (hid_init() != 0) {
      error = EIO;
      return nullptr;
    }
    hid_device_info* list = hid_enumerate(kSyrideVendor, 0);
    std::unique_ptr<HidDevice> opened;
    for (hid_device_info* d = list; d && !opened; d = d->next) {
      const int code = SyrideModelOf(d->vendor_id, d->product_id);
      if (code < 0) continue;
      hid_device* device = hid_open_path(d->path);
      if (!device) {
        error = errno ? errno : EACCES;
        continue;
      }
      model = code;
      opened = std::make_unique<HidapiDevice>(device);
    }
    hid_free_enumeration(list);
    return opened;
  }
};

HidapiOpener gHidapi;
std::atomic<HidDeviceOpener*> gOpener{nullptr};

}  // namespace

int SyrideModelOf(std::uint16_t vendor, std::uint16_t product) {
  if (vendor != kSyrideVendor) return -1;
  switch (product) {
    case 0x5753:
      return 0;
    case 0x5754:
      return 1;
    case 0x5758:
      return 2;
    default:
      return -1;
  }
}

HidDeviceOpener& HidOpener() {
  HidDeviceOpener* opener = gOpener.load();
  return opener ? *opener : gHidapi;
}

HidDeviceOpener* SetHidOpener(HidDeviceOpener* opener) {
  HidDeviceOpener* previous = gOpener.exchange(opener);
  return previous;
}
