/*
 * Maps AC class texts to class codes and back through one name table, and counts the selected
 * airspaces.
 */
#include "devtool/airspace/Airspace.h"

#include <algorithm>
#include <cctype>

namespace {

// The index is the class code, so the order must match the codes in the header. Code 12 (other)
// has no entry.
constexpr const char* kClassNames[] = {"A", "B", "C", "D", "E", "P", "Q", "R", "W", "CTR", "CTZ",
                                       "GP"};

// Compares without regard to case; the cast to unsigned char keeps toupper defined for bytes above
// 127.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Linear search: "ctr" gives 9, and a text in no entry, such as "TMZ", gives 12.
int AirspaceClassCode(std::string_view classText) {
  for (int code = 0; code < kAirspaceClassOther; ++code)
    if (EqualNoCase(classText, kClassNames[code])) return code;
  return kAirspaceClassOther;
}

const char* AirspaceClassName(int code) {
  return code >= 0 && code < kAirspaceClassOther ? kClassNames[code] : "?";
}

int SelectedAirspaceCount(const Airspaces& airspaces) {
  return static_cast<int>(
      std::count_if(airspaces.begin(), airspaces.end(), [](const Airspace& a) { return a.selected; }));
}
