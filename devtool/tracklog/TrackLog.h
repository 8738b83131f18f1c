#pragma once
// The one track log of the device tool: the log last downloaded from a unit or read from a file,
// with what is known about where it came from.

#include "devtool/core/GpsTime.h"
#include "devtool/core/TrackPoint.h"

#include <cstdint>
#include <string>

// Where a log came from, filled by the track-log readers and protocols. It travels with the
// points whenever a log is handed on.
struct TrackLogDescription {
  bool utc = false;                // times are UTC
  int origin = 0;                  // kOriginFile, kOriginDownload or kOriginVerifiedIgc
  bool pressureAltitude = false;   // the points carry a pressure altitude
  int familyCode = 0;              // the unit family that produced it (0 = none)
  std::string makerName;           // up to kMakerNameMax characters, e.g. "Garmin"
  std::string productDescription;  // up to kProductDescriptionMax
  std::string displayName;         // up to kDisplayNameMax, e.g. "Garmin USB: 3421"
};

constexpr int kOriginFile = 0;
constexpr int kOriginDownload = 1;
constexpr int kOriginVerifiedIgc = 3;

constexpr std::size_t kMakerNameMax = 16;
constexpr std::size_t kProductDescriptionMax = 80;
constexpr std::size_t kDisplayNameMax = 50;
constexpr std::size_t kPilotNameMax = 260;

struct TrackLog {
  TrackPoints points;  // empty = no log
  TrackLogDescription description;
  int protocolType = -1;  // the protocol type used for the download, -1 for a file

  CalendarTime downloadTime;  // UTC, when the log was downloaded or read

  // The signed IGC file some instruments deliver beside the points, kept unchanged; empty for
  // the other families.
  std::string signedIgc;
  GpsTime signedIgcDate = 0;
  std::string signedIgcSerial;  // the three-character logger serial of its A record

  std::u16string pilotName;  // wide text, up to kPilotNameMax characters
  int competitionId = -1;    // -1 = none
  int civlId = -1;           // -1 = none

  bool saved = true;  // false after a download until the log is written somewhere
};

// The current track log of the program; touched only by the main window's thread.
TrackLog& CurrentTrackLog();

// Replaces the current log as a whole (the previous points and buffers are freed).
void ReplaceCurrentTrackLog(TrackLog&& log);

// The settings of the track log (stored with the program's settings).
struct TrackLogSettings {
  std::uint32_t trackGapTime = 1200;  // [s] a longer pause starts a new flight
  bool downloadFilter = false;        // "Use filter(s) during download"
  bool timestampFilter = false;
  int varioFilter = 0;      // [m/s] climb-rate limit, 0 = off
  bool speedFilter = true;  // the speed analysis filter
};
