// Fuzz target: the position parsers must take any text without a crash or undefined behaviour,
// give angles only within their range, and a typed position must survive the display form.

#include "devtool/waypoints/PositionText.h"
#include "devtool/waypoints/Utm.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string_view>

namespace {

constexpr double kDegree = std::numbers::pi / 180;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void CheckAngle(const std::optional<double>& radians, Axis axis, const char* what) {
  if (!radians) return;
  const double limit = (axis == Axis::Latitude ? 90 : 180) * kDegree;
  if (!std::isfinite(*radians) || !(std::fabs(*radians) < limit)) Fail(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (Axis axis : {Axis::Latitude, Axis::Longitude}) {
    const std::optional<double> typed = ParsePositionText(text, axis);
    CheckAngle(typed, axis, "typed position out of range");
    if (typed) {
      // The display form holds hundredths of a second: it reads back within half of one.
      const double degrees = *typed / kDegree;
      const auto hundredths = static_cast<std::int64_t>(std::llround(degrees * 360000));
      const std::optional<double> shown = ParsePositionText(FormatPosition(hundredths, axis), axis);
      if (hundredths < (axis == Axis::Latitude ? 32400000 : 64800000) &&
          hundredths > -(axis == Axis::Latitude ? 32400000 : 64800000) &&
          (!shown || std::fabs(*shown / kDegree - degrees) > 0.51 / 360000))
        Fail("display form does not read back");
      (void)FormatPositionPrecise(degrees, axis);
    }
    std::string_view rest;
    const std::optional<double> geo = ParseHemisphereFirst(text, axis, rest);
    CheckAngle(geo, axis, "hemisphere-first position out of range");
    if (geo &&
        (rest.data() < text.data() || rest.data() + rest.size() != text.data() + text.size()))
      Fail("rest is not the end of the text");
    CheckAngle(ParseDdmmWithLetter(text, axis), axis, "ddmm position out of range");
  }
  if (const std::optional<double> angle = ParseNmeaAngle(text); angle && !std::isfinite(*angle))
    Fail("NMEA angle");
  if (const std::optional<NmeaTime> time = ParseNmeaTime(text);
      time && (time->seconds < 0 || time->seconds >= 86400 || !(time->fraction < 1)))
    Fail("NMEA time");
  double value = 0;
  if (ParseSignedDecimal(text, value) == 0 && !(std::fabs(value) < 1e10)) Fail("decimal");
  UtmZone zone;
  if (ParseUtmZone(text, zone) == 0) {
    if (zone.zone < 1 || zone.zone > 60 || zone.band < 'B' || zone.band > 'X') Fail("zone");
    const LatLon position = FromUtm({zone.zone, zone.band, 500000, 5000000});
    if (!std::isfinite(position.latitude) || !std::isfinite(position.longitude)) Fail("UTM");
  }
  std::vector<std::string_view> fields;
  const int count = SplitNmeaSentence(text, fields, 40);
  if (count > 40 || (count >= 0 && static_cast<std::size_t>(count) != fields.size()))
    Fail("NMEA fields");
  return 0;
}
