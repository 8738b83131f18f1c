#include "devtool/access/UsbDevice.h"

#include "devtool/access/LibusbDevice.h"

#include "platform/Installable.h"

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
