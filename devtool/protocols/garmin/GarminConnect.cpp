#include "devtool/protocols/garmin/GarminConnect.h"

#include "devtool/access/DebugTrace.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/garmin/FallbackTable.h"

#include <algorithm>
#include <cstdio>

namespace garmin {

namespace {

constexpr int kProductWaitMs = 2000;
constexpr int kCapabilityWaitMs = 5000;
constexpr const char* kRequestCaption = "Requesting GPS product data";
constexpr const char* kCheckCaption = "Read GPS product data";

// Product data and unit names into the block; the product line shows the description.
void StoreProduct(GpsAccessBlock& block, const ProductData& product, std::string displayName) {
  TrackLogDescription& d = block.description;
  d.productDescription = product.description.substr(0, kProductDescriptionMax);
  d.makerName = "Garmin";
  displayName.resize(std::min(displayName.size(), kDisplayNameMax));
  d.displayName = displayName;
  ShowAccessStatus(block, "Product data read");
  ShowAccessProduct(block, product.description);
}

bool IsAckOf(const Packet& packet, std::uint16_t id) {
  return packet.id == kPidAck && packet.size >= 1 && packet.data[0] == (id & 0xFF);
}

int CheckUnit(GpsAccessBlock& block, const Capabilities& caps) {
  if (const char* error = CheckCapabilities(caps)) {
    ReportAccessError(block, error, kCheckCaption);
    return -1;
  }
  return 0;
}

void ClearCapabilities(Unit& unit) {
  unit.caps = Capabilities{};
  unit.caps.productId = unit.product.productId;
  unit.caps.softwareVersion = unit.product.softwareVersion;
  unit.caps.softwareVersion2 = unit.product.softwareVersion;
}

}  // namespace

int ConnectSerialUnit(SerialLink& link, Unit& unit) {
  GpsAccessBlock& block = link.Block();
  ShowAccessProduct(block, "");
  if (ConnectSerial(block) != 0) return -1;

  // Half the connection tries, but always one round: TIMEOUT 1 still asks the unit.
  const int rounds = std::max(block.connectTries / 2, 1);
  bool haveProduct = false;
  Packet packet;
  for (int round = 0; round < rounds && !haveProduct; ++round) {
    if (block.context.Aborted()) {
      ShowAccessStatus(block, "Transfer aborted");
      return -1;
    }
    ShowAccessStatus(block, FormatPercent("Requesting product info (%)", rounds - round));
    WaitResult r = link.Send(static_cast<std::uint8_t>(kPidProductRequest), {}) == 0
                       ? link.Wait(kProductWaitMs, packet)
                       : WaitResult::PortError;
    if (r == WaitResult::Packet && IsAckOf(packet, kPidProductRequest))
      r = link.Wait(kProductWaitMs, packet);
    if (r == WaitResult::PortError) {
      ReportAccessError(block, "COM port read error", kRequestCaption);
      return -1;
    }
    haveProduct = r == WaitResult::Packet && packet.id == kPidProductData &&
                  ParseProductData(packet.Data(), unit.product);
  }
  if (!haveProduct) {
    ReportAccessError(block, "No valid response from GPS", "Get GPS product data");
    return -1;
  }
  StoreProduct(block, unit.product, "Garmin: " + unit.product.description);

  ClearCapabilities(unit);
  if (link.SendAck(static_cast<std::uint8_t>(kPidProductData)) != 0) {
    ReportAccessError(block, "COM port error while waiting for protocol capability packet",
                      kRequestCaption);
    return -1;
  }
  for (;;) {
    if (block.context.Aborted()) {
      ShowAccessStatus(block, "Transfer aborted");
      return -1;
    }
    const WaitResult r = link.Wait(kCapabilityWaitMs, packet);
    if (r == WaitResult::PortError) {
      ReportAccessError(block, "COM port error while waiting for protocol capability packet",
                        kRequestCaption);
      return -1;
    }
    if (r == WaitResult::Timeout) {
      if (!FallbackCapabilities(unit.product.productId, unit.product.softwareVersion, unit.caps)) {
        ReportAccessError(block, "GPS product ID not supported", kRequestCaption);
        return -1;
      }
      break;
    }
    if (packet.id != kPidProtocolArray) {
      link.SendAck(static_cast<std::uint8_t>(packet.id));
      continue;
    }
    if (packet.size % 3 != 0) {
      ReportAccessError(block, "Bad protocol data packet", kRequestCaption);
      return -1;
    }
    if (ParseProtocolArray(packet.Data(), unit.caps) != 0) {
      ReportAccessError(block, "Bad protocol tag character", kRequestCaption);
      return -1;
    }
    link.SendAck(static_cast<std::uint8_t>(kPidProtocolArray));
    break;
  }
  return CheckUnit(block, unit.caps);
}

int ConnectUsbUnit(UsbLink& link, UsbDevice& device, Unit& unit) {
  GpsAccessBlock& block = link.Block();
  const auto fail = [&block](const std::string& text) {
    ReportAccessError(block, text, kCheckCaption);
    return -1;
  };
  const auto readError = [&fail](int base, int n) {
    return fail("E" + std::to_string(base + n) + " Packet read error");
  };
  std::uint32_t version = 0;
  if (device.ApiVersion(version) != 0) return fail("E100 Error reading API version");
  TraceText("API version = ");
  TraceHex32(version);
  TraceText("\r\n");

  if (link.StartSession(unit.unitId) != 0) return -1;

  if (link.Send(kPidProductRequest, {}) != 0) return fail("E104 Bulk OUT error");
  Packet packet;
  if (const int n = link.ReadPacket(packet)) return readError(104, n);
  if (packet.id != kPidProductData || !ParseProductData(packet.Data(), unit.product))
    return fail("E114 Bad product data packet");
  char name[40];
  std::snprintf(name, sizeof name, "Garmin USB: %u", unit.unitId);
  StoreProduct(block, unit.product, name);

  ClearCapabilities(unit);
  do {
    if (const int n = link.ReadPacket(packet)) return readError(114, n);
  } while (packet.id == kPidExtProductData);
  if (packet.id != kPidProtocolArray) return fail("E124 Bad protocol array data packet");
  if (packet.size % 3 != 0) return fail("E125 Bad protocol data packet");
  if (ParseProtocolArray(packet.Data(), unit.caps) != 0)
    return fail("E126 Bad protocol tag character");
  return CheckUnit(block, unit.caps);
}

}  // namespace garmin
