#include "devtool/protocols/mtk/MtkLog.h"

#include "devtool/core/Semicircles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

namespace mtk {

namespace {

constexpr char kHoluxMarker[] = "HOLUXGR241LOGGER";  // 16 characters, then 4 more bytes
constexpr std::size_t kHoluxMarkerSize = 20;
constexpr std::size_t kSpecialSize = 16;
constexpr double kDegreesToRadians = 0.01745329251994;

std::uint32_t Le16(const std::uint8_t* p) {
  return p[0] | (p[1] << 8);
}
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
double LeDouble(const std::uint8_t* p) {
  const std::uint64_t bits = Le32(p) | (std::uint64_t(Le32(p + 4)) << 32);
  return std::bit_cast<double>(bits);
}
float LeFloat(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}

bool AllBytes(const std::uint8_t* p, std::size_t n, std::uint8_t value) {
  return std::all_of(p, p + n, [value](std::uint8_t b) { return b == value; });
}

struct Settings {
  std::uint32_t format = 0;
  bool holux = false;  // for the rest of the image once its marker was seen
};

bool ValidHeader(const std::uint8_t* h) {
  for (int word = 0; word < 3; ++word)
    if (Le32(h + 8 + 4 * word) >> 16 != 0) return false;
  return h[506] == '*' && AllBytes(h + 508, 4, 0xBB);
}

bool IsSpecialRecord(const std::uint8_t* p, const std::uint8_t* end) {
  return end - p >= static_cast<std::ptrdiff_t>(kSpecialSize) && AllBytes(p, 7, 0xAA) &&
         AllBytes(p + 12, 4, 0xBB);
}

// One data record at p (end: the sector's end). Gives 0 with the record's size in size and the
// point in point (valid false without a fix), or a decoding failure number.
int DecodeRecord(const std::uint8_t* p, const std::uint8_t* end, const Settings& s,
                 std::size_t& size, TrackPointRecord& point, bool& valid) {
  const std::uint8_t* q = p;
  const auto take = [&](std::size_t n) -> const std::uint8_t* {
    if (end - q < static_cast<std::ptrdiff_t>(n)) return nullptr;
    const std::uint8_t* field = q;
    q += n;
    return field;
  };
  const std::uint32_t f = s.format;
  std::uint32_t utc = 0;
  double latitude = 0, longitude = 0, height = 0;
  valid = true;
  const std::uint8_t* field = nullptr;
#define MTK_FIELD(n)                          \
  if (!(field = take(n))) return kFieldPastSector;
  if (f & kUtc) {
    MTK_FIELD(4)
    utc = Le32(field);
  }
  if (f & kValid) {
    MTK_FIELD(2)
    valid = (Le16(field) & 1) == 0;
  }
  if (f & kLatitude) {
    MTK_FIELD(s.holux ? 4 : 8)
    latitude = s.holux ? LeFloat(Le32(field)) : LeDouble(field);
  }
  if (f & kLongitude) {
    MTK_FIELD(s.holux ? 4 : 8)
    longitude = s.holux ? LeFloat(Le32(field)) : LeDouble(field);
  }
  if (f & kHeight) {
    if (s.holux) {
      MTK_FIELD(3)
      height = LeFloat((field[0] << 8) | (field[1] << 16) | (std::uint32_t(field[2]) << 24));
    } else {
      MTK_FIELD(4)
      height = LeFloat(Le32(field));
    }
  }
  // Fields read past: their sizes in bit order from bit 5 to bit 12.
  static constexpr struct {
    std::uint32_t bit;
    std::size_t size;
  } kPassed[] = {{kSpeed, 4}, {kTrack, 4}, {kDgpsStation, 2}, {kDgpsAge, 4},
                 {kPdop, 2},  {kHdop, 2},  {kVdop, 2},        {kSatellites, 2}};
  for (const auto& passed : kPassed)
    if (f & passed.bit) MTK_FIELD(passed.size)
  if (f & kSatelliteData) {
    MTK_FIELD(4)
    const std::uint32_t inView = std::min<std::uint32_t>(Le16(field + 2), 32);
    const std::size_t extra =
        ((f & kElevation) ? 2 : 0) + ((f & kAzimuth) ? 2 : 0) + ((f & kSnr) ? 2 : 0);
    if (inView > 0) {
      MTK_FIELD(extra)  // the first satellite's rest
      for (std::uint32_t i = 1; i < inView; ++i) MTK_FIELD(4 + extra)
    }
  }
  if (f & kRcr) MTK_FIELD(2)
  if (f & kMilliseconds) MTK_FIELD(2)
  if (f & kDistance) MTK_FIELD(8)
#undef MTK_FIELD
  std::uint8_t sum = 0;
  for (const std::uint8_t* b = p; b < q; ++b) sum ^= *b;
  if (!s.holux) {
    if (q >= end) return kFieldPastSector;
    if (*q++ != '*') return kMissingStar;
  }
  if (q >= end) return kFieldPastSector;
  if (*q++ != sum) return kBadChecksum;
  size = static_cast<std::size_t>(q - p);

  point = TrackPointRecord();
  point.time = RecordTime(utc);
  point.latitude = RadiansToSemicircles(latitude * kDegreesToRadians);
  point.longitude = RadiansToSemicircles(longitude * kDegreesToRadians);
  const double decimetres = std::trunc(height * 10.0);
  point.gpsAltitude = std::isfinite(decimetres) && std::fabs(decimetres) < 2e9
                          ? static_cast<std::int32_t>(decimetres)
                          : 0;
  return 0;
}

}  // namespace

GpsTime RecordTime(std::uint32_t utc) {
  constexpr std::uint32_t kYear2000 = 315619200;  // 2000-01-01 in device time
  const std::uint32_t time = utc - 631065600u;
  if (utc < 631065600u || time < kYear2000) return utc - 11750400u;
  return time;
}

int DecodeLog(std::span<const std::uint8_t> image, TrackPoints& points, std::string& error) {
  Settings settings;
  bool first = true;
  try {
    for (std::size_t start = 0; start + kSectorHeaderSize <= image.size(); start += kSectorSize) {
      const std::uint8_t* header = image.data() + start;
      if (AllBytes(header, kSectorHeaderSize, 0xFF)) continue;
      if (!ValidHeader(header)) {
        error = "Bad header block";
        return -1;
      }
      std::uint32_t left = Le16(header);  // 0xFFFF: still open, read to the free space
      settings.format = Le32(header + 2);
      const std::uint8_t* end = image.data() + std::min(start + kSectorSize, image.size());
      const std::uint8_t* p = header + kSectorHeaderSize;
      while (p < end && left != 0) {
        if (end - p >= 4 && AllBytes(p, 4, 0xFF)) break;
        if (end - p >= 16 && std::memcmp(p, kHoluxMarker, 16) == 0) {
          settings.holux = true;
          p += std::min<std::ptrdiff_t>(kHoluxMarkerSize, end - p);
          continue;
        }
        if (IsSpecialRecord(p, end)) {
          if (p[7] == 2) settings.format = Le32(p + 8);  // the settings words change nothing read
          p += kSpecialSize;
          continue;
        }
        std::size_t size = 0;
        TrackPointRecord point;
        bool valid = false;
        if (const int failure = DecodeRecord(p, end, settings, size, point, valid)) {
          error = "Bad data block (" + std::to_string(failure) + ")";
          return -1;
        }
        p += size;
        if (left != 0xFFFF) --left;
        if (!valid) continue;
        if (first) point.flags |= kPointNewSegment;
        first = false;
        points.push_back(point);
      }
    }
  } catch (const std::bad_alloc&) {
    error = "Track log memory allocation";
    return -1;
  }
  if (points.empty()) {
    error = "No points detected";
    return -1;
  }
  return static_cast<int>(points.size());
}

}  // namespace mtk
