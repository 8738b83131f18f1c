#pragma once
// Tells the unit to turn itself off (command 8). Nothing is waited for: the unit goes quiet.

#include "devtool/protocols/garmin/SerialLink.h"
#include "devtool/protocols/garmin/UsbLink.h"

namespace garmin {

void TurnOffUnit(SerialLink& link);
void TurnOffUnit(UsbLink& link);

}  // namespace garmin
