#include "devtool/protocols/garmin/PowerOff.h"

namespace garmin {

void TurnOffUnit(SerialLink& link) {
  link.SendCommand(kCmdTurnOffPower);
}

void TurnOffUnit(UsbLink& link) {
  link.SendCommand(kCmdTurnOffPower);
}

}  // namespace garmin
