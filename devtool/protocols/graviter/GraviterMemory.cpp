#include "devtool/protocols/graviter/GraviterMemory.h"

#include "devtool/core/Semicircles.h"

#include <bit>
#include <cstring>

namespace graviter {

namespace {

constexpr std::uint32_t kRingSize = kRingEnd + 1 - kRingStart;
constexpr std::size_t kHeaderBytes = 13;  // next-track pointer and the 10-byte header

std::uint32_t Wrap(std::uint32_t address) {
  return address > kRingEnd ? address - kRingSize : address;
}

std::uint32_t RingDistance(std::uint32_t from, std::uint32_t to) {
  return to >= from ? to - from : to + kRingSize - from;
}

bool InRing(std::uint32_t address) {
  return address >= kRingStart && address <= kRingEnd;
}

// The last address of the image that holds memory (before "*", check byte, CR, LF), plus one.
std::size_t DataEnd(std::span<const std::uint8_t> image) {
  return image.size() >= 4 ? image.size() - 4 : 0;
}

std::uint32_t Pointer(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 16 | static_cast<std::uint32_t>(bytes[1]) << 8 |
         bytes[2];
}

// The bits of one track's records, least significant bit first; every record starts on a byte.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : fBytes(bytes) {}
  bool AtEnd() const { return fNext >= fBytes.size(); }
  void StartRecord() {
    fBuffer = 0;
    fCount = 0;
  }
  bool Read(int bits, std::uint32_t& value) {
    while (fCount < bits) {
      if (fNext >= fBytes.size()) return false;
      fBuffer |= static_cast<std::uint64_t>(fBytes[fNext++]) << fCount;
      fCount += 8;
    }
    value = static_cast<std::uint32_t>(fBuffer & ((std::uint64_t{1} << bits) - 1));
    fBuffer >>= bits;
    fCount -= bits;
    return true;
  }

 private:
  std::span<const std::uint8_t> fBytes;
  std::size_t fNext = 0;
  std::uint64_t fBuffer = 0;
  int fCount = 0;
};

// The running values of a track.
struct Running {
  std::int32_t altitude = 0;  // [m]
  std::int32_t second = 0, third = 0, fourth = 0, fifth = 0;
  std::uint32_t time = 0;              // [s] after midnight
  double latitude = 0, longitude = 0;  // [rad]
};

bool Flag(std::uint32_t flags, int bit) {
  return (flags >> bit) & 1u;
}

// An integer value: absolute when its flag is set, else a change; the sign flag negates either.
// Gives 0 or the read that was cut off.
int IntegerValue(BitReader& bits, std::uint32_t flags, int absoluteFlag, int absoluteBits,
                 int changeBits, int signFlag, int read, std::int32_t& running) {
  std::uint32_t raw = 0;
  const bool absolute = Flag(flags, absoluteFlag);
  if (!bits.Read(absolute ? absoluteBits : changeBits, raw)) return absolute ? read : read + 1;
  const std::int32_t value =
      Flag(flags, signFlag) ? -static_cast<std::int32_t>(raw) : static_cast<std::int32_t>(raw);
  running = absolute ? value : running + value;
  return -1;
}

// An angle: absolute as a 32-bit floating-point value [rad] (with its own sign), else a 7-bit
// change in units of 1e-7 rad with the sign flag.
int AngleValue(BitReader& bits, std::uint32_t flags, int absoluteFlag, int signFlag, int read,
               double& running) {
  std::uint32_t raw = 0;
  if (Flag(flags, absoluteFlag)) {
    if (!bits.Read(32, raw)) return read;
    running = static_cast<double>(std::bit_cast<float>(raw));
    return -1;
  }
  if (!bits.Read(7, raw)) return read + 1;
  running += (Flag(flags, signFlag) ? -1.0 : 1.0) * raw * 1e-7;
  return -1;
}

// Decodes one track's records; 0 or the error number.
int DecodeRecords(std::span<const std::uint8_t> data, const TrackHeader& header,
                  TrackPoints& points, int& added) {
  BitReader bits(data);
  Running r;
  int records = 0;
  added = 0;
  while (header.records >= 0 ? records < header.records : !bits.AtEnd()) {
    bits.StartRecord();
    ++records;
    std::uint32_t flags = 0, more = 0;
    if (!bits.Read(10, flags)) return kRecordCut;
    if (Flag(flags, 9)) {
      if (!bits.Read(8, more)) return kRecordCut + 1;
      flags |= more << 10;
    }
    int cut = -1;
    if ((cut = IntegerValue(bits, flags, 0, 16, 3, 4, 2, r.altitude)) >= 0 ||
        (cut = IntegerValue(bits, flags, 1, 8, 4, 5, 4, r.second)) >= 0 ||
        (cut = IntegerValue(bits, flags, 2, 8, 3, 6, 6, r.third)) >= 0 ||
        (cut = IntegerValue(bits, flags, 3, 6, 2, 7, 8, r.fourth)) >= 0)
      return kRecordCut + cut;
    std::uint32_t time = 0;
    if (Flag(flags, 8)) {
      if (!bits.Read(17, time)) return kRecordCut + 10;
      r.time = time;
    } else {
      if (!bits.Read(3, time)) return kRecordCut + 11;
      r.time += time;
    }
    if (!Flag(flags, 9)) continue;
    if ((cut = IntegerValue(bits, flags, 11, 8, 3, 14, 12, r.fifth)) >= 0 ||
        (cut = AngleValue(bits, flags, 12, 15, 14, r.latitude)) >= 0 ||
        (cut = AngleValue(bits, flags, 13, 16, 16, r.longitude)) >= 0)
      return kRecordCut + cut;
    TrackPointRecord p;
    p.time = header.date + r.time;
    p.latitude = RadiansToSemicircles(r.latitude);
    p.longitude = RadiansToSemicircles(r.longitude);
    p.gpsAltitude = r.altitude * 10;
    p.flags = added == 0 ? kPointNewSegment : 0;
    if (added > 0) {
      const TrackPointRecord& last = points.back();
      if (last.time == p.time && last.latitude == p.latitude && last.longitude == p.longitude &&
          last.flags == p.flags)
        continue;
    }
    if (AppendTrackPoint(points, p) != 0) return -1;
    ++added;
  }
  return 0;
}

}  // namespace

int CheckImage(std::span<const std::uint8_t> image) {
  if (image.size() < kMinimumImage) return kImageTooShort;
  const std::size_t n = image.size();
  if (image[kImageStart] != 'y' || image[n - 4] != '*' || image[n - 2] != '\r' ||
      image[n - 1] != '\n')
    return kBadFrame;
  std::uint8_t check = 0;
  for (std::size_t i = kImageStart + 1; i < n - 4; ++i)
    check ^= image[i];
  return check == image[n - 3] ? 0 : kBadCheckByte;
}

std::vector<std::uint8_t> RingBytes(std::span<const std::uint8_t> image, std::uint32_t from,
                                    std::uint32_t to) {
  std::vector<std::uint8_t> bytes;
  const std::size_t end = DataEnd(image);
  const std::uint32_t count = RingDistance(from, to);
  bytes.reserve(count);
  std::uint32_t address = from;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (address >= end) break;  // the image stops before the ring does
    bytes.push_back(image[address]);
    address = Wrap(address + 1);
  }
  return bytes;
}

int DecodeTracks(std::span<const std::uint8_t> image, TrackPoints& points,
                 const EmptyTrackNotice& emptyTrack) {
  points.clear();
  std::uint32_t position = Pointer(image.subspan(kImageStart + 1, 3));
  if (position == kEndOfList) return 0;
  if (!InRing(position)) return kBadFirstTrack;
  bool notify = true;
  std::uint64_t walked = 0;  // a list that runs round the ring more than once is broken
  for (;;) {
    const std::vector<std::uint8_t> pointer = RingBytes(image, position, Wrap(position + 3));
    if (pointer.size() < 3) return kHeaderCut;
    TrackHeader h;
    h.position = position;
    h.next = Pointer(pointer);
    if (h.next == kEndOfList) return 0;
    if (!InRing(h.next)) return kBadNextTrack;
    const std::uint32_t length = RingDistance(position, h.next);
    walked += length;
    if (walked > kRingSize) return kBadNextTrack;
    const std::vector<std::uint8_t> track = RingBytes(image, position, h.next);
    if (length < kHeaderBytes || track.size() < kHeaderBytes) return kHeaderCut;
    const std::uint8_t* b = track.data() + 3;
    h.day = b[0];
    h.month = b[1];
    h.year = b[2];
    h.startHour = b[3];
    h.startMinute = b[4];
    h.endHour = b[5];
    h.endMinute = b[6];
    h.type = b[7];
    if (h.day < 1 || h.day > 31) return kBadDay;
    if (h.month < 1 || h.month > 12) return kBadDay + 1;
    if (h.startHour > 23) return kBadDay + 2;
    if (h.startMinute > 59) return kBadDay + 3;
    if (h.endHour > 23) return kBadDay + 4;
    if (h.endMinute > 59) return kBadDay + 5;
    if (h.type != 2 && h.type != 3) return kBadHeaderType;
    if (h.type == 3) h.records = b[8] << 8 | b[9];
    h.date = CalendarToGpsTime(MakeCalendarTime(static_cast<std::uint16_t>(2000 + h.year),
                                                static_cast<std::uint16_t>(h.month),
                                                static_cast<std::uint16_t>(h.day), 0, 0, 0));
    int added = 0;
    const int error =
        DecodeRecords(std::span<const std::uint8_t>(track).subspan(kHeaderBytes), h, points, added);
    if (error != 0) return error;
    if (added == 0 && notify && emptyTrack && emptyTrack(h)) notify = false;
    position = h.next;
  }
}

}  // namespace graviter
