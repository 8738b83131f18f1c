#pragma once
// The capabilities of units that send no protocol array, by product ID and software version.

#include "devtool/protocols/garmin/Capabilities.h"

namespace garmin {

// Fills the protocol fields of caps from the row for the product and software version (the
// row applies when lowest <= version <= highest); false (caps unchanged) when no row applies.
bool FallbackCapabilities(std::uint16_t productId, std::int16_t softwareVersion,
                          Capabilities& caps);

}  // namespace garmin
