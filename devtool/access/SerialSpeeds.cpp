#include "devtool/access/SerialSpeeds.h"

#include "devtool/access/AccessTypes.h"

namespace {

// How the opening speed of a type is found.
enum class SpeedRule {
  None,        // no serial port
  Fixed,       // speed and xonXoff of the row
  XcTrainer,   // 57600 with XON/XOFF for the track log; waypoints at 9600, read without it
  MtkSub,      // 38400 when the sub-parameter says so, else 115200
  DigiflySub,  // 38400 for an even sub-parameter, 115200 for an odd one
};

struct SpeedRow {
  SpeedRule rule;
  std::uint32_t speed;
  bool xonXoff;
  bool xonXoffAfterChange;
};

constexpr SpeedRow kSpeeds[kProtocolTypeCount] = {
    {SpeedRule::Fixed, 9600, false, false},     // 0 Garmin
    {SpeedRule::Fixed, 4800, false, false},     // 1 MLR (38400 after a speed command)
    {SpeedRule::Fixed, 9600, false, false},     // 2 Top Navigator
    {SpeedRule::Fixed, 4800, false, false},     // 3 LogIt (the asked speed after a command)
    {SpeedRule::Fixed, 57600, true, true},      // 4 Brauniger/Flytec
    {SpeedRule::Fixed, 38400, false, false},    // 5 Graviter
    {SpeedRule::Fixed, 9600, false, false},     // 6 Magellan
    {SpeedRule::XcTrainer, 57600, true, true},  // 7 XC Trainer
    {SpeedRule::None, 0, false, false},         // 8 Garmin USB
    {SpeedRule::Fixed, 57600, false, false},    // 9 Top Navigator MXP
    {SpeedRule::Fixed, 57600, true, true},      // 10 XC Trainer MXP
    {SpeedRule::Fixed, 57600, true, true},      // 11 Brauniger/Flytec, all tracks
    {SpeedRule::Fixed, 57600, false, false},    // 12 Flymaster
    {SpeedRule::Fixed, 9600, false, false},     // 13 DSX (38400 after the handshake)
    {SpeedRule::Fixed, 4800, false, false},     // 14 MLR fast mode
    {SpeedRule::MtkSub, 0, false, false},       // 15 MTK/Pentagram
    {SpeedRule::Fixed, 57600, false, false},    // 16 IQ Basic, Flytec 6015
    {SpeedRule::DigiflySub, 0, false, false},   // 17 Leonardo, Digifly Air
    {SpeedRule::None, 0, false, false},         // 18 not used
    {SpeedRule::Fixed, 128000, false, false},   // 19 Ascent
    {SpeedRule::None, 0, false, false},         // 20 Syride (HID)
};

}  // namespace

std::optional<SerialSettings> OpeningSettings(int function, int protocolType, int subParameter) {
  if (protocolType < 0 || protocolType >= kProtocolTypeCount) return std::nullopt;
  const SpeedRow& row = kSpeeds[protocolType];
  switch (row.rule) {
    case SpeedRule::None:
      return std::nullopt;
    case SpeedRule::Fixed:
      return SerialSettings{row.speed, row.xonXoff};
    case SpeedRule::XcTrainer:
      if (function == access_function::kReadWaypoints) return SerialSettings{9600, false};
      if (function == access_function::kWriteWaypoints) return SerialSettings{9600, true};
      return SerialSettings{row.speed, row.xonXoff};
    case SpeedRule::MtkSub:
      return SerialSettings{subParameter == 38400 ? 38400u : 115200u, false};
    case SpeedRule::DigiflySub:
      return SerialSettings{subParameter % 2 == 0 ? 38400u : 115200u, false};
  }
  return std::nullopt;
}

bool XonXoffAfterSpeedChange(int protocolType) {
  if (protocolType < 0 || protocolType >= kProtocolTypeCount) return false;
  return kSpeeds[protocolType].xonXoffAfterChange;
}
