#include "devtool/protocols/digifly/DigiflyWaypoints.h"

#include "devtool/core/Semicircles.h"
#include "devtool/protocols/SentenceText.h"
#include "devtool/protocols/digifly/DigiflySentences.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace digifly {

namespace {

constexpr std::size_t kIdAt = 1;
constexpr std::size_t kCommentAt = kIdAt + kWaypointIdMax;               // 7
constexpr std::size_t kLatitudeAt = kCommentAt + kWaypointCommentSize;   // 34
constexpr std::size_t kLongitudeAt = kLatitudeAt + 4;                    // 38
constexpr std::size_t kAltitudeAt = kLongitudeAt + 4;                    // 42
static_assert(kAltitudeAt + 2 == kWaypointEntrySize);

using Entry = std::span<const std::uint8_t, kWaypointEntrySize>;

std::string Text(Entry e, std::size_t at, std::size_t size) {
  std::string text;
  for (std::size_t i = at; i < at + size && e[i] != 0; ++i)
    text += static_cast<char>(e[i]);
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

void PutText(std::vector<std::uint8_t>& e, std::size_t at, std::size_t size,
             std::string_view text) {
  const std::string clean = SentenceFieldText(text);
  for (std::size_t i = 0; i < size && i < clean.size(); ++i)
    e[at + i] = static_cast<std::uint8_t>(clean[i]);
}

void PutFloat(std::vector<std::uint8_t>& e, std::size_t at, float value) {
  const std::uint32_t v = std::bit_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i)
    e[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

float Float(Entry e, std::size_t at) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(
      e[at] | (e[at + 1] << 8) | (e[at + 2] << 16) |
      (static_cast<std::uint32_t>(e[at + 3]) << 24)));
}

std::int32_t Semicircles(double radians, double limit) {
  if (!std::isfinite(radians)) return 0;
  return RadiansToSemicircles(std::clamp(radians, -limit, limit));
}

}  // namespace

int WaypointPage(int subParameter) {
  return subParameter >= 2 ? 1 : 0;
}

std::string WaypointMemorySentence(int page, int offset, int length,
                                   std::span<const std::uint8_t> data) {
  char body[64];
  std::snprintf(body, sizeof body, "PDGFWMM,%d,%d,%d,%d,", 1, page, offset, length);
  std::string text = body;
  static const char* digits = "0123456789ABCDEF";
  for (std::uint8_t b : data) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return ChecksummedSentence(text);
}

int ParseWaypointAnswer(std::string_view sentence, int count, std::vector<std::uint8_t>& bytes) {
  return ParseHexAnswer(sentence, "$PDGFWMM,", count, bytes);
}

std::string EntryIdentifier(Entry entry) {
  if (entry[0] == kWaypointFree) return {};
  return Text(entry, kIdAt, kWaypointIdMax);
}

bool DecodeWaypointEntry(Entry e, WaypointRecord& w) {
  w = WaypointRecord();
  w.identifier = EntryIdentifier(e);
  if (w.identifier.empty()) return false;
  w.comment = Text(e, kCommentAt, kWaypointCommentSize);
  w.latitude = Semicircles(Float(e, kLatitudeAt), std::numbers::pi / 2);
  w.longitude =
      Semicircles(Float(e, kLongitudeAt), std::numbers::pi * (2147483647.0 / 2147483648.0));
  w.altitude = static_cast<std::int16_t>((e[kAltitudeAt] << 8) | e[kAltitudeAt + 1]);
  return true;
}

std::vector<std::uint8_t> EncodeWaypointEntry(const WaypointRecord& w) {
  std::vector<std::uint8_t> e(kWaypointEntrySize, 0);
  PutText(e, kIdAt, kWaypointIdMax, w.identifier);
  PutText(e, kCommentAt, kWaypointCommentSize, w.comment);
  PutFloat(e, kLatitudeAt, static_cast<float>(SemicirclesToRadians(w.latitude)));
  PutFloat(e, kLongitudeAt, static_cast<float>(SemicirclesToRadians(w.longitude)));
  const int altitude = std::clamp(w.altitude, -32768, 32767);
  e[kAltitudeAt] = static_cast<std::uint8_t>((altitude >> 8) & 0xFF);
  e[kAltitudeAt + 1] = static_cast<std::uint8_t>(altitude & 0xFF);
  return e;
}

}  // namespace digifly
