#include "devtool/access/UsbDevice.h"

#include "devtool/access/LibusbDevice.h"

#include <atomic>

namespace {

std::atomic<UsbDeviceOpener*> gInstalled{nullptr};

}  // namespace

UsbDeviceOpener& UsbOpener() {
  static LibusbOpener libusb;
  UsbDeviceOpener* installed = gInstalled.load();
  return installed ? *installed : libusb;
}

UsbDeviceOpener* SetUsbOpener(UsbDeviceOpener* opener) {
  return gInstalled.exchange(opener);
}
