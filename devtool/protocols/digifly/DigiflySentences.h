#pragma once
// The sentences of Digifly Leonardo (new), Leonardo Pro and Digifly Air instruments and the
// records of their track memory, as pure functions over their text and bytes.
//
// Where the layouts come from: the flight list, the memory read and the track record are fixed;
// the product answer is not, and no public description of it was found. The choice, kept here so
// that a real unit's trace can correct it: "$PDGFVID,<model>,<serial number>,<version>*hh", each
// field plain text.

#include "devtool/core/GpsTime.h"
#include "devtool/core/TrackPoint.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace digifly {

inline constexpr std::string_view kProductRequest = "$PDGFVID*4E\r\n";
inline constexpr std::string_view kFlightListRequest = "$PDGFFLL*53\r\n";

// Instrument times: seconds since 1980-01-06 00:00:00.
constexpr std::uint32_t kInstrumentEpoch = 315100800;  // 1980-01-06 before 1989-12-31 [s]
GpsTime InstrumentTime(std::uint32_t value);

// The exclusive-or of every character of body, as "*%02X".
std::string Checksummed(std::string_view body);

struct Product {
  std::string model, serial, version;
};
// A "$PDGFVID" sentence (from "$" up to the line end) with its fields; false when it is another
// sentence, its checksum is wrong, or a field is missing or empty.
bool ParseProduct(std::string_view sentence, Product& product);

// One flight of the list and where its records lie in the track memory.
struct Flight {
  GpsTime start = 0, end = 0;
  int startPage = 0, startOffset = 0;
  int endPage = 0, endOffset = 0;  // the offset of the flight's last record
};
// The "$PDGFFLL,<count>,<14 bytes a flight as hex pairs>*hh" answer. Gives an empty text, or
// "Bad NMEA sentence", "Bad track count format", "Bad sentence format", "Bad NMEA checksum", "End
// time before start time", "Number of tracks detected unequal to track count indication".
std::string ParseFlightList(std::string_view sentence, std::vector<Flight>& flights);

// Track memory: pages of 4096 bytes (numbered modulo 256) of 23-byte records that never cross a
// page; one request reads at most 4 records.
constexpr int kPageSize = 4096;
constexpr int kRecordSize = 23;
constexpr int kRecordsPerRequest = 4;
struct MemoryRead {
  int page = 0, offset = 0, count = 0;  // count in bytes
};
// The reads of a flight's records, in order: its start page from the start offset, whole pages,
// its end page up to the end offset's record.
std::vector<MemoryRead> FlightReads(const Flight& flight);
// "$PDGFRMM,2,<page>,<offset>,<count>*hh\r\n".
std::string MemoryRequest(const MemoryRead& read);

// The answer "$PDGFRMM,<hex pairs>*hh" to a read of count bytes: 0 with the bytes, or the
// fault's code: 14 another sentence, 16 an odd number of digits, 17 more than 100 bytes, 18 a
// bad hexadecimal digit, 19 a bad checksum digit, 20 the checksum differs, 21 another count.
int ParseMemoryAnswer(std::string_view sentence, int count, std::vector<std::uint8_t>& bytes);
// The same for any answer that carries bytes after head ("$PDGFRMM,").
int ParseHexAnswer(std::string_view sentence, std::string_view head, int count,
                   std::vector<std::uint8_t>& bytes);

// One 23-byte record: flags (bit 0 new segment), time (32 bits, low byte first), latitude and
// longitude (32-bit floats in radians, low byte first), pressure altitude (signed 16 bits, high
// byte first) [m], 6 bytes not used, GPS altitude (the same) [m, kept in dm].
TrackPointRecord DecodeRecord(std::span<const std::uint8_t, kRecordSize> record);

}  // namespace digifly
