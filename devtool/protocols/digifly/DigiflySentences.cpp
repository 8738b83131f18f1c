#include "devtool/protocols/digifly/DigiflySentences.h"

#include "devtool/core/DigitText.h"
#include "devtool/core/Semicircles.h"
#include "devtool/files/MagellanTrackFile.h"
#include "devtool/protocols/SentenceText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace digifly {

namespace {

std::uint32_t Little32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

int Big16(std::span<const std::uint8_t> b, std::size_t at) {
  return (b[at] << 8) | b[at + 1];
}

// Splits "$BODY*hh" into the body (without "$") and checks the two digits: 0, or -1 for a
// missing "*" or bad digit, -2 for a checksum that differs.
int CheckedBody(std::string_view sentence, std::string_view& body) {
  while (!sentence.empty() && (sentence.back() == '\r' || sentence.back() == '\n'))
    sentence.remove_suffix(1);
  if (sentence.empty() || sentence[0] != '$') return -1;
  const std::size_t star = sentence.rfind('*');
  if (star == std::string_view::npos || sentence.size() != star + 3) return -1;
  const int high = HexDigit(sentence[star + 1]), low = HexDigit(sentence[star + 2]);
  if (high < 0 || low < 0) return -1;
  body = sentence.substr(1, star - 1);
  return NmeaChecksum(body) == high * 16 + low ? 0 : -2;
}

}  // namespace

GpsTime InstrumentTime(std::uint32_t value) {
  return value - kInstrumentEpoch;
}

std::string Checksummed(std::string_view body) {
  char sum[8];
  std::snprintf(sum, sizeof sum, "*%02X", NmeaChecksum(body));
  return "$" + std::string(body) + sum;
}

bool ParseProduct(std::string_view sentence, Product& product) {
  std::string_view body;
  if (CheckedBody(sentence, body) != 0 || body.substr(0, 8) != "PDGFVID,") return false;
  body.remove_prefix(8);
  std::vector<std::string> fields;
  for (;;) {
    const std::size_t comma = body.find(',');
    fields.emplace_back(body.substr(0, comma));
    if (comma == std::string_view::npos) break;
    body.remove_prefix(comma + 1);
  }
  if (fields.size() < 3) return false;
  for (std::size_t i = 0; i < 3; ++i)
    if (fields[i].empty() || fields[i].size() > 24) return false;
  product = {fields[0], fields[1], fields[2]};
  return true;
}

std::string ParseFlightList(std::string_view sentence, std::vector<Flight>& flights) {
  flights.clear();
  while (!sentence.empty() && (sentence.back() == '\r' || sentence.back() == '\n'))
    sentence.remove_suffix(1);
  if (sentence.substr(0, 9) != "$PDGFFLL,") return "Bad NMEA sentence";
  std::string_view rest = sentence.substr(9);
  const std::size_t comma = rest.find(',');
  if (comma == 0 || comma == std::string_view::npos || comma > 3) return "Bad track count format";
  int count = 0;
  for (char c : rest.substr(0, comma)) {
    if (c < '0' || c > '9') return "Bad track count format";
    count = count * 10 + (c - '0');
  }
  rest.remove_prefix(comma + 1);
  const std::size_t star = rest.find('*');
  if (star == std::string_view::npos) return "Bad sentence format";
  const std::string_view hex = rest.substr(0, star);
  if (hex.size() % 2 != 0 || hex.size() % 28 != 0) return "Bad sentence format";
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return "Bad sentence format";
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  std::string_view body;
  if (CheckedBody(sentence, body) != 0) return "Bad NMEA checksum";
  for (std::size_t at = 0; at < bytes.size(); at += 14) {
    const std::span<const std::uint8_t> f(bytes.data() + at, 14);
    Flight flight;
    flight.start = InstrumentTime(Little32(f, 0));
    flight.startPage = f[4];
    flight.startOffset = Big16(f, 5);
    flight.end = InstrumentTime(Little32(f, 7));
    flight.endPage = f[11];
    flight.endOffset = Big16(f, 12);
    if (Little32(f, 7) < Little32(f, 0)) return "End time before start time";
    flights.push_back(flight);
  }
  if (static_cast<int>(flights.size()) != count)
    return "Number of tracks detected unequal to track count indication";
  return {};
}

std::vector<MemoryRead> FlightReads(const Flight& flight) {
  std::vector<MemoryRead> reads;
  int page = flight.startPage & 0xFF;
  int offset = flight.startOffset;
  // A flight spans at most all 256 pages once.
  for (int pages = 0; pages <= 256; ++pages) {
    const bool last = page == (flight.endPage & 0xFF) && (pages > 0 || offset <= flight.endOffset);
    const int end = last ? flight.endOffset + kRecordSize : kPageSize / kRecordSize * kRecordSize;
    for (int at = offset; at + kRecordSize <= end && at + kRecordSize <= kPageSize;) {
      const int records = std::min(kRecordsPerRequest, (end - at) / kRecordSize);
      reads.push_back({page, at, records * kRecordSize});
      at += records * kRecordSize;
    }
    if (last) break;
    page = (page + 1) & 0xFF;
    offset = 0;
  }
  return reads;
}

std::string MemoryRequest(const MemoryRead& read) {
  char body[48];
  std::snprintf(body, sizeof body, "%s,%d,%d,%d,%d", "PDGFRMM", 2, read.page, read.offset,
                read.count);
  return ChecksummedSentence(body);
}

int ParseMemoryAnswer(std::string_view sentence, int count, std::vector<std::uint8_t>& bytes) {
  return ParseHexAnswer(sentence, "$PDGFRMM,", count, bytes);
}

int ParseHexAnswer(std::string_view sentence, std::string_view head, int count,
                   std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  while (!sentence.empty() && (sentence.back() == '\r' || sentence.back() == '\n'))
    sentence.remove_suffix(1);
  if (sentence.substr(0, head.size()) != head) return 14;
  const std::size_t star = sentence.find('*');
  if (star == std::string_view::npos || star < head.size()) return 19;
  const std::string_view hex = sentence.substr(head.size(), star - head.size());
  if (hex.size() % 2 != 0) return 16;
  if (hex.size() > 200) return 17;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return 18;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  std::string_view body;
  const int check = CheckedBody(sentence, body);
  if (check == -1) return 19;
  if (check == -2) return 20;
  if (static_cast<int>(bytes.size()) != count) return 21;
  return 0;
}

TrackPointRecord DecodeRecord(std::span<const std::uint8_t, kRecordSize> r) {
  TrackPointRecord p;
  p.flags = (r[0] & 1) ? kPointNewSegment : 0;
  p.time = InstrumentTime(Little32(r, 1));
  const double latitude = std::bit_cast<float>(Little32(r, 5));
  const double longitude = std::bit_cast<float>(Little32(r, 9));
  // Broken memory may hold any float: keep positions within their range.
  const auto semicircles = [](double radians, double limit) {
    if (!std::isfinite(radians)) return 0;
    return RadiansToSemicircles(std::clamp(radians, -limit, limit));
  };
  p.latitude = semicircles(latitude, std::numbers::pi / 2);
  p.longitude = semicircles(longitude, std::numbers::pi * (2147483647.0 / 2147483648.0));
  p.pressureAltitude = static_cast<std::int16_t>(Big16(r, 13));
  p.gpsAltitude = static_cast<std::int16_t>(Big16(r, 21)) * 10;
  return p;
}

}  // namespace digifly
