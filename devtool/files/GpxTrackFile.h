#pragma once
// GPX 1.1 track files of the device tool: the writer puts the log into one track segment; the
// reader takes every "trkseg" of gpx/trk as a track of its own and lets the user pick one.

#include "devtool/core/GpsTime.h"
#include "devtool/core/TrackPoint.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/tracklog/SafeFileWrite.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The most track segments a file may hold.
constexpr int kGpxTrackSegmentsMax = 100;

// Where the metadata's link points.
inline constexpr const char kGpxMakerLink[] = "https://navdrop.example/";
inline constexpr const char kGpxMakerLinkText[] = "Navdrop";

// The box around positions [semicircles]; all 0 for none.
struct GpxBounds {
  std::int32_t minLat = 0, maxLat = 0, minLon = 0, maxLon = 0;
};
// The bounds of a list of records with latitude and longitude [semicircles].
template <class Record>
GpxBounds GpxBoundsOf(std::span<const Record> records) {
  GpxBounds b;
  if (records.empty()) return b;
  b.minLat = b.maxLat = records.front().latitude;
  b.minLon = b.maxLon = records.front().longitude;
  for (const Record& r : records) {
    b.minLat = std::min(b.minLat, r.latitude);
    b.maxLat = std::max(b.maxLat, r.latitude);
    b.minLon = std::min(b.minLon, r.longitude);
    b.maxLon = std::max(b.maxLon, r.longitude);
  }
  return b;
}
// Appends the start of a GPX 1.1 file as the device tool writes it: the declaration, the "gpx"
// element with creator "Navdrop <version>" and the metadata (link, time now, bounds), CR LF.
void AppendGpxHeader(std::string& text, const GpxBounds& bounds, const CalendarTime& now,
                     int version);

// The text of the file, CR LF line ends, two blanks of indentation per level: the gpx element
// (GPX 1.1 namespace and schema location, creator "Navdrop %d.%02d" of version), metadata with
// the maker's link, now (UTC) and the bounds of the points, and one trk "Track 001" with one
// trkseg holding every point (lat and lon "%.6f", ele "%.1f" [m], time UTC with "Z").
// version: the program version (major x 100 + minor), -1 for NavdropVersionNumber().
std::string BuildGpxTrackText(std::span<const TrackPointRecord> points, const CalendarTime& now,
                              int version = -1);

// Every track segment of a file with at least one point, in the file's order.
struct GpxTracks {
  std::vector<TrackPoints> tracks;  // the first point of each carries the new-segment flag
  std::vector<bool> utc;            // per track: every time was UTC ("Z" or an offset)
};

// Reads the tracks of a GPX text. Only gpx/trk/trkseg/trkpt is read: each trkpt needs the lat
// and lon attributes; time (ParseIsoTime) and ele [m] are optional: a point without a time or
// with one before the GPS epoch gets the invalid time kGpsTimeNone, and its track is not UTC.
// Positions are counted from 1 through the file. Gives the number of tracks, or -1 with error:
// the texts of WalkXml (with the "?xml" declaration required), "Bad time data for position %d"
// (a time text that is no ISO time), "Bad height data for position %d",
// "Missing/bad latitude data in position %d", "Missing/bad longitude data in position %d",
// "Too many track segments", "No tracks found".
int ParseGpxTrackText(std::string_view text, GpxTracks& tracks, std::string& error);

// Writes points as the file path. Gives 0, or -1 after the error box (caption "Save GPX track
// log file": "Memory allocation error", "File write error", "File already exists", "File
// creation error").
int WriteGpxTrack(const std::string& path, FileCreation creation,
                  std::span<const TrackPointRecord> points);

// Reads a GPX text into result: with two or more tracks chooser (the dialog "Track List") picks
// one; without a chooser the first is taken. Gives the number of points; 0 after the error box
// (caption "Parsing track log file") or when the choice was cancelled (no box). result is
// unchanged unless points are given.
int ReadGpxTrack(std::string_view text, ITrackListChooser* chooser, TrackFileResult& result);
