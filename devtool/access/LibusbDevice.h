#pragma once
// USB units through libusb-1.0: the unit is found by vendor and product ID, a kernel driver that
// claimed its interface is detached (and given back when the unit is closed), the interface is
// claimed, and the interrupt IN, bulk IN and bulk OUT endpoints are taken from its descriptor.

#include "devtool/access/UsbDevice.h"

class LibusbOpener final : public UsbDeviceOpener {
 public:
  // error: a libusb error code (negative), or ENODEV when no unit with the IDs is present.
  std::unique_ptr<UsbDevice> Open(std::uint16_t vendor, std::uint16_t product, int& error) override;
  // libusb's own text for its codes; kUsbPermissionText for LIBUSB_ERROR_ACCESS.
  std::string ErrorText(int error) const override;
};
