#include "devtool/access/FamilyCode.h"

#include "devtool/access/AccessTypes.h"

int FamilyCodeOf(int protocolType) {
  using namespace family_code;
  static constexpr int kFamilies[kProtocolTypeCount] = {
      kGarmin,        // 0 Garmin serial
      kMlr,           // 1
      kTopNavigator,  // 2
      kLogIt,         // 3
      kBrauniger,     // 4
      kGraviter,      // 5
      kMagellan,      // 6
      kTopNavigator,  // 7 XC Trainer
      kGarmin,        // 8 Garmin USB
      kTopNavigator,  // 9 Top Navigator MXP
      kTopNavigator,  // 10 XC Trainer MXP
      kBrauniger,     // 11 Brauniger/Flytec, all tracks
      kFlymaster,     // 12
      kDsx,           // 13
      kMlr,           // 14 MLR fast mode
      kMtk,           // 15
      kIqBasic,       // 16
      kDigifly,       // 17
      kNone,          // 18 not used
      kDigifly,       // 19 Ascent
      kSyride,        // 20
  };
  if (protocolType < 0 || protocolType >= kProtocolTypeCount) return kNone;
  return kFamilies[protocolType];
}
