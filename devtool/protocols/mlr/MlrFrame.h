#pragma once
// The binary frames MLR, LogIt and Tracklogger units send their track logs and waypoints in,
// and the records inside them, as pure functions over bytes.
//
// Frame: 0x8B, sequence number, "T" 1 (track log) or "W" 2 (waypoints), the kind (0 data with a
// record count and the records; "DEBUT" start; "FIN" end; "RESTART" restart), the sum of every
// byte before it (16 bits, high byte first), CR LF.

#include "devtool/core/TrackPoint.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <cstdint>
#include <span>
#include <vector>

namespace mlr {

constexpr std::uint8_t kFrameMark = 0x8B;
constexpr std::size_t kTrackRecordSize = 18;
constexpr std::size_t kWaypointRecordSize = 22;
// GpsTime = frame time - kFrameTimeOffset (frame times count from 1980-01-06 00:00:00).
constexpr std::uint32_t kFrameTimeOffset = 315100800;

enum class FrameKind { Data, Start, End, Restart };

// What a transfer accepts.
struct FrameRules {
  bool waypoints = false;  // "W" 2 frames of waypoint records, else "T" 1 of track records
  int maxCount = 27;       // records in a data frame: 27 (MLR track), 16 (LogIt), 23 (waypoints)
  bool restart = false;    // restart frames exist (LogIt/Tracklogger)
};
constexpr FrameRules kMlrTrackFrames{false, 27, false};
constexpr FrameRules kMlrWaypointFrames{true, 23, false};
constexpr FrameRules kLogItFrames{false, 16, true};

struct Frame {
  FrameKind kind = FrameKind::Data;
  std::uint8_t sequence = 0;
  int count = 0;                      // records of a data frame
  std::vector<std::uint8_t> records;  // count records, back to back
};

// Where the bytes from a frame mark stand: a whole frame of length bytes, not enough bytes yet
// (length 0, error 0), or broken with the code: 2 byte 2 wrong, 3 byte 3 wrong, 4 unknown kind,
// 5 bad start text, 6 bad end text, 7 bad restart text, 8 record count out of range, 9 checksum,
// 10 no CR, 11 no LF after it.
struct FrameScan {
  std::size_t length = 0;
  int error = 0;
};
FrameScan ScanFrame(std::span<const std::uint8_t> bytes, const FrameRules& rules, Frame& frame);

// Collects received bytes and cuts frames out of them. Bytes before a frame mark are dropped.
class FrameReader {
 public:
  explicit FrameReader(const FrameRules& rules) : fRules(rules) {}
  void Put(std::span<const std::uint8_t> bytes);
  // 1 and the next frame; 0 when none is complete yet; or the broken frame's code (ScanFrame).
  // With resync (the MLR family) a frame broken in its bytes 2 to 4 or its kind text (codes 2
  // to 7) is dropped and the reader looks for the next frame mark instead; any other code is
  // given back, and the bytes stay.
  int Next(Frame& frame, bool resync);
  // Drops everything collected (after a restart request).
  void Clear() { fBytes.clear(); }

 private:
  FrameRules fRules;
  std::vector<std::uint8_t> fBytes;
};

// One track record: its number, the point (time, position, altitude [dm]) and the flags byte.
struct TrackRecord {
  std::uint16_t number = 0;
  TrackPointRecord point;
  std::uint8_t flags = 0;
};
TrackRecord DecodeTrackRecord(std::span<const std::uint8_t, kTrackRecordSize> bytes);

// One waypoint record; the comment is empty, the time is now.
WaypointRecord DecodeWaypointRecord(std::span<const std::uint8_t, kWaypointRecordSize> bytes,
                                    GpsTime now);

}  // namespace mlr
