#pragma once
// Which access functions each protocol type serves, as the device table (devtool/protocols/
// DeviceTable) installs them at start-up. Until then no pair is served.

#include <cstdint>

// Sets the access functions of a protocol type, one bit per function (bit f = function f).
// Types out of range are ignored. Install before transfers start.
void SetAccessFunctions(int type, std::uint16_t functions);

// Whether the table serves the pair; false for values out of range.
bool AccessPairSupported(int function, int type);

// The reason StartGpsAccess refuses a request, checked in this order: "Bad access type",
// "Bad protocol type", "Unsupported access function"; null for a supported pair.
const char* AccessRequestError(int function, int type);
