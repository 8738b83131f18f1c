#include "devtool/protocols/mlr/MlrFrame.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace mlr {

namespace {

constexpr std::size_t kHeader = 5;  // mark, sequence, "T"/"W", 1/2, kind

std::int32_t Signed32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 24 |
                                   static_cast<std::uint32_t>(p[1]) << 16 |
                                   static_cast<std::uint32_t>(p[2]) << 8 | p[3]);
}

std::int32_t Signed24(const std::uint8_t* p) {
  std::int32_t value = p[0] << 16 | p[1] << 8 | p[2];
  if (value & 0x800000) value -= 0x1000000;
  return value;
}

// Whether the bytes from at match text as far as they go; more says whether all were there.
bool Matches(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text,
             bool& more) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (at + i >= bytes.size()) {
      more = true;
      return true;
    }
    if (bytes[at + i] != static_cast<std::uint8_t>(text[i])) return false;
  }
  return true;
}

}  // namespace

FrameScan ScanFrame(std::span<const std::uint8_t> bytes, const FrameRules& rules, Frame& frame) {
  const std::uint8_t type = rules.waypoints ? 'W' : 'T';
  const std::uint8_t number = rules.waypoints ? 2 : 1;
  const std::size_t recordSize = rules.waypoints ? kWaypointRecordSize : kTrackRecordSize;
  if (bytes.size() > 2 && bytes[2] != type) return {0, 2};
  if (bytes.size() > 3 && bytes[3] != number) return {0, 3};
  if (bytes.size() <= 4) return {};
  std::size_t body = 0;  // bytes after the header up to the checksum
  bool more = false;
  switch (bytes[4]) {
    case 0:
      if (bytes.size() <= kHeader) return {};
      if (bytes[kHeader] < 1 || bytes[kHeader] > rules.maxCount) return {0, 8};
      frame.kind = FrameKind::Data;
      frame.count = bytes[kHeader];
      body = 1 + static_cast<std::size_t>(frame.count) * recordSize;
      break;
    case 'D':
      if (!Matches(bytes, kHeader, "EBUT", more)) return {0, 5};
      frame.kind = FrameKind::Start;
      body = 4;
      break;
    case 'F':
      if (!Matches(bytes, kHeader, "IN", more)) return {0, 6};
      frame.kind = FrameKind::End;
      body = 2;
      break;
    case 'R':
      if (!rules.restart) return {0, 4};
      if (!Matches(bytes, kHeader, "ESTART", more)) return {0, 7};
      frame.kind = FrameKind::Restart;
      body = 6;
      break;
    default:
      return {0, 4};
  }
  if (more) return {};
  const std::size_t sumAt = kHeader + body;
  const std::size_t length = sumAt + 4;
  if (bytes.size() < length) return {};
  unsigned sum = 0;
  for (std::size_t i = 0; i < sumAt; ++i)
    sum += bytes[i];
  if ((sum & 0xFFFFu) != (static_cast<unsigned>(bytes[sumAt]) << 8 | bytes[sumAt + 1]))
    return {0, 9};
  if (bytes[sumAt + 2] != '\r') return {0, 10};
  if (bytes[sumAt + 3] != '\n') return {0, 11};
  frame.sequence = bytes[1];
  if (frame.kind == FrameKind::Data)
    frame.records.assign(bytes.begin() + kHeader + 1, bytes.begin() + sumAt);
  else
    frame.records.clear(), frame.count = 0;
  return {length, 0};
}

void FrameReader::Put(std::span<const std::uint8_t> bytes) {
  fBytes.insert(fBytes.end(), bytes.begin(), bytes.end());
}

int FrameReader::Next(Frame& frame, bool resync) {
  for (;;) {
    const auto mark = std::find(fBytes.begin(), fBytes.end(), kFrameMark);
    fBytes.erase(fBytes.begin(), mark);
    if (fBytes.empty()) return 0;
    const FrameScan scan = ScanFrame(fBytes, fRules, frame);
    if (scan.length > 0) {
      fBytes.erase(fBytes.begin(), fBytes.begin() + static_cast<std::ptrdiff_t>(scan.length));
      return 1;
    }
    if (scan.error == 0) return 0;
    if (!resync || scan.error > 7) return scan.error;
    fBytes.erase(fBytes.begin());  // look for the next mark
  }
}

TrackRecord DecodeTrackRecord(std::span<const std::uint8_t, kTrackRecordSize> bytes) {
  const std::uint8_t* p = bytes.data();
  TrackRecord record;
  record.number = static_cast<std::uint16_t>(p[0] << 8 | p[1]);
  const std::uint32_t time = static_cast<std::uint32_t>(Signed32(p + 2));
  record.point.time = time - kFrameTimeOffset;
  record.point.latitude = Signed32(p + 6);
  record.point.longitude = Signed32(p + 10);
  record.point.gpsAltitude = Signed24(p + 14);
  record.flags = p[17];
  return record;
}

WaypointRecord DecodeWaypointRecord(std::span<const std::uint8_t, kWaypointRecordSize> bytes,
                                    GpsTime now) {
  const std::uint8_t* p = bytes.data();
  WaypointRecord waypoint;
  std::string id(reinterpret_cast<const char*>(p), 6);
  id.resize(std::min(id.find('\0'), id.size()));
  while (!id.empty() && id.back() == ' ')
    id.pop_back();
  waypoint.identifier = id;
  waypoint.latitude = Signed32(p + 10);
  waypoint.longitude = Signed32(p + 14);
  waypoint.altitude = static_cast<std::int32_t>(std::lround(Signed24(p + 18) / 10.0));
  waypoint.time = now;
  return waypoint;
}

}  // namespace mlr
