#pragma once
// The first step of every Garmin transfer: the product data and the capabilities of the unit,
// over the serial link or over USB. On success the block's description names the unit and the
// product line shows it.

#include "devtool/protocols/garmin/Capabilities.h"
#include "devtool/protocols/garmin/SerialLink.h"
#include "devtool/protocols/garmin/UsbLink.h"

namespace garmin {

// The connected unit.
struct Unit {
  ProductData product;
  Capabilities caps;
  std::uint32_t unitId = 0;  // USB only
};

// Opens the block's port at 9600 baud, asks for the product data (block.connectTries / 2
// rounds, at least one; "Requesting product info (%)" with the rounds left; a unit that
// acknowledges the
// request first is waited for 2000 ms more), then waits up to 5000 ms per packet for the
// protocol array (other packets are acknowledged and skipped). Without one the fallback table
// decides by product ID and software version. Then the capability check. 0, or -1 after the
// error box ("COM port read error", "No valid response from GPS", "Bad protocol data packet",
// "Bad protocol tag character", "GPS product ID not supported", "COM port error while waiting
// for protocol capability packet", the E18x texts) or "Transfer aborted".
int ConnectSerialUnit(SerialLink& link, Unit& unit);

// The API version, the session, the product data and the protocol array (no fallback table on
// USB), then the capability check. 0, or -1 after the error box (E100, E001 to E008, E104,
// E105 to E113, E114, E115 to E123, E124 to E126, the E18x texts; caption "Read GPS product
// data").
int ConnectUsbUnit(UsbLink& link, UsbDevice& device, Unit& unit);

}  // namespace garmin
