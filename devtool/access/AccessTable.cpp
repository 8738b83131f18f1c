#include "devtool/access/AccessTable.h"

#include "devtool/access/AccessTypes.h"

#include <cstdint>
#include <initializer_list>

namespace {

constexpr std::uint16_t Functions(std::initializer_list<int> functions) {
  std::uint16_t mask = 0;
  for (int f : functions)
    mask = static_cast<std::uint16_t>(mask | (1u << f));
  return mask;
}

// The access functions of each protocol type, one bit per function.
constexpr std::uint16_t kSupported[kProtocolTypeCount] = {
    Functions({0, 1, 3, 6, 7}),     // 0 Garmin serial
    Functions({0, 1, 3}),           // 1 MLR, Digifly Leonardo (MLR mode)
    Functions({0, 1, 3}),           // 2 Top Navigator
    Functions({1, 2, 4, 5}),        // 3 LogIt, Tracklogger
    Functions({0, 1, 3, 7, 8, 9}),  // 4 Brauniger/Flytec
    Functions({1, 5}),              // 5 Graviter
    Functions({0, 1, 3}),           // 6 Magellan
    Functions({0, 1, 3}),           // 7 XC Trainer
    Functions({0, 1, 3, 6, 7}),     // 8 Garmin USB
    Functions({1}),                 // 9 Top Navigator MXP
    Functions({1}),                 // 10 XC Trainer MXP
    Functions({1}),                 // 11 Brauniger/Flytec, all tracks
    Functions({0, 1, 3, 5, 9}),     // 12 Flymaster
    Functions({1, 5}),              // 13 DSX
    Functions({0, 1, 3}),           // 14 MLR fast mode
    Functions({1, 4}),              // 15 MTK/Pentagram
    Functions({0, 1, 3, 9}),        // 16 IQ Basic, Flytec 6015
    Functions({0, 1, 3, 9}),        // 17 Digifly Leonardo, Leonardo Pro, Digifly Air
    0,                              // 18 not used
    Functions({1, 4, 9}),           // 19 Ascent
    Functions({0, 1, 3, 9, 10}),    // 20 Syride
};

}  // namespace

bool AccessPairSupported(int function, int type) {
  if (function < 0 || function >= kAccessFunctionCount) return false;
  if (type < 0 || type >= kProtocolTypeCount) return false;
  return (kSupported[type] >> function) & 1u;
}

const char* AccessRequestError(int function, int type) {
  if (function < 0 || function >= kAccessFunctionCount) return "Bad access type";
  if (type < 0 || type >= kProtocolTypeCount) return "Bad protocol type";
  if (!AccessPairSupported(function, type)) return "Unsupported access function";
  return nullptr;
}
