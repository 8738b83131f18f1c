// Fuzz target: the OpenAir reader takes any text without a crash or undefined behaviour; it
// either fails with a text and keeps nothing, or gives airspaces whose written text reads back
// the same; every airspace read can be turned into points.

#include "devtool/airspace/AirspacePoints.h"
#include "devtool/airspace/OpenAirFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Airspaces list;
  std::string error;
  const int count = ParseOpenAirText(text, list, error);
  if (count < 0) {
    if (error.empty() || !list.empty()) Fail("failure without text or with airspaces kept");
    return 0;
  }
  if (static_cast<std::size_t>(count) != list.size()) Fail("count");
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].segments.empty() || list[i].name.empty()) Fail("airspace without segments or name");
    Waypoints points;
    (void)AirspaceToPoints(list[i], static_cast<int>(i), 100, 0, points);
  }
  const std::string written = WriteOpenAir(list, true, false, 100, true);
  Airspaces again;
  if (ParseOpenAirText(written, again, error) != count) Fail("written text does not read back");
  if (WriteOpenAir(again, true, false, 100, true) != written) Fail("second write differs");
  return 0;
}
