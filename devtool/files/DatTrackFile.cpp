#include "devtool/files/DatTrackFile.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/Settings.h"
#include "devtool/waypoints/Utm.h"

#include <cmath>
#include <vector>

namespace {

std::uint32_t WordAt(std::string_view data, std::size_t index) {
  const auto* b = reinterpret_cast<const unsigned char*>(data.data()) + 4 * index;
  return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

void AppendWord(std::string& out, std::uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out += static_cast<char>((word >> shift) & 0xFF);
}

int Fail(std::string& error, const char* text) {
  error = text;
  return -1;
}

}  // namespace

std::uint32_t DatValidationValue(std::span<const std::uint32_t> words, std::uint32_t modulus) {
  if (modulus == 0) return 0;
  std::uint64_t remainder = 0;
  for (std::uint32_t word : words)
    for (int bit = 31; bit >= 0; --bit) {
      remainder = remainder << 1 | ((word >> bit) & 1);
      if (remainder >= modulus) remainder -= modulus;
    }
  return static_cast<std::uint32_t>(remainder);
}

int ParseDatTrack(std::string_view data, TrackFileResult& result, std::string& error,
                  std::uint32_t modulus) {
  if (data.size() < 16) return Fail(error, "File header too small");
  if (data.size() % 4 != 0) return Fail(error, "File size not a multiple of 4");
  const std::uint64_t count = WordAt(data, 2);
  if (count == 0) return Fail(error, "Zero track positions");
  if ((static_cast<unsigned char>(data[12]) & 0x80) == 0) return Fail(error, "Bad DWORD number 4");
  const bool altitude = data[4] != 0;
  const std::uint64_t recordWords = altitude ? 4 : 3;
  const std::uint64_t words = data.size() / 4, body = 4 + recordWords * count;
  if (words != body + 1 && words != body + 2)
    return Fail(error, "File size not consistent with track positions");
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i <= body; ++i)
    sum += WordAt(data, i);
  if (sum != 0) return Fail(error, "Checksum verification failed");
  if (words == body + 2) {
    std::vector<std::uint32_t> covered(body);
    for (std::size_t i = 0; i < body; ++i)
      covered[i] = WordAt(data, i);
    if (static_cast<std::uint32_t>(DatValidationValue(covered, modulus) + WordAt(data, body + 1)) !=
        0xFFFFFFFFu)
      return Fail(error, "Data validation failed");
  }
  UtmPosition utm;
  utm.zone = static_cast<unsigned char>(data[14]);
  utm.band = data[15];
  if (utm.zone < 1 || utm.zone > 60 || utm.band < 'C' || utm.band > 'X' || utm.band == 'I' ||
      utm.band == 'O')
    return Fail(error, "Bad UTM zone");

  TrackFileResult read;
  read.utc = true;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(4 + i * recordWords);
    TrackPointRecord p;
    p.flags = i == 0 ? kPointNewSegment : 0;
    p.time = WordAt(data, at);
    utm.easting = static_cast<std::int32_t>(WordAt(data, at + 1));
    utm.northing = static_cast<std::int32_t>(WordAt(data, at + 2));
    const LatLon position = FromUtm(utm);
    p.latitude = RadiansToSemicircles(position.latitude);
    p.longitude = RadiansToSemicircles(position.longitude);
    if (altitude) {
      const std::uint32_t raw = WordAt(data, at + 3) & 0xFFFFFF;
      p.gpsAltitude = static_cast<std::int32_t>(raw & 0x800000 ? raw | 0xFF000000u : raw);
    }
    if (AppendTrackPoint(read.points, p) < 0) return Fail(error, "Track log memory allocation");
  }
  result = std::move(read);
  return static_cast<int>(result.points.size());
}

int ReadDatTrack(std::string_view data, TrackFileResult& result) {
  TrackFileResult read;
  std::string error;
  const std::uint32_t modulus = SettingNumber(Setting::DatValidationModulus);
  const int count = ParseDatTrack(data, read, error, modulus ? modulus : kDatValidationModulus);
  if (count < 0) {
    ShowErrorBox("Decoding track log file", error);
    return 0;
  }
  result = std::move(read);
  return count;
}

std::string BuildDatTrackBytes(std::span<const TrackPointRecord> points, bool withAltitude,
                               std::uint32_t modulus) {
  std::vector<std::uint32_t> words;
  UtmPosition first;
  if (!points.empty())
    first =
        ToUtm(SemicirclesToRadians(points[0].latitude), SemicirclesToRadians(points[0].longitude));
  words.push_back(0x4E440000);
  words.push_back(withAltitude ? 0x01000000 : 0);
  words.push_back(static_cast<std::uint32_t>(points.size()));
  words.push_back(0x80000000u | std::uint32_t(first.zone) << 8 | std::uint8_t(first.band));
  for (const TrackPointRecord& p : points) {
    const UtmPosition utm =
        ToUtm(SemicirclesToRadians(p.latitude), SemicirclesToRadians(p.longitude), first.zone);
    words.push_back(p.time);
    words.push_back(static_cast<std::uint32_t>(std::lround(utm.easting)));
    // The header's band decides the hemisphere: a southern log keeps its false northing.
    words.push_back(static_cast<std::uint32_t>(std::lround(utm.northing)));
    if (withAltitude) words.push_back(static_cast<std::uint32_t>(p.gpsAltitude) & 0xFFFFFF);
  }
  std::uint32_t sum = 0;
  for (std::uint32_t w : words)
    sum += w;
  std::string out;
  for (std::uint32_t w : words)
    AppendWord(out, w);
  AppendWord(out, 0u - sum);
  if (modulus != 0) AppendWord(out, 0xFFFFFFFFu - DatValidationValue(words, modulus));
  return out;
}
