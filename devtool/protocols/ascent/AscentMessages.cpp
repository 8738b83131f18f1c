#include "devtool/protocols/ascent/AscentMessages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ascent {

namespace {

int Word(std::span<const std::uint8_t> b, std::size_t at) {
  return (b[at] << 8) | b[at + 1];
}

std::int32_t SignedWord(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(Word(b, at)));
}

}  // namespace

std::array<std::uint8_t, 4> FlashRequest(int flight) {
  return {0x03, 0x03, static_cast<std::uint8_t>(flight >> 8), static_cast<std::uint8_t>(flight)};
}

std::array<std::uint8_t, 5> IgcRequest(int flight, int lastType) {
  return {0x03, 0x08, static_cast<std::uint8_t>(flight >> 8), static_cast<std::uint8_t>(flight),
          static_cast<std::uint8_t>(lastType)};
}

bool ParseProduct(std::span<const std::uint8_t> bytes, Product& product) {
  if (bytes.size() != kProductSize || bytes[0] != 2) return false;
  for (int i = 0; i < 4; ++i)
    product.serial[i] = bytes[1 + i];
  product.value = static_cast<std::uint16_t>(Word(bytes, 5));
  product.firmware = Word(bytes, 7);
  product.sectors = Word(bytes, 10);
  return true;
}

std::string ProductLine(const Product& p) {
  char text[64];
  std::snprintf(text, sizeof text, "Ascent, SNR %02X%02X%02X%02X, SW %d.%d", p.serial[0],
                p.serial[1], p.serial[2], p.serial[3], p.firmware / 1000, p.firmware % 1000);
  return text;
}

std::string DisplayName(const Product& p) {
  char text[32];
  std::snprintf(text, sizeof text, "Ascent: %02X%02X%02X%02X", p.serial[0], p.serial[1],
                p.serial[2], p.serial[3]);
  return text;
}

bool DeliversIgcBlocks(int firmware) {
  return (firmware >= 1356 && firmware <= 1999) || firmware >= 2368;
}

bool HasTimeOffsets(int firmware) {
  return firmware >= 1300;
}

bool ParseListMessage(std::span<const std::uint8_t> b, ListMessage& m) {
  if (b.size() < kListMessageSize || b[0] != 5) return false;
  m.block = Word(b, 1);
  m.empty = b[4] == 0 && b[5] == 0;
  m.flight = Word(b, 6);
  m.start = CalendarToGpsTime(MakeCalendarTime(2000 + b[12], b[11], b[10], b[8], b[9], 0));
  m.duration = static_cast<std::uint32_t>(Word(b, 13)) * 60;
  return true;
}

bool ParseFlashBlock(std::span<const std::uint8_t> b, FlashBlock& block) {
  if (b.size() < kFlashBlockSize || b[0] != 4) return false;
  block.block = Word(b, 1);
  block.data = b.subspan(4, b[3]);
  return true;
}

bool ParseIgcBlock(std::span<const std::uint8_t> b, IgcBlock& block) {
  if (b.size() < kIgcBlockSize || b[0] != 3 || b[1] < 1 || b[1] > 5) return false;
  block.type = b[1];
  block.text = std::string_view(reinterpret_cast<const char*>(b.data()) + 3, b[2]);
  return true;
}

int AppendIgcText(std::string& buffer, std::string_view text) {
  int lines = 0;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      buffer += "\r\n";
      ++lines;
    } else {
      buffer += c;
    }
  }
  if (!text.empty() && text.back() != '\n') {
    buffer += "\r\n";
    ++lines;
  }
  return lines;
}

std::int32_t CoordinateToSemicircles(std::uint16_t d, std::uint16_t f, bool negative) {
  const double tenThousandths = ((d / 100) * 60.0 + d % 100) * 10000.0 + f;
  // Broken memory can say more than 180 degrees: the value stays within a position's range.
  const double rounded = std::min(std::floor(tenThousandths * 19.88410785185 + 0.5), 2147483647.0);
  const auto value = static_cast<std::int32_t>(rounded);
  return negative ? -value : value;
}

std::string DecodeFlash(std::span<const std::uint8_t> m, int flight, int firmware,
                        TrackPoints& points) {
  if (m.size() < kFlashHeaderSize) return "Incomplete Log data flash header";
  if (m[0] != 0xFE) return "Bad Log data flash header type";
  if (Word(m, 1) != flight) return "Bad flight number in Log data flash header";
  const bool offsets = HasTimeOffsets(firmware);
  const std::size_t locationSize = offsets ? kLocationSize : kOldLocationSize;
  bool haveBase = false;
  GpsTime base = 0;
  std::uint32_t taken = 0;
  bool first = true;
  for (std::size_t at = kFlashHeaderSize; at < m.size();) {
    const std::uint8_t type = m[at];
    const std::size_t left = m.size() - at;
    if (type == kTimeRecord) {
      if (left < kTimeRecordSize) return "Truncated time record";
      if (!haveBase) {
        base = CalendarToGpsTime(MakeCalendarTime(2000 + m[at + 6], m[at + 5], m[at + 4], m[at + 1],
                                                  m[at + 2], m[at + 3]));
        haveBase = true;
      }
      at += kTimeRecordSize;
    } else if (type >= kLocationFirst && type <= kLocationLast) {
      if (left < locationSize) return "Truncated location record";
      if (haveBase) {
        const std::size_t c = at + (offsets ? 3 : 1);  // the coordinates
        TrackPointRecord p;
        p.time = base + (offsets ? static_cast<std::uint32_t>(Word(m, at + 1)) : taken);
        p.latitude =
            CoordinateToSemicircles(static_cast<std::uint16_t>(Word(m, c)),
                                    static_cast<std::uint16_t>(Word(m, c + 2)), (type & 1) != 0);
        p.longitude =
            CoordinateToSemicircles(static_cast<std::uint16_t>(Word(m, c + 4)),
                                    static_cast<std::uint16_t>(Word(m, c + 6)), (type & 2) == 0);
        if (offsets) {
          p.pressureAltitude = SignedWord(m, c + 8);
          p.gpsAltitude = SignedWord(m, c + 10) * 10;
        } else {
          p.gpsAltitude = SignedWord(m, c + 8) * 10;
        }
        p.flags = first ? kPointNewSegment : 0;
        first = false;
        if (AppendTrackPoint(points, p) != 0) return "Memory allocation error";
        ++taken;
      }
      at += locationSize;
    } else if (type == kAhRecord) {
      if (left < kAhRecordSize) return "Truncated A/H-record";
      at += kAhRecordSize;
    } else if (type == kGRecord) {
      if (left < kGRecordSize) return "Truncated G-record";
      at += kGRecordSize;
    } else {
      return "Bad Log data record type";
    }
  }
  return {};
}

}  // namespace ascent
