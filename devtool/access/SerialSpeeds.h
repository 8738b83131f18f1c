#pragma once
// The speed and flow control each protocol type opens its port with, and the flow control it
// gets when its speed changes on an open port.

#include "devtool/access/SerialPort.h"

#include <optional>

// The settings a transfer opens its port with; nullopt for types without a serial port (Garmin
// USB, Syride, the unused type 18) and types out of range.
std::optional<SerialSettings> OpeningSettings(int function, int protocolType, int subParameter);

// Whether XON/XOFF is on after a speed change on an open port: on for Brauniger/Flytec (4 and
// 11) and XC Trainer (7 and 10), off for every other type, whatever it was before.
bool XonXoffAfterSpeedChange(int protocolType);
