#pragma once
// The messages of Ascent instruments (128000 baud, binary): the requests the program sends, the
// fixed-size answers, and the flight's flash memory, as pure functions over their bytes. Numbers
// are big-endian.

#include "devtool/core/GpsTime.h"
#include "devtool/core/TrackPoint.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ascent {

// Requests.
inline constexpr std::array<std::uint8_t, 1> kProductRequest = {0x01};
inline constexpr std::array<std::uint8_t, 2> kFlightListRequest = {0x03, 0x05};
inline constexpr std::array<std::uint8_t, 2> kEraseRequest = {0x03, 0x02};
// 0x03 0x03, flight number high byte, low byte: the next block of the flight's flash memory.
std::array<std::uint8_t, 4> FlashRequest(int flight);
// 0x03 0x08, flight number high byte, low byte, the type of the block last received (0 first).
std::array<std::uint8_t, 5> IgcRequest(int flight, int lastType);

// Answer sizes [bytes].
constexpr std::size_t kProductSize = 18;
constexpr std::size_t kListMessageSize = 15;
constexpr std::size_t kFlashBlockSize = 259;
constexpr std::size_t kIgcBlockSize = 300;

// The product answer: 2, serial (4 bytes), a value kept but not used (2), firmware version x 1000
// (2), one byte not used, the number of non-empty flash sectors (2), 6 bytes not used.
struct Product {
  std::uint8_t serial[4] = {};
  std::uint16_t value = 0;
  int firmware = 0;  // 1300 is version 1.300
  int sectors = 0;   // non-empty flash sectors
};
// False unless bytes are 18 and begin with 2.
bool ParseProduct(std::span<const std::uint8_t> bytes, Product& product);
// "Ascent, SNR %02X%02X%02X%02X, SW %d.%d" and "Ascent: %02X%02X%02X%02X".
std::string ProductLine(const Product& product);
std::string DisplayName(const Product& product);

// Firmware 1356 to 1999 and from 2368 on delivers a flight as IGC text in typed blocks, the
// others send its flash memory.
bool DeliversIgcBlocks(int firmware);
// From 1300 on a location record carries a time offset and the pressure altitude.
bool HasTimeOffsets(int firmware);

// One message of the flight list: 5, block number (1 first, then counting up, 0 the last), one
// byte not used, two bytes both 0 for an empty list, the flight number, start hour, minute, day,
// month, year - 2000, duration [min].
struct ListMessage {
  int block = 0;
  bool empty = false;
  int flight = 0;
  GpsTime start = 0;           // seconds 0
  std::uint32_t duration = 0;  // [s]
};
// False when the message ID is not 5 (15 bytes expected).
bool ParseListMessage(std::span<const std::uint8_t> bytes, ListMessage& message);

// A block of flash memory: 4, block number, the number L of data bytes, 255 bytes of which the
// first L are data.
struct FlashBlock {
  int block = 0;
  std::span<const std::uint8_t> data;
};
// False when the message ID is not 4 (259 bytes expected).
bool ParseFlashBlock(std::span<const std::uint8_t> bytes, FlashBlock& block);

// A block of IGC text: 3, the block type (1 to 5), the number L of text bytes (one byte: at most
// 255 of the 297 places), the text and filler.
struct IgcBlock {
  int type = 0;
  std::string_view text;
};
// False for another ID or a type outside 1 to 5 ("Bad response from GPS").
bool ParseIgcBlock(std::span<const std::uint8_t> bytes, IgcBlock& block);
// Adds a block's text to the text of its type: every line feed as CR LF (a CR of the unit's own
// is dropped), and the block's last byte always ends a line. Gives the number of lines added.
int AppendIgcText(std::string& buffer, std::string_view text);

// A coordinate of a location record: D = degrees x 100 + minutes, F = ten-thousandths of a
// minute. ((D / 100) x 60 + D mod 100) x 10000 + F, times 2^31 / 108000000, rounded half up,
// negated when negative is set [semicircles]; at most 2^31 - 1 in size.
std::int32_t CoordinateToSemicircles(std::uint16_t d, std::uint16_t f, bool negative);

// The record types of the flash memory.
constexpr std::uint8_t kTimeRecord = 0xFE;     // 7 bytes
constexpr std::uint8_t kAhRecord = 0xF5;       // 166 bytes, skipped
constexpr std::uint8_t kGRecord = 0xF6;        // 35 bytes, skipped
constexpr std::uint8_t kLocationFirst = 0xF8;  // 0xF8..0xFB: bit 0 south, bit 1 clear west
constexpr std::uint8_t kLocationLast = 0xFB;
constexpr std::size_t kFlashHeaderSize = 9;   // 0xFE, flight number, 6 bytes not used
constexpr std::size_t kOldLocationSize = 13;  // below firmware 1300
constexpr std::size_t kLocationSize = 15;     // firmware 1300 and above
constexpr std::size_t kTimeRecordSize = 7;
constexpr std::size_t kAhRecordSize = 166;
constexpr std::size_t kGRecordSize = 35;

// Decodes a flight's flash memory into points (appended; the first one starts a segment): the
// first time record sets the base time (later ones are skipped, and so are location records
// before it); below firmware 1300 a point's time is the base time plus the number of points taken
// before it, from 1300 on the base time plus its offset. GPS altitude kept in decimetres, pressure
// altitude in metres (0 below 1300). Gives an empty text, or the error: "Incomplete Log data flash
// header", "Bad Log data flash header type", "Bad flight number in Log data flash header",
// "Truncated time record", "Truncated location record", "Truncated A/H-record", "Truncated
// G-record", "Bad Log data record type".
std::string DecodeFlash(std::span<const std::uint8_t> memory, int flight, int firmware,
                        TrackPoints& points);

}  // namespace ascent
