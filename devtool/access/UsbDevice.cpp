/*
 * Holds the process-wide USB opener, which is the libusb one unless another is installed, and
 * turns Open's error codes into user text.
 */
#include "devtool/access/UsbDevice.h"

#include "devtool/access/LibusbDevice.h"
#include "devtool/core/DriverUi.h"
#include "platform/Installable.h"

#include <cerrno>

namespace {

platform::Installable<UsbDeviceOpener> gInstalled;

}  // namespace

UsbDeviceOpener& UsbOpener() {
  static LibusbOpener libusb;
  return gInstalled.Get(libusb);
}

UsbDeviceOpener* SetUsbOpener(UsbDeviceOpener* opener) {
  return gInstalled.Install(opener);
}

std::string UsbDeviceOpener::ErrorText(int error) const {
  // Permission errors get the udev hint; 0 or negative codes give empty text.
  if (error == EACCES || error == EPERM) return kUsbPermissionText;
  return error > 0 ? SystemErrorText(error) : std::string();
}
