#pragma once
// The unit family that produced a track log (TrackLogDescription::familyCode). The completion
// of a track-log read uses it to decide which buffers of the previous log to keep. Each protocol
// type's family is a column of the device table (devtool/protocols/DeviceTable).

namespace family_code {
constexpr int kNone = 0;  // a log read from a file
constexpr int kGarmin = 1;
constexpr int kMlr = 2;           // MLR and Digifly in MLR mode
constexpr int kTopNavigator = 3;  // and XC Trainer
constexpr int kLogIt = 4;
constexpr int kBrauniger = 5;  // Brauniger/Flytec
constexpr int kGraviter = 6;
constexpr int kMagellan = 7;
constexpr int kFlymaster = 8;
constexpr int kDsx = 9;
constexpr int kMtk = 10;
constexpr int kIqBasic = 11;
constexpr int kDigifly = 12;  // Digifly Leonardo, Digifly Air and Ascent
constexpr int kSyride = 13;
}  // namespace family_code
