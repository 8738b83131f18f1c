#pragma once
// The memory image a Graviter sends for "y": its track list and the bit-packed records of every
// track, decoded as pure functions over the bytes.
//
// The image is indexed by the unit's memory address: reception stores the echoed "y" at 1696, the
// pointer to the first track at 1697 (24 bits, high byte first), the track ring at 1700..131071,
// and ends with "*", the exclusive-or of the bytes from 1697 up to the "*", CR and LF.

#include "devtool/core/GpsTime.h"
#include "devtool/core/TrackPoint.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace graviter {

constexpr std::size_t kImageStart = 1696;    // where the echoed "y" lands
constexpr std::size_t kImageLimit = 140000;  // offsets from 139999 on do not fit
constexpr std::size_t kMinimumImage = 1717;
constexpr std::uint32_t kRingStart = 1700;
constexpr std::uint32_t kRingEnd = 131071;  // the last address of the ring
constexpr std::uint32_t kEndOfList = 0xFFFFFF;

// Numbers of "E205 Format error %".
constexpr int kImageTooShort = 1;
constexpr int kBadFrame = 2;  // no "y", "*", CR or LF
constexpr int kBadCheckByte = 3;
constexpr int kBadFirstTrack = 4;
constexpr int kBadNextTrack = 10;
constexpr int kHeaderCut = 11;
constexpr int kBadDay = 12;  // 12..17: day, month, start hour, start minute, end hour, end minute
constexpr int kBadHeaderType = 18;
// 20..37: a record cut off, kRecordCut + the read it was cut off in: 0 the ten flags, 1 the eight
// further flags; then each value that comes absolute or as a change takes two numbers, absolute
// first: altitude 2/3, second value 4/5, third 6/7, fourth 8/9, time 10/11, fifth 12/13,
// latitude 14/15, longitude 16/17.
constexpr int kRecordCut = 20;

// Checks the frame of an image (image[i] is address i, kImageStart onwards as received): length,
// "y", "*", CR, LF and the check byte. 0 or the error number.
int CheckImage(std::span<const std::uint8_t> image);

struct TrackHeader {
  std::uint32_t position = 0;        // where the track starts (its next-track pointer)
  std::uint32_t next = 0;            // where its data end
  int day = 0, month = 0, year = 0;  // year - 2000
  int startHour = 0, startMinute = 0, endHour = 0, endMinute = 0;
  int type = 0;
  int records = -1;  // header type 3: the record count; -1 for type 2
  GpsTime date = 0;  // midnight of the track's day
};

// Called for every track that gives no point; gives true to be told no more in this image.
using EmptyTrackNotice = std::function<bool(const TrackHeader&)>;

// Decodes every track of a checked image into points (each track's first point starts a
// segment; GPS altitude in decimetres, no pressure altitude). Gives 0, or the error number.
int DecodeTracks(std::span<const std::uint8_t> image, TrackPoints& points,
                 const EmptyTrackNotice& emptyTrack = {});

// The bytes from..to (exclusive) of the ring in ring order (to before from wraps past kRingEnd).
std::vector<std::uint8_t> RingBytes(std::span<const std::uint8_t> image, std::uint32_t from,
                                    std::uint32_t to);

}  // namespace graviter
