#pragma once
// The device tool's KML track files: one folder per trip with the flight statistics, the
// optimised routes as placemarks and the track log placemark, whose FsInfo metadata carries the
// point times, the pressure altitudes and a SHA-1 hash that lets a reader recognise an untouched
// log. The document has no kml root element: "<?xml ...?>", "<Document>", "<open>1</open>",
// the folders, "</Document>".

#include "devtool/analysis/FlightOptimiser.h"
#include "devtool/core/GpsTime.h"
#include "devtool/core/TrackPoint.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/tracklog/SafeFileWrite.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ITransferContext;

inline constexpr const char kKmlDocumentHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Document>\r\n<open>1</open>\r\n";
inline constexpr const char kKmlDocumentFooter[] = "</Document>\r\n";

// The most tracks ReadKmlTrack takes from one file.
constexpr int kKmlTracksMax = 50;

// The flight summary of a trip.
struct KmlTripStatistics {
  int maxAltitude = 0;      // [m] highest GPS altitude
  int minAltitude = 0;      // [m] lowest GPS altitude
  double maxMeanSpeed = 0;  // [km/h] highest speed over 60 s
  double topSpeed = 0;      // [km/h] highest speed over 10 s
  double maxClimb = 0;      // [m/s] highest climb rate over 60 s, within -9999..9999
  double minClimb = 0;      // [m/s] lowest climb rate over 60 s, within -9999..9999
  double distance = 0;      // [km] the sum of all point-to-point distances (ellipsoid)
};

KmlTripStatistics ComputeKmlTripStatistics(std::span<const TrackPointRecord> points);

// Gives every point the time 5 x its index when any point has an invalid time
// (HasInvalidPointTime) and tells whether it did; such a log's times are no longer UTC.
bool ReplaceInvalidPointTimes(std::span<TrackPointRecord> points);

// What a trip folder is built from.
struct KmlTrip {
  std::span<const TrackPointRecord> points;
  KmlTripStatistics statistics;
  FlightDistanceSet routes;
  bool hash = false;      // write the track hash (logs downloaded from a unit by this program)
  bool utc = false;       // the times are UTC
  bool pressure = false;  // the points carry pressure altitudes
  int civlId = -1;        // pilot identifiers of competition logs, -1 = none
  int compId = -1;
  std::optional<CalendarTime> downloaded;  // download time (UTC), written for competition logs
  int loopGap = 800;                       // [m] loop flight gap, for the route headings
  int version = -1;  // program version (major x 100 + minor), -1 for NavdropVersionNumber()
};

// Builds a trip from points: invalid times replaced (points is changed then, and utc cleared),
// the statistics computed and the flight optimised (progress as OptimiseFlight). trip refers to
// points, which must outlive it. Gives 0, or -1 when the optimisation failed or was halted.
int PrepareKmlTrip(TrackPoints& points, const OptimiseSettings& settings,
                   ITransferContext* progress, KmlTrip& trip);

// Appends the trip's Folder to out: its metadata, a description with title (single-byte text,
// converted to UTF-8; "<" and ">" written as an ampersand with "lt" or "gt", without semicolon)
// and the flight statistics, one placemark per route of trip.routes (or a comment for an
// out-and-return or flat triangle that was not computed), and the track placemark with its
// FsInfo metadata and hash. instrument: the product description for the FsInfo attribute
// (single-byte, normalised, converted to UTF-8 and escaped; left out when empty); none gives
// "unknown". When any point time is invalid the times written are 5 x the point's index and
// are not UTC. The date, start, finish and duration lines come from the point times, the other
// statistics from trip.statistics.
// Gives 0, -1 when there is no point or memory ran out, -2 when a text could not be converted
// (out is unchanged on failure).
int BuildKmlTrip(const KmlTrip& trip, std::string_view title,
                 const std::optional<std::string>& instrument, std::string& out);

// One track placemark of a KML file as read: its FsInfo attribute text and element texts.
struct KmlTrackText {
  std::string fsInfo;       // the attribute text of FsInfo
  std::string offsets;      // SecondsFromTimeOfFirstPoint, normalised
  std::string pressure;     // PressureAltitude, normalised; empty when absent
  std::string coordinates;  // coordinates of its geometry, normalised
  bool hasFsInfo = false, hasOffsets = false, hasPressure = false, hasCoordinates = false;
};

// Finds the track placemarks of a KML text (a Placemark whose Metadata has the type "track"):
// at most one per Placemark ("Multiple tracks in one <Placemark> element") and per Folder
// ("Multiple tracks in one <Folder> element"). Reading stops after kKmlTracksMax tracks
// (*limited, when given, is set then). Gives the number found, or -1 with error: the texts of
// WalkXml (no "?xml" declaration required), the two above, "No track log found".
int FindKmlTracks(std::string_view text, std::vector<KmlTrackText>& tracks, std::string& error,
                  bool* limited = nullptr);

// Decodes one track: base time from time_of_first_point, times base + offsets, pressure
// altitudes, positions and GPS altitudes from the coordinates; only the first point gets the
// new-segment flag. The hash is recomputed from the attribute texts and the values printed as
// the writer prints them: kHashVerified when it equals the hash attribute, kHashMismatch when
// it does not, kHashNone when the file has none. utc: time_of_first_point ends in "Z".
// Gives the number of points, or -1 with error: "No track log information found", "No track log
// time offsets found", "No track log positions found", "Bad time_of_first_point",
// "Bad <SecondsFromTimeOfFirstPoint> data", "Bad <PressureAltitude> data", "Bad number of
// positions in <PressureAltitude>", "Bad <coordinates> data", "Bad number of positions in
// <coordinates>".
int DecodeKmlTrack(const KmlTrackText& track, TrackFileResult& result, std::string& error);

// Reads a KML text into result: every track is found and decoded (a text without a track of ours
// gives the timed points other programs write, ParseKmlTimedPoints); with two or more the dialog
// "Track List" (chooser; one line per track from its time_of_first_point) picks one, a quiet
// read or one without chooser takes the first. Errors show in a box captioned "Parsing track log
// file" unless quiet; "Number of tracks limited to 50" is shown as a notice (unless quiet) and
// the file is read as far as that. Gives the number of points, 0 after an error or a cancelled
// choice; result is unchanged then. *error (when given) gets the error text.
int ReadKmlTrack(std::string_view text, bool quiet, ITrackListChooser* chooser,
                 TrackFileResult& result, std::string* error = nullptr);

// The keep part of an existing KML file for appending: from the first Folder start tag to the
// end of the last Folder end tag. Gives 0, or -1 when the text does not parse or has no folder.
int KmlFoldersForAppend(std::string_view existing, std::string& folders);

// What WriteKmlTrackFile writes.
struct KmlTrackFileInput {
  std::span<const TrackPointRecord> points;
  bool hash = false;  // the log was downloaded from a unit by this program
  bool utc = false;
  bool pressure = false;
  std::optional<std::string> instrument;  // the product description
  OptimiseSettings optimise;
  ITransferContext* progress = nullptr;  // optimisation progress
  int version = -1;
};

// The file name for a KML file named on the command line: the name with ".kml" appended; -1
// after the error box "File name too long" (caption "Write GoogleEarth file") when the name has
// more than 256 characters.
int KmlFileNameFromCommandLine(const std::string& name, std::string& path);

// Writes a KML track file of one trip titled with the date of the first point. Needs more than
// 4 points. Gives 0, or -1 after the error box: "Too few track positions", "File already exists",
// "File creation error", "File write error" (caption "Write GoogleEarth file"); "Memory
// allocation error" (caption "Analysing track") when the optimisation failed; "Memory
// allocation error" or "Wide character conversion error" (caption "Making GoogleEarth track
// folder") when building failed.
int WriteKmlTrackFile(const std::string& path, FileCreation creation, const KmlTrackFileInput& in);

// The dialogs of the flight-log save.
class IKmlSaveDialogs {
 public:
  virtual ~IKmlSaveDialogs() = default;
  struct Choice {
    std::string path;
    int filter = 0;  // index of the filter chosen
  };
  // A save dialog; gives the chosen path and filter, or nothing when cancelled.
  virtual std::optional<Choice> AskSaveFile(const std::string& title,
                                            const std::vector<std::string>& filters,
                                            const std::string& folder,
                                            const std::string& proposedName) = 0;
  enum class Existing { Append, Overwrite, Cancel };
  // The dialog "File already exists": "&Append", "&Overwrite", "&Cancel".
  virtual Existing AskExisting(const std::string& path) = 0;
};

// Saves a trip for the flight-log service (the "&Save" button of "Flight statistics"): asks for
// the file ("Save track for Aviarchive", proposing "YYYY-MM-DD_hh-mm" of the first point in
// folder; ".kml" is added when the first filter was chosen and the name has no extension). An
// existing file is appended to (its folders kept, the new one last) or overwritten. Shows
// "Track saved (Signature OK)" or "Track saved (NO signature)" (caption "Save Aviarchive track")
// and sets folder to the file's folder. Gives 0 (also when cancelled), or -1 after an error box:
// "Error opening existing file", "Existing file is empty", "Error reading existing file",
// "Error(s) parsing existing file", "File write error", "Memory allocation error".
int SaveAviarchiveKml(const KmlTrip& trip, std::string_view title,
                      const std::optional<std::string>& instrument, IKmlSaveDialogs& dialogs,
                      std::string& folder);
