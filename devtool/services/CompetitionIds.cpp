#include "devtool/services/CompetitionIds.h"

#include "devtool/access/CompetitionCheck.h"
#include "devtool/access/GpsAccessBlock.h"
#include "devtool/core/GpsTime.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/Settings.h"
#include "devtool/core/StatusText.h"

#include <cstdint>
#include <string>

namespace {

constexpr double kSecondsPerRadian = 206264.8062471;

// Degrees, minutes and seconds of a non-negative angle [rad] rounded to whole seconds.
void Split(double radians, std::int64_t& degrees, std::int64_t& minutes, std::int64_t& seconds) {
  const auto total = static_cast<std::int64_t>(radians * kSecondsPerRadian + 0.5);
  degrees = total / 3600;
  minutes = total / 60 % 60;
  seconds = total % 60;
}

}  // namespace

void EncodeIdPosition(int number, double& latitude, double& longitude) {
  const int d0 = number % 10, d1 = number / 10 % 10, d2 = number / 100 % 10;
  const int d3 = number / 1000 % 10, d4 = number / 10000 % 10, h = number / 100000;
  latitude = (d2 * 3600 + d1 * 60 + d0) * kArcSecond;
  longitude = (h * 3600 + d4 * 60 + d3) * kArcSecond;
}

int DecodeIdPosition(double latitude, double longitude) {
  if (!(latitude >= 0) || !(longitude >= 0)) return -1;  // also NaN
  if (latitude > 3.2 || longitude > 3.2) return -1;      // beyond any encoded angle
  std::int64_t latD, latM, latS, lonD, lonM, lonS;
  Split(latitude, latD, latM, latS);
  Split(longitude, lonD, lonM, lonS);
  if (latD >= 10 || latM >= 10 || latS >= 10 || lonD >= 180 || lonM >= 10 || lonS >= 10) return -1;
  return static_cast<int>(latS + 10 * latM + 100 * latD + 1000 * lonS + 10000 * lonM +
                          100000 * lonD);
}

void CheckCompetitionWaypoint(GpsAccessBlock& block, std::string_view text, double latitude,
                              double longitude, bool special) {
  int competitionId = -1, civlId = -1;
  if (special) {
    if (text.empty() || text[0] != '-') return;
    std::size_t at = 1;
    std::int64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && value < 100000000)
      value = value * 10 + (text[at++] - '0');
    if (at == 1 || value > INT32_MAX) return;  // no digit
    competitionId = static_cast<int>(value);
  } else if (text.rfind("CIVLID", 0) == 0) {
    civlId = DecodeIdPosition(latitude, longitude);
    if (civlId < 0) return;
  } else if (text.rfind("COMPID", 0) == 0) {
    competitionId = DecodeIdPosition(latitude, longitude);
    if (competitionId < 0) return;
  } else {
    return;
  }
  // The number the waypoint does not carry stays as an earlier waypoint set it.
  if (competitionId >= 0) block.selection[0] = competitionId;
  if (civlId >= 0) block.selection[1] = civlId;
  const int c = block.selection[0], v = block.selection[1];
  if (c >= 0 && v >= 0)
    ShowAccessStatus(block, FormatPercent("Comp ID = %, CIVL ID = %", c, v));
  else if (c >= 0)
    ShowAccessStatus(block, FormatPercent("Comp ID = %", c));
  else
    ShowAccessStatus(block, FormatPercent("CIVL ID = %", v));
}

void InstallCompetitionCheck() {
  CompetitionCheck check;
  check.active = [] { return SettingNumber(Setting::CompMode) != 0; };
  check.check = [](GpsAccessBlock& block, std::string_view text, double latitude,
                   double longitude) {
    CheckCompetitionWaypoint(block, text, latitude, longitude,
                             SettingNumber(Setting::CompSpecial) != 0);
  };
  SetCompetitionCheck(std::move(check));
}

Waypoints PilotIdWaypoints(int competitionId, int civlId, bool extra) {
  Waypoints out;
  const GpsTime now = GpsTimeNow();
  const auto add = [&](const char* name, int number) {
    double latitude = 0, longitude = 0;
    EncodeIdPosition(number, latitude, longitude);
    WaypointRecord w;
    w.identifier = name;
    w.comment = std::string(name) + " " + std::to_string(number);
    w.latitude = RadiansToSemicircles(latitude);
    w.longitude = RadiansToSemicircles(longitude);
    w.time = now;
    out.push_back(std::move(w));
  };
  if (competitionId >= 0) add("COMPID", competitionId);
  if (civlId >= 0) add("CIVLID", civlId);
  if (extra && competitionId >= 0) {
    WaypointRecord w;
    w.comment = "-" + std::to_string(competitionId);
    w.identifier = w.comment.substr(0, 6);
    w.time = now;
    out.push_back(std::move(w));
  }
  return out;
}
