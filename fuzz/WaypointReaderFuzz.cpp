// Fuzz target: the generic waypoint reader must turn any bytes into waypoints or an error text
// (with its caption), never a crash, a hang or undefined behaviour. What it reads keeps the
// record's limits and writes out as GPX and reads back with the same positions, altitudes,
// times and airport flags.

#include "devtool/core/Semicircles.h"
#include "devtool/files/GpxWaypointFile.h"
#include "devtool/files/WaypointFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* what, std::size_t index) {
  std::fprintf(stderr, "%s (waypoint %zu)\n", what, index);
  std::abort();
}

class AlwaysModify : public IWaypointIdQuestion {
 public:
  ModifyIdAnswer AskModifyId(std::string_view) override { return ModifyIdAnswer::YesToAll; }
};

bool Near(std::int32_t a, std::int32_t b, std::int64_t tolerance) {
  return std::llabs(std::int64_t{a} - b) <= tolerance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  AlwaysModify modify;
  WaypointReadContext context;
  context.now = 1000000000;
  // Unattended first; then, as an interactive read would, with every identifier mended.
  for (IWaypointIdQuestion* question :
       {static_cast<IWaypointIdQuestion*>(nullptr), static_cast<IWaypointIdQuestion*>(&modify)}) {
    context.question = question;
    Waypoints read;
    WaypointFileError error;
    const int count = ParseWaypointFile(text, context, read, error);
    if (count < 0) {
      if (error.caption.empty() || error.text.empty()) Fail("no error text", 0);
      continue;
    }
    if (static_cast<std::size_t>(count) != read.size() && count != 0) Fail("count", 0);
    for (std::size_t i = 0; i < read.size(); ++i) {
      const WaypointRecord& w = read[i];
      if (w.identifier.size() > kWaypointIdMax || w.comment.size() > kWaypointCommentMax)
        Fail("text too long", i);
      if (w.latitude < -(1 << 30) || w.latitude > (1 << 30)) Fail("latitude beyond a pole", i);
    }
    bool blankId = false;
    for (const WaypointRecord& w : read) {
      std::string id;
      blankId = blankId || !CheckWaypointId(w.identifier, true, id);
    }
    if (count <= 0 || blankId) continue;
    const std::string gpx = BuildGpxWaypointText(read, MakeCalendarTime(2024, 1, 2, 3, 4, 5), 100);
    Waypoints again;
    std::string gpxError;
    WaypointReadContext mend;
    mend.question = &modify;
    if (ParseGpxWaypointText(gpx, mend, again, gpxError) != count) Fail(gpxError.c_str(), 0);
    for (std::size_t i = 0; i < read.size(); ++i) {
      const WaypointRecord &a = read[i], &b = again[i];
      if (!Near(a.latitude, b.latitude, 12) || !Near(a.longitude, b.longitude, 12) ||
          a.altitude != b.altitude || a.time != b.time || a.airport != b.airport)
        Fail("waypoint changed on the way", i);
    }
  }
  return 0;
}
