/*
 * Encodes and decodes waypoint packet data through a per-type byte layout from LayoutOf, which
 * gives field offsets and sizes. Fixed-length types keep a 6-byte identifier at offset 0 and a
 * 40-byte comment at a fixed offset. D108 to D110 append both as 0-terminated texts after a fixed
 * part. DecodeWaypoint and EncodeWaypoint read and write the same offsets and type bytes, so a
 * layout change affects both directions.
 */
#include "devtool/protocols/garmin/WaypointCodec.h"

#include "devtool/protocols/garmin/GarminPacket.h"

#include <algorithm>
#include <cmath>

namespace garmin {

namespace {

char Upper(char c) {
  // Only ASCII a-z changes, and every other byte passes through.
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
bool AlphaNumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Up to max characters from data[at], ending at a 0 byte or the end of data; upper case,
// trailing blanks removed. next: where the text after the 0 byte begins.
std::string ReadText(std::span<const std::uint8_t> data, std::size_t at, std::size_t field,
                     std::size_t max, std::size_t* next = nullptr) {
  std::string text;
  std::size_t i = at;
  // field 0 reads to the end of data, otherwise reading stops after field bytes even without a 0
  // byte.
  const std::size_t end = field ? std::min(data.size(), at + field) : data.size();
  for (; i < end && data[i] != 0; ++i)
    if (text.size() < max) text.push_back(Upper(static_cast<char>(data[i])));
  // A text that runs to the end of data leaves next at data.size(), so a following read gives an
  // empty text.
  if (next) *next = i < data.size() ? i + 1 : i;
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

std::int32_t RoundedAltitude(double metres) {
  // The negated test also turns NaN into 0, and lround rounds half away from zero: 1234.5 gives
  // 1235 and -0.5 gives -1.
  if (!(metres >= -20000.0 && metres <= 20000.0)) return 0;
  return static_cast<std::int32_t>(std::lround(metres));
}

struct Layout {
  std::size_t size;      // fixed size (fixed-length types) or the fixed part (D108 to D110)
  std::size_t position;  // of latitude and longitude
  std::size_t comment;   // of the fixed-length comment; 0 for the texts of D108 to D110
  int altitude;          // 0 none, 1 float at 32, 2 16-bit at altitudeAt
  std::size_t altitudeAt;
  std::size_t symbol;  // of a 16-bit symbol, 0 for none
};

bool LayoutOf(std::uint16_t type, Layout& l) {
  switch (type) {
    case 100:
      // Every fixed-length text fits its layout. For example, a D100 identifier takes bytes 0-5
      // and its comment 18-57, which is the whole 58 bytes.
      l = {58, 6, 18, 0, 0, 0};
      return true;
    case 101:
      l = {63, 6, 18, 0, 0, 0};
      return true;
    case 102:
      l = {64, 6, 18, 0, 0, 62};
      return true;
    case 103:
      l = {60, 6, 18, 0, 0, 0};
      return true;
    case 104:
      l = {65, 6, 18, 0, 0, 62};
      return true;
    case 107:
      l = {65, 6, 18, 0, 0, 0};
      return true;
    case 108:
      // D108 has a fixed part of 48 bytes, with latitude at 24, longitude at 28, a float altitude
      // at 32 and the symbol at 4. Its texts follow from byte 48.
      l = {48, 24, 0, 1, 32, 4};
      return true;
    case 109:
      l = {52, 24, 0, 1, 32, 4};
      return true;
    case 110:
      l = {62, 24, 0, 1, 32, 4};
      return true;
    case 150:
      l = {115, 9, 75, 2, 17, 0};
      return true;
    case 151:
    case 152:
      l = {124, 6, 18, 2, 118, 0};
      return true;
    case 154:
      l = {126, 6, 18, 2, 118, 124};
      return true;
    case 155:
      l = {127, 6, 18, 2, 118, 124};
      return true;
    default:
      return false;
  }
}

bool Variable(std::uint16_t type) {
  return type >= 108 && type <= 110;
}

// Fixed-length comment: 40 characters, A-Z, 0-9 and blank kept, anything else "-".
std::string UnitComment(std::string_view comment) {
  // Short comments are padded with blanks to 40 and longer ones cut.
  std::string text(40, ' ');
  for (std::size_t i = 0; i < comment.size() && i < 40; ++i) {
    const char c = Upper(comment[i]);
    text[i] = AlphaNumeric(c) || c == ' ' ? c : '-';
  }
  return text;
}

void PutText(std::vector<std::uint8_t>& data, std::size_t at, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    data[at + i] = static_cast<std::uint8_t>(text[i]);
}

}  // namespace

std::string UnitIdentifier(std::string_view id) {
  std::string text(6, ' ');
  for (std::size_t i = 0; i < id.size() && i < 6; ++i) {
    const char c = Upper(id[i]);
    text[i] = AlphaNumeric(c) || c == '-' ? c : ' ';
  }
  return text;
}

WaypointDecode DecodeWaypoint(std::uint16_t type, std::span<const std::uint8_t> data,
                              WaypointRecord& waypoint) {
  Layout l;
  // Longer data is accepted, since the variable types carry their texts after the fixed part.
  if (!LayoutOf(type, l) || data.size() < l.size) return WaypointDecode::Bad;
  if (type == 109 && (data[0] != 1 || data[3] != 0x70)) return WaypointDecode::BadTypeBytes;
  if (type == 110 && (data[0] != 1 || data[3] != 0x80)) return WaypointDecode::BadTypeBytes;
  // The reset keeps fields this type lacks (altitude, time, airport) from holding values of an
  // earlier record.
  waypoint = WaypointRecord{};
  waypoint.latitude = GetI32(data, l.position);
  waypoint.longitude = GetI32(data, l.position + 4);
  if (l.altitude == 1) waypoint.altitude = RoundedAltitude(GetFloat(data, l.altitudeAt));
  if (l.altitude == 2)
    waypoint.altitude = RoundedAltitude(static_cast<std::int16_t>(GetU16(data, l.altitudeAt)));
  if (Variable(type)) {
    std::size_t next = 0;
    // The identifier starts right after the fixed part, and the comment starts after the
    // identifier's 0 byte.
    waypoint.identifier = ReadText(data, l.size, 0, kWaypointIdMax, &next);
    waypoint.comment = ReadText(data, next, 0, kWaypointCommentMax);
  } else {
    waypoint.identifier = ReadText(data, 0, 6, kWaypointIdMax);
    waypoint.comment = ReadText(data, l.comment, 40, kWaypointCommentMax);
  }
  if (type == 110) waypoint.time = GetU32(data, 56);
  // Types without a symbol field never set the airport flag.
  waypoint.airport = l.symbol && GetU16(data, l.symbol) == kSymbolAirport;
  return WaypointDecode::Ok;
}

std::vector<std::uint8_t> EncodeWaypoint(std::uint16_t type, const WaypointRecord& waypoint) {
  Layout l;
  if (!LayoutOf(type, l)) return {};
  std::vector<std::uint8_t> data(l.size, 0);
  // Casting to unsigned keeps the two's-complement bits of negative coordinates.
  PutU32(data, l.position, static_cast<std::uint32_t>(waypoint.latitude));
  PutU32(data, l.position + 4, static_cast<std::uint32_t>(waypoint.longitude));
  const std::uint16_t symbol = waypoint.airport ? kSymbolAirport : kSymbolWaypoint;
  if (l.symbol) PutU16(data, l.symbol, symbol);
  if (l.altitude == 1) PutFloat(data, l.altitudeAt, static_cast<float>(waypoint.altitude));
  if (l.altitude == 2) {
    // Altitudes are clamped to 16 bits, so 40000 m is stored as 32767.
    const std::int32_t a = std::clamp<std::int32_t>(waypoint.altitude, -32768, 32767);
    PutU16(data, l.altitudeAt, static_cast<std::uint16_t>(a));
  }
  // D101 has a one-byte symbol, so only the plain-waypoint symbol (18) is written.
  if (type == 101) data[62] = static_cast<std::uint8_t>(kSymbolWaypoint);
  if (Variable(type)) {
    if (type == 108) {
      data[1] = 0xFF;  // colour: the unit's default
      // These type bytes are the ones DecodeWaypoint checks for D109 and D110.
      data[3] = 0x60;
    } else {
      data[0] = 1;  // data type
      data[2] = 0x1F;
      data[3] = type == 109 ? 0x70 : 0x80;
    }
    if (type == 110) PutU32(data, 56, waypoint.time);
    std::string id = UnitIdentifier(waypoint.identifier.substr(0, 6));
    // UnitIdentifier pads to 6, and the resize drops that padding: "ab" becomes "AB    " and then
    // "AB".
    id.resize(std::min<std::size_t>(waypoint.identifier.size(), 6));
    std::string comment = waypoint.comment.substr(0, 40);
    for (char& c : comment) {
      c = Upper(c);
      // The variable-type comment keeps A-Z, 0-9 and "-" and blanks the rest, unlike the
      // fixed-length comment, and it is not padded.
      if (!AlphaNumeric(c) && c != '-') c = ' ';
    }
    data.insert(data.end(), id.begin(), id.end());
    data.push_back(0);
    data.insert(data.end(), comment.begin(), comment.end());
    data.push_back(0);
  } else {
    PutText(data, 0, UnitIdentifier(waypoint.identifier));
    PutText(data, l.comment, UnitComment(waypoint.comment));
  }
  return data;
}

}  // namespace garmin
