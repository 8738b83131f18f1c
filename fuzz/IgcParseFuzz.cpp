// Fuzz target: the IGC reader must turn any bytes into points or an error text, never a crash,
// a hang or undefined behaviour. Whatever it reads must be written by the IGC writer so that it
// reads back with the same fixes and passes its own security check; the checker must survive
// any bytes as well.

#include "devtool/tracklog/IgcFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* what, std::size_t index) {
  std::fprintf(stderr, "%s (point %zu)\n", what, index);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckIgcSecurity(text);
  IgcParseResult parsed;
  const int count = ParseIgcText(text, parsed);
  if (count < 0) {
    if (parsed.error.empty() || parsed.error.size() > kIgcLineMax) Fail("bad error text", 0);
    return 0;
  }
  IgcWriteInput in;
  in.points = parsed.points;
  in.origin = kOriginDownload;
  in.sign = true;
  in.serial = parsed.serial;
  std::string written;
  if (WriteIgcText(in, written) < 0) Fail("write failed", 0);
  if (CheckIgcSecurity(written) != IgcSecurityResult::Passed) Fail("security check failed", 0);
  IgcParseResult again;
  if (ParseIgcText(written, again) != count) Fail("written file reads back differently", 0);
  for (std::size_t i = 0; i < parsed.points.size(); ++i) {
    const TrackPointRecord &a = parsed.points[i], &b = again.points[i];
    // Positions of exactly 90 or 180 degrees are written just inside the range.
    if (a.time != b.time || std::abs(std::int64_t{a.latitude} - b.latitude) > 200 ||
        (std::abs(std::int64_t{a.longitude} - b.longitude) > 200 &&
         std::abs(std::int64_t{a.longitude} - b.longitude) < (std::int64_t{1} << 32) - 200) ||
        a.gpsAltitude != b.gpsAltitude || a.pressureAltitude != b.pressureAltitude)
      Fail("fix changed on the way", i);
  }
  return 0;
}
