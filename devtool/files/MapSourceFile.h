#pragma once
// MapSource files: "MsRcd" and NUL, then records of a 32-bit little-endian length L, a type byte
// and L data bytes: "D" the format version, "A" the application, "T" a track, "W" a waypoint,
// "V" the end. Positions are semicircles, times seconds since 1970-01-01 UTC, numbers
// little-endian.

#include "devtool/core/TrackPoint.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/tracklog/SafeFileWrite.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <span>
#include <string>
#include <string_view>

// The bytes of a track file: the 45-byte start ("MsRcd", NUL, version "i", the application
// record), one "T" record named "Navdrop track log source   " with 31 bytes per point
// (latitude, longitude, 1, altitude [m] as a double, 1, time, nine zero bytes), and the end
// record: 94 + 31 x N bytes.
std::string BuildMapSourceTrack(std::span<const TrackPointRecord> points);
// The bytes of a waypoint file: the start, one "W" record per waypoint (identifier, nine zero
// bytes, three FFFFFFFF words, two zero bytes, FFFFFFFF, latitude, longitude, 1 and the
// altitude [m] as a double, comment, seventeen zero bytes, 18, twenty zero bytes; texts end at
// NUL), the end record.
std::string BuildMapSourceWaypoints(std::span<const WaypointRecord> waypoints);

// Reads the points of every "T" record of a file, in file order; the first point of each track
// starts a segment. Altitudes beyond +-1000 km read as 0. Gives the number of points, or -1 with
// error: "Not a MapSource file", "Unsupported MapSource version" (a "D" record with "d" to "i"
// must come first), "File format error at %08xh" (the offset of the record that does not fit,
// or of the end of the file when the end record is missing or does not end it; also for a
// latitude beyond +-90 degrees).
int ParseMapSourceTrack(std::string_view data, TrackPoints& points, std::string& error);

// Reads the "W" records: identifier (the first six characters of the name), after the name four
// bytes and a second text, then 17 (version "d"), 22 ("i") or 18 bytes ("e" to "h"), latitude,
// longitude, the altitude flag and double [m] (0 unless the flag is 1 or when out of range), the
// comment (the first 40 characters). Time = context's now, airport flag 0. Gives the number of
// waypoints, or -1 with the errors of ParseMapSourceTrack.
int ParseMapSourceWaypoints(std::string_view data, const WaypointReadContext& context,
                            Waypoints& waypoints, std::string& error);

// The table's functions: the file path written (caption of errors "Save MapSource file"; 0 or
// -1 after the error box); the readers show their error box (caption "Decoding MapSource file")
// and give 0 (track) or -1 (waypoints) then.
int WriteMapSourceTrack(const std::string& path, FileCreation creation,
                        std::span<const TrackPointRecord> points);
int WriteMapSourceWaypoints(const std::string& path, FileCreation creation,
                            std::span<const WaypointRecord> waypoints);
int ReadMapSourceTrack(std::string_view data, TrackFileResult& result);
