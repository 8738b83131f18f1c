#pragma once
// The USB transport of units reached without a COM port: one unit, opened by vendor and product
// ID, with an interrupt IN pipe, a bulk IN pipe and a bulk OUT pipe. The device tool opens real
// units through libusb (LibusbDevice); tests put an in-memory unit (MemoryUsbUnit) behind the
// same interface. Only the GPS worker that opened a unit uses it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class UsbDevice {
 public:
  virtual ~UsbDevice() = default;
  // Reads one piece of at most buffer's size from the interrupt IN pipe, waiting at most
  // timeoutMs [ms]: the count, 0 when nothing came in time (or an empty piece ended a
  // transfer), -1 when the pipe failed.
  virtual int ReadInterrupt(std::span<std::uint8_t> buffer, int timeoutMs) = 0;
  // The same for the bulk IN pipe.
  virtual int ReadBulk(std::span<std::uint8_t> buffer, int timeoutMs) = 0;
  // Writes bytes to the bulk OUT pipe within timeoutMs [ms]: the count written (less than the
  // bytes on a time-out), -1 when the pipe failed.
  virtual int WriteBulk(std::span<const std::uint8_t> bytes, int timeoutMs) = 0;
  // The version of the layer that drives the unit (for the debug trace): 0, or -1 when it
  // cannot be told.
  virtual int ApiVersion(std::uint32_t& version) = 0;
  // The error code of the last failure (errno or the USB library's code), 0 when unknown.
  virtual int LastError() const { return 0; }
};

// Opens units by vendor and product ID. The default opens them through libusb; tests install
// their own.
class UsbDeviceOpener {
 public:
  virtual ~UsbDeviceOpener() = default;
  // Opens the first present unit with these IDs for this process alone (a kernel driver that
  // claimed it is detached first). Gives null and sets error when there is none or it cannot
  // be claimed.
  virtual std::unique_ptr<UsbDevice> Open(std::uint16_t vendor, std::uint16_t product,
                                          int& error) = 0;
  // The reason for an error Open gave, for the user: kUsbPermissionText when the user may not
  // open the unit, else the system's (or the USB library's) text; empty for 0.
  virtual std::string ErrorText(int error) const;
};

// Why a unit the user may not open failed, and the cure: the rule file shipped in data/udev.
constexpr const char* kUsbPermissionText =
    "No permission: a udev rule is needed (70-navdrop.rules)";

// The installed opener (the libusb one unless a test installed another).
UsbDeviceOpener& UsbOpener();
// Installs opener (not owned) and gives the previous one; null restores libusb. Install it
// before a transfer starts.
UsbDeviceOpener* SetUsbOpener(UsbDeviceOpener* opener);
