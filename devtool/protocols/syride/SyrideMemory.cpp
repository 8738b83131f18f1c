#include "devtool/protocols/syride/SyrideMemory.h"

#include "devtool/core/Semicircles.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace syride {

namespace {

constexpr std::size_t kFlightHeader = 8;
constexpr std::int32_t kNoFixBand = 5965232;  // half a degree [semicircles]

std::int32_t Big32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 |
                                   p[3]);
}
std::int16_t Big16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(p[0] << 8 | p[1]);
}
std::int32_t Little32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                   static_cast<std::uint32_t>(p[3]) << 24);
}
void PutLittle(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Text of at most max bytes up to the first NUL (and 0xFF, the erased flash).
std::string Text(std::span<const std::uint8_t> bytes, std::size_t max) {
  std::string text;
  for (std::size_t i = 0; i < std::min(max, bytes.size()); ++i) {
    if (bytes[i] == 0 || bytes[i] == 0xFF) break;
    text += static_cast<char>(bytes[i]);
  }
  return text;
}

std::string Identifier(std::string_view text) {
  std::string id(text.substr(0, std::min(text.find(' '), text.size())));
  if (id.size() > kWaypointIdMax) id.resize(kWaypointIdMax);
  for (char& c : id)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return id;
}

}  // namespace

std::size_t ExpectedFlightSize(std::uint32_t duration, bool newFormat) {
  const std::size_t fulls = (static_cast<std::size_t>(duration) + 59) / 60;
  return newFormat ? duration * std::size_t{15} + fulls * 6 + kFlightHeader
                   : duration * std::size_t{14} + fulls * 5 + kFlightHeader;
}

std::int32_t UnitToSemicircles(std::int32_t value) {
  return RoundToSemicircles(static_cast<double>(static_cast<float>(value)) * 1.1930464711111);
}

std::int32_t SemicirclesToUnit(std::int32_t semicircles) {
  return static_cast<std::int32_t>(std::lround(semicircles * 0.8381903171539));
}

int DecodeFlight(std::span<const std::uint8_t> data, GpsTime start, std::uint32_t duration,
                 bool newFormat, TrackPoints& points) {
  if (data.size() < ExpectedFlightSize(duration, newFormat)) return 0;
  const std::uint8_t* p = data.data() + kFlightHeader;
  std::int32_t latitude = 0, longitude = 0, altitude = 0, pressure = 0;
  int added = 0;
  for (std::uint32_t i = 0; i < duration; ++i) {
    if (i % 60 == 0) {
      latitude = Big32(p);
      longitude = Big32(p + 4);
      altitude = Big16(p + 8);
      if (newFormat) pressure = Big16(p + 10);
      p += newFormat ? 21 : 19;
    } else {
      latitude -= Big16(p);
      longitude -= Big16(p + 2);
      altitude -= static_cast<std::int8_t>(p[4]);
      if (newFormat) pressure -= static_cast<std::int8_t>(p[5]);
      p += newFormat ? 15 : 14;
    }
    TrackPointRecord point;
    point.time = start + i;
    point.latitude = UnitToSemicircles(latitude);
    point.longitude = UnitToSemicircles(longitude);
    if (point.latitude >= -kNoFixBand && point.latitude <= kNoFixBand &&
        point.longitude <= kNoFixBand)
      continue;
    point.gpsAltitude = altitude * 10;
    point.pressureAltitude = newFormat ? pressure : 0;
    point.flags = added == 0 ? kPointNewSegment : 0;
    if (AppendTrackPoint(points, point) != 0) return -1;
    ++added;
  }
  return added;
}

EntryState EntryStateOf(std::span<const std::uint8_t> entry) {
  if (entry[10] == 0xFF) return EntryState::End;
  const std::int32_t latitude = Little32(entry.data()), longitude = Little32(entry.data() + 4);
  if (entry[10] == 0 || latitude < -899999999 || latitude > 899999999 || longitude < -1799999999 ||
      longitude > 1799999999)
    return EntryState::Skipped;
  return EntryState::Valid;
}

WaypointRecord DecodeEntry(std::span<const std::uint8_t> entry, GpsTime now) {
  WaypointRecord w;
  w.latitude = UnitToSemicircles(Little32(entry.data()));
  w.longitude = UnitToSemicircles(Little32(entry.data() + 4));
  w.altitude = static_cast<std::int16_t>(entry[8] | entry[9] << 8);
  if (entry.size() >= 52) {
    w.identifier = Identifier(Text(entry.subspan(10, 7), 6));
    w.comment = Text(entry.subspan(20, 28), 28);
    w.time =
        static_cast<GpsTime>(static_cast<std::uint32_t>(Little32(entry.data() + 48)) - kUnixToGps);
  } else {
    w.comment = Text(entry.subspan(10, 10), 10);
    w.identifier = Identifier(w.comment);
    w.time = now;
  }
  return w;
}

std::vector<std::uint8_t> EncodeEntry(const WaypointRecord& waypoint, std::size_t size) {
  std::vector<std::uint8_t> e(size, 0xFF);
  PutLittle(e, 0, static_cast<std::uint32_t>(SemicirclesToUnit(waypoint.latitude)), 4);
  PutLittle(e, 4, static_cast<std::uint32_t>(SemicirclesToUnit(waypoint.longitude)), 4);
  PutLittle(e, 8, static_cast<std::uint32_t>(waypoint.altitude), 2);
  const auto put = [&](std::size_t at, const std::string& text, std::size_t max) {
    const std::size_t n = std::min(text.size(), max);
    for (std::size_t i = 0; i < n; ++i) {
      const auto c = static_cast<std::uint8_t>(text[i]);
      e[at + i] = c < 0x20 || c == 0xFF ? ' ' : c;  // no early end, no erased byte
    }
    e[at + n] = 0;
  };
  if (size >= 52) {
    put(10, waypoint.identifier, 6);
    put(20, waypoint.comment, 27);
    PutLittle(e, 48, static_cast<std::uint32_t>(waypoint.time + kUnixToGps), 4);
  } else {
    put(10, waypoint.comment.empty() ? waypoint.identifier : waypoint.comment, 9);
  }
  if (e[10] == 0) e[10] = ' ';  // an empty name would read as a skipped entry
  return e;
}

bool DecodeTask(std::span<const std::uint8_t> data, std::string& name,
                std::vector<TurnPoint>& turnPoints) {
  turnPoints.clear();
  if (data.size() < 6144 || data[8] == 0xFF) return false;
  name = Text(data.subspan(8, 504), 504);
  for (std::size_t at = 512; at + 32 <= 6112; at += 32) {
    const std::span<const std::uint8_t> entry = data.subspan(at, 32);
    if (entry[10] == 0xFF && entry[11] == 0xFF && entry[12] == 0xFF && entry[13] == 0xFF) break;
    turnPoints.push_back({UnitToSemicircles(Little32(entry.data())),
                          UnitToSemicircles(Little32(entry.data() + 4)),
                          Text(entry.subspan(10, 10), 10)});
  }
  return turnPoints.size() >= 2;
}

std::unique_ptr<DeclaredTask> BuildDeclaredTask(const std::string& name,
                                                const std::vector<TurnPoint>& turnPoints,
                                                const TrackPoints& points, GpsTime /*now*/) {
  if (points.empty() || turnPoints.size() < 2) return nullptr;
  auto task = std::make_unique<DeclaredTask>();
  task->declared = task->flightDate = points.front().time;
  task->number = 1;
  task->name = name;
  const TrackPointRecord& takeOff = points[points.size() > 1 ? 1 : 0];
  task->points.push_back({takeOff.latitude, takeOff.longitude, "TAKEOFFINDICATOR"});
  for (std::size_t i = 0; i < turnPoints.size(); ++i) {
    const char* kind = i == 0 ? "START" : i + 1 == turnPoints.size() ? "FINISH" : "TURN";
    task->points.push_back(
        {turnPoints[i].latitude, turnPoints[i].longitude, kind + turnPoints[i].name});
  }
  const TrackPointRecord& landing = points[points.size() >= 5 ? points.size() - 5 : 0];
  task->points.push_back({landing.latitude, landing.longitude, "LANDINGINDICATOR"});
  return task;
}

}  // namespace syride
