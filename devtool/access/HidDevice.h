#pragma once
// The HID transport of Syride instruments: one unit found by vendor and product ID, exchanging
// 64-byte reports (report ID 1 in byte 0). The device tool opens real units through hidapi
// (HidapiDevice); tests put an in-memory unit (MemoryHidUnit) behind the same interface. Only
// the GPS worker that opened a unit uses it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

constexpr std::size_t kHidReportSize = 64;

class HidDevice {
 public:
  virtual ~HidDevice() = default;
  // Writes one report (byte 0 the report ID): 0, or -1 when the unit failed.
  virtual int Write(std::span<const std::uint8_t, kHidReportSize> report) = 0;
  // Reads one report, waiting at most timeoutMs [ms]: the count, 0 when none came, -1 when the
  // unit failed.
  virtual int Read(std::span<std::uint8_t, kHidReportSize> report, int timeoutMs) = 0;
  // The unit's product string (for the debug trace).
  virtual std::string ProductString() { return {}; }
};

// The Syride units: vendor 0x0483 and the model code of each product ID.
constexpr std::uint16_t kSyrideVendor = 0x0483;
// 0 for product 0x5753 (SYS-Nav), 1 for 0x5754 (SYS-Nav V3), 2 for 0x5758 (SYS-Evolution), -1
// for any other product.
int SyrideModelOf(std::uint16_t vendor, std::uint16_t product);

class HidDeviceOpener {
 public:
  virtual ~HidDeviceOpener() = default;
  // Opens the first present Syride unit and gives its model code; null when none is present or
  // it cannot be opened (error: the system's number, 0 when no unit is present).
  virtual std::unique_ptr<HidDevice> OpenSyride(int& model, int& error) = 0;
};

// The installed opener (the hidapi one unless a test installed another).
HidDeviceOpener& HidOpener();
// Installs opener (not owned) and gives the previous one; null restores hidapi.
HidDeviceOpener* SetHidOpener(HidDeviceOpener* opener);
