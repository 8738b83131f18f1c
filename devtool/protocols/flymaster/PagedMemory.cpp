/*
 * Checks and decodes the paged image of a flight download. CollectFlightMemory asks for one flight
 * from the directory and gathers raw bytes into a fixed-capacity buffer until the line stays idle.
 * ParsePagedMemory verifies the trailing lane checksum from MemoryCheck, then walks the
 * length-prefixed records of each page, turning full and delta fixes into TrackPoints through one
 * RunningFix. It gathers task records into a DeclaredTask framed by takeoff and landing.
 * SignedMemoryIgc in SignedMemory.cpp uses the same MemoryCheck.
 */
#include "devtool/access/SerialIo.h"
#include "devtool/core/Clock.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/flymaster/BlockDownload.h"
#include "devtool/protocols/flymaster/FlightMemory.h"
#include "devtool/protocols/flymaster/FlymasterPoint.h"

#include <algorithm>
#include <cctype>

namespace flymaster {

namespace {

constexpr const char kCaption[] = "Read GPS track log";
constexpr std::size_t kImageCapacity = 1 << 20;
constexpr std::size_t kReadChunk = 200;

// Stops at the first zero byte, trims trailing blanks and keeps at most 16 characters.
std::string TaskName(std::span<const std::uint8_t> bytes) {
  std::string name;
  for (std::uint8_t b : bytes) {
    if (b == 0) break;
    name += static_cast<char>(b);
  }
  while (!name.empty() && name.back() == ' ')
    name.pop_back();
  return name.substr(0, 16);
}

}  // namespace

// Byte i is exclusive-ored into lane i % kCheckSize, so bytes 0 and kCheckSize both land in lane
// 0.
std::array<std::uint8_t, kCheckSize> MemoryCheck(std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, kCheckSize> lanes{};
  for (std::size_t i = 0; i < data.size(); ++i)
    lanes[i % kCheckSize] ^= data[i];
  return lanes;
}

std::string ParsePagedMemory(std::span<const std::uint8_t> image, TrackPoints& points,
                             std::unique_ptr<DeclaredTask>& task) {
  const std::size_t size = image.size();
  // The image must be whole pages followed by exactly kCheckSize check bytes; the result is empty
  // text on success, or the error text.
  if (size <= kPageSize + 7 || (size - kCheckSize) % kPageSize != 0)
    return FormatPercent("E205 Bad length (%)", size);
  const std::span<const std::uint8_t> data = image.first(size - kCheckSize);
  const std::array<std::uint8_t, kCheckSize> check = MemoryCheck(data);
  if (!std::equal(check.begin(), check.end(),
                  image.begin() + static_cast<std::ptrdiff_t>(data.size())))
    return "E205 Bad checksum";
  try {
    // Points are appended after any already present, and only the new ones are marked or dated
    // below.
    const std::size_t first = points.size();
    RunningFix fix;
    std::vector<IgcTaskPoint> turnPoints;
    for (std::size_t page = 0; page < data.size() / kPageSize; ++page) {
      const std::span<const std::uint8_t> p = data.subspan(page * kPageSize, kPageSize);
      // Records in each page start at offset 12. Page 0 also skips a header whose length is the
      // low five bits of byte 12, and a header length of 0 or 31 skips page 0 entirely.
      std::size_t at = 12;
      if (page == 0) {
        const std::size_t header = p[at] & 0x1F;
        if (header == 0 || header == 31) continue;
        at += header;
      }
      while (at < kPageSize) {
        const std::uint8_t lead = p[at];
        const std::size_t length = lead & 0x1F;
        // The low five bits give the record length including its lead byte; 0, 31 or a record
        // running past the page ends that page.
        if (length == 0 || length == 31 || at + length > kPageSize) break;
        const std::span<const std::uint8_t> r = p.subspan(at, length);
        at += length;
        // Records with bit 0x20 or 0x40 set in the lead byte are passed over.
        if (lead & 0x60) continue;
        // A 19-byte record sets a full fix; an 8-byte delta updates the last full fix and is
        // ignored until one has been seen; a 30-byte record is a task point.
        if (length == 19) {
          fix.valid = true;
          fix.latitude = S32(r, 2);
          fix.longitude = S32(r, 6);
          fix.altitude = S16(r, 10);
          fix.pressure = U16(r, 12);
          fix.time = U32(r, 14);
          points.push_back(PointOf(fix));
        } else if (length == 8 && fix.valid) {
          fix.Add(r, 1);
          points.push_back(PointOf(fix));
        } else if (length == 30) {
          IgcTaskPoint point;
          point.latitude = ToSemicircles(S32(r, 6));
          point.longitude = ToSemicircles(S32(r, 10));  // the sign as sent
          point.name = TaskName(r.subspan(14, 16));
          turnPoints.push_back(std::move(point));
        }
      }
    }
    // Marks the first new point so it is not joined to earlier track.
    if (points.size() > first) points[first].flags |= kPointNewSegment;
    if (!turnPoints.empty()) {
      auto declared = std::make_unique<DeclaredTask>();
      // Truncates to midnight of the first point's day: a time of 90061 s gives 86400.
      if (points.size() > first)
        declared->flightDate = points[first].time - points[first].time % 86400;
      // The turn points are framed by TAKEOFF and LANDING entries at position 0, 0.
      declared->points.push_back({0, 0, "TAKEOFF"});
      for (IgcTaskPoint& point : turnPoints)
        declared->points.push_back(std::move(point));
      declared->points.push_back({0, 0, "LANDING"});
      task = std::move(declared);
    }
  } catch (const std::bad_alloc&) {
    return "E205 Memory allocation error";
  }
  return {};
}

// index must be a valid entry of directory; it is used unchecked. A normal end gives 0 with the
// bytes in image; a failure or abort clears image and gives -1.
int CollectFlightMemory(SentenceLink& link, const TrackDirectory& directory, int index,
                        int generation, int idleMs, std::vector<std::uint8_t>& image) {
  GpsAccessBlock& block = link.Block();
  const auto fail = [&](const char* text) {
    image.clear();
    ReportAccessError(block, text, kCaption);
    return -1;
  };
  image.clear();
  try {
    // The fixed 1 MiB reserve together with the room check below keeps the image from growing past
    // that capacity.
    image.reserve(kImageCapacity);
  } catch (const std::bad_alloc&) {
    return fail("E201 Track log memory allocation");
  }
  ShowAccessStatus(block, FormatPercent("Requesting track log %", index));
  const std::size_t i = static_cast<std::size_t>(index);
  block.progress.firstPointTime = directory.start[i];
  block.progress.flightSpan = directory.duration[i];
  block.progress.startTick = TickCount();
  link.Discard();
  if (link.Send(DownloadSentence(directory.start[i], generation)) != 0)
    return fail("E202 COM port write error");
  std::uint8_t chunk[kReadChunk];
  // The deadline is pushed back after each chunk, so the download ends idleMs after the last byte.
  std::uint64_t deadline = TickCount() + static_cast<std::uint64_t>(idleMs);
  for (;;) {
    if (block.context.Aborted()) {
      image.clear();
      ShowAccessStatus(block, "Transfer aborted");
      return -1;
    }
    // Stops once less than one full chunk of room remains.
    if (kImageCapacity - image.size() < kReadChunk) return fail("E203 Allocated buffer full");
    const int n = link.ReadBytes(chunk);
    if (n < 0) return fail("E204 COM port read error");
    if (n == 0) {
      // A quiet line past the deadline is the normal end of the flight data.
      if (TickCount() >= deadline) return 0;
      continue;
    }
    image.insert(image.end(), chunk, chunk + n);
    deadline = TickCount() + static_cast<std::uint64_t>(idleMs);
  }
}

}  // namespace flymaster
