#pragma once
// The flash memory of MTK loggers (Pentagram, Holux and others) as their PMTK182 commands read
// it, decoded into track points. A pure function over the bytes: the download hands it the image.

#include "devtool/core/TrackPoint.h"

#include <cstdint>
#include <span>
#include <string>

namespace mtk {

constexpr std::size_t kSectorSize = 65536;
constexpr std::size_t kSectorHeaderSize = 512;

// Bits of the log format mask: which fields a data record holds, in bit order.
enum LogField : std::uint32_t {
  kUtc = 1u << 0,
  kValid = 1u << 1,
  kLatitude = 1u << 2,
  kLongitude = 1u << 3,
  kHeight = 1u << 4,
  kSpeed = 1u << 5,
  kTrack = 1u << 6,
  kDgpsStation = 1u << 7,
  kDgpsAge = 1u << 8,
  kPdop = 1u << 9,
  kHdop = 1u << 10,
  kVdop = 1u << 11,
  kSatellites = 1u << 12,
  kSatelliteData = 1u << 13,
  kElevation = 1u << 14,
  kAzimuth = 1u << 15,
  kSnr = 1u << 16,
  kRcr = 1u << 17,
  kMilliseconds = 1u << 18,
  kDistance = 1u << 19,
};

// Decoding failures, the number in "Bad data block (%)".
constexpr int kFieldPastSector = 1;
constexpr int kMissingStar = 2;
constexpr int kBadChecksum = 3;

// The device tool's time of a record's UTC time [s since 1970]: minus 1989-12-31; a time before
// 2000-01-01 comes from a unit with the GPS week roll-over and gets 1024 weeks added.
GpsTime RecordTime(std::uint32_t utc);

// Decodes the image, sector by sector (65536 bytes: a 512-byte header, then records; empty
// sectors are all 0xFF), into points (appended; the first one starts a segment). Records
// without a fix (VALID bit 0) are passed over. Gives the number of points, or -1 with the error
// text: "Bad header block", "Bad data block (%)" with the number above, "No points detected",
// "Track log memory allocation".
int DecodeLog(std::span<const std::uint8_t> image, TrackPoints& points, std::string& error);

}  // namespace mtk
