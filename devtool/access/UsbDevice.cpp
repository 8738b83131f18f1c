#include "devtool/access/UsbDevice.h"

#include "devtool/access/LibusbDevice.h"
#include "devtool/driver/DriverUi.h"

#include <atomic>
#include <cerrno>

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

std::string UsbDeviceOpener::ErrorText(int error) const {
  if (error == EACCES || error == EPERM) return kUsbPermissionText;
  return error > 0 ? SystemErrorText(error) : std::string();
}
