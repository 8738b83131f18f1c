#pragma once
// The waypoint memory of Digifly Leonardo (new), Leonardo Pro and Digifly Air instruments and its
// sentences, as pure functions over their text and bytes.
//
// Fixed: the memory holds 93 entries of 44 bytes a page, addressed with
// "$PDGFWMM,1,<page>,<offset>,<length>," (offset in steps of 44 bytes) and read with
// "$PDGFWMM*42". No public description of the entries or of the answers was found; the choices
// below are this program's own, kept in this header so that a real unit's trace can correct
// them:
// - a list is a page: page 0 the user waypoints (sub-parameters 0 and 1), page 1 the
//   competition waypoints (2 and 3);
// - a read: the address sentence without data ("$PDGFWMM,1,0,88,88,*hh"), then "$PDGFWMM*42";
//   the unit answers "$PDGFWMM,<hex pairs>*hh" with the addressed bytes, at most 2 entries;
// - a write: the address sentence followed by the entry's 44 bytes as hexadecimal pairs; the
//   unit answers with the bytes as it stored them, in the answer of a read;
// - an entry: byte 0 0xFF for a free entry (erased memory), 0 for a used one; bytes 1-6 the
//   identifier and 7-33 the comment (27 characters), each padded with zero bytes; bytes 34-37
//   latitude and 38-41 longitude (32-bit floating point, radians, low byte first, as in the
//   track records); bytes 42-43 the altitude (signed 16 bits, high byte first) [m].

#include "devtool/waypoints/WaypointRecord.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace digifly {

inline constexpr std::string_view kWaypointReadRequest = "$PDGFWMM*42\r\n";
constexpr int kWaypointEntries = 93;  // a page
constexpr int kWaypointEntrySize = 44;
constexpr int kWaypointEntriesPerRead = 2;
constexpr std::size_t kWaypointCommentSize = 27;
constexpr std::uint8_t kWaypointFree = 0xFF;

// The page of a list: the user waypoints (sub-parameters 0, 1) or the competition ones (2, 3).
int WaypointPage(int subParameter);

// "$PDGFWMM,1,<page>,<offset>,<length>,<hex pairs of data>*hh\r\n"; no data: the address of a
// read.
std::string WaypointMemorySentence(int page, int offset, int length,
                                   std::span<const std::uint8_t> data = {});

// The answer "$PDGFWMM,<hex pairs>*hh" of count bytes: 0 with the bytes, or the fault's code as
// for the track memory: 14 another sentence, 16 an odd number of digits, 17 more than 100
// bytes, 18 a bad hexadecimal digit, 19 a bad checksum digit, 20 the checksum differs, 21
// another count.
int ParseWaypointAnswer(std::string_view sentence, int count, std::vector<std::uint8_t>& bytes);

// One entry: false for a free one or one without an identifier. Positions that are no numbers or
// out of range are kept within the range.
bool DecodeWaypointEntry(std::span<const std::uint8_t, kWaypointEntrySize> entry,
                         WaypointRecord& waypoint);
// The entry of a waypoint: identifier and comment made safe as sentence fields, cut to their
// room.
std::vector<std::uint8_t> EncodeWaypointEntry(const WaypointRecord& waypoint);
// The identifier an entry holds, as DecodeWaypointEntry gives it ("" for a free entry).
std::string EntryIdentifier(std::span<const std::uint8_t, kWaypointEntrySize> entry);

}  // namespace digifly
