/*
 * Writes a flight as a KML trip folder holding statistics, seven optimised route placemarks and a
 * track placemark whose metadata can carry a SHA-1 signature, and reads such tracks back. Writing
 * runs PrepareKmlTrip (time repair, statistics, route optimisation) and then BuildKmlTrip, which
 * assembles the folder in a local string and appends it to the caller's text only on success; the
 * two save paths wrap it in the document header and footer. Reading runs FindKmlTracks, whose
 * handler gathers the raw texts of each track placemark, then DecodeKmlTrack, which parses them
 * and recomputes the hash from values reprinted the way the writer prints them. ReadKmlTrack falls
 * back to ParseKmlTimedPoints when no such track exists.
 */
#include "devtool/files/KmlTrackFile.h"

#include "devtool/analysis/Ellipsoid.h"
#include "devtool/analysis/SpeedAnalysis.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/SecurityKeys.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/StatusText.h"
#include "devtool/files/KmlTimedPoints.h"
#include "devtool/files/XmlScan.h"
#include "devtool/tracklog/ProgramVersion.h"
#include "devtool/tracklog/Sha1.h"
#include "platform/Windows1252.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <exception>
#include <filesystem>

namespace {

constexpr const char* kParseCaption = "Parsing track log file";
constexpr const char* kWriteCaption = "Write GoogleEarth file";
constexpr const char* kBuildCaption = "Making GoogleEarth track folder";
constexpr const char* kSaveCaption = "Save Aviarchive track";
// Layout only: seconds and pressure values break after every 25 values, coordinate tuples after
// every 5; the hash covers the blank-joined form and does not see these breaks.
constexpr int kOffsetsPerLine = 25;
constexpr int kTuplesPerLine = 5;

enum class Drawing { Line, OutAndReturn, Triangle };

// One entry per route placemark; kRouteKinds must keep the same order as the routes array in
// BuildKmlTrip, which pairs them by index.
struct RouteKind {
  const char* type;
  const char* name;
  const char* heading;  // "%d" takes the loop gap
  // Number of route points listed and drawn, at most 5 because AppendRoutePlacemark holds them in
  // five-entry arrays.
  int rows;
  const char* color;
  Drawing drawing;
  const char* notComputed;  // the comment written instead when the route's total is 0
};

constexpr RouteKind kRouteKinds[] = {
    {"distance_5_point", "Distance over 5 points", "Greatest distance using 5 points", 5,
     "FFFF0000", Drawing::Line, nullptr},
    {"distance_4_point", "Distance over 4 points", "Greatest distance using 4 points", 4,
     "FFFF0000", Drawing::Line, nullptr},
    {"distance_3_point", "Distance over 3 points", "Greatest distance using 3 points", 3,
     "FFFF0000", Drawing::Line, nullptr},
    {"distance_open", "Open distance", "Greatest distance between any 2 points", 2, "FF0000FF",
     Drawing::Line, nullptr},
    {"distance_out_and_return", "Out-and-return distance",
     "Out-and-return distance (max allowable gap %d)", 3, "FFFF0000", Drawing::OutAndReturn,
     "<!--Out-and-return not computed-->"},
    {"distance_flat_triangle", "Flat triangle", "Flat triangle (max allowable gap %d)", 5,
     "FFFF0000", Drawing::Triangle, "<!--Flat triangle not computed-->"},
    {"distance_fai_triangle", "FAI triangle", "FAI triangle (max allowable gap %d)", 5, "FFFF0000",
     Drawing::Triangle, nullptr},
};

std::string VersionText(int version) {
  // A negative version takes the program's own; 312 gives "3.12" and 305 gives "3.05".
  if (version < 0) version = NavdropVersionNumber();
  std::string text;
  AppendFormat(text, "%d.%02d", version / 100, version % 100);
  return text;
}

// The title inside the description's CDATA section: "<" and ">" as "&lt" and "&gt" (no
// semicolon), which also keeps "]]>" out of the section.
std::string TitleText(std::string_view title) {
  std::string out;
  // Converted to UTF-8 first, and only "<" and ">" are replaced; every other character, "&"
  // included, passes unchanged.
  for (char c : platform::Windows1252ToUtf8(title)) {
    if (c == '<')
      out += "&lt";
    else if (c == '>')
      out += "&gt";
    else
      out += c;
  }
  return out;
}

std::string Tuple(const TrackPointRecord& p) {
  // The same tuple text goes into the file and into the hash; DecodeKmlTrack reprints the altitude
  // as a whole number to check it.
  return Degrees6(p.longitude) + "," + Degrees6(p.latitude) + "," +
         std::to_string(AltitudeMetres(p.gpsAltitude));
}

std::string Km(double metres) {
  return FormatFixed(metres / 1000.0, 2);
}

void AppendRow(std::string& out, std::span<const TrackPointRecord> points, char letter, int index,
               const double* legMetres) {
  // index is 0-based; the printed position number is index + 1.
  const TrackPointRecord& p = points[static_cast<std::size_t>(index)];
  const CalendarTime t = GpsTimeToCalendar(p.time);
  AppendFormat(out, " %c %5d  %02d:%02d:%02d  ", letter, index + 1, t.hour, t.minute, t.second);
  out += PositionTableText(p.latitude, true) + "  " + PositionTableText(p.longitude, false);
  // Row A passes null and gets no distance column.
  if (legMetres) out += "  " + Km(*legMetres);
  out += "\r\n";
}

void AppendRoutePlacemark(std::string& out, const RouteKind& kind, const OptimisedRoute& route,
                          std::span<const TrackPointRecord> points, const std::string& version,
                          int loopGap) {
  // Only the out-and-return and flat triangle kinds have such a text; a zero total on any other
  // kind still writes a full placemark.
  if (kind.notComputed && route.distance == 0) {
    out += "    " + std::string(kind.notComputed) + "\r\n";
    return;
  }
  std::array<int, 5> index{};
  for (int i = 0; i < kind.rows; ++i) {
    const int at = route.index[static_cast<std::size_t>(i)];
    // Out-of-range indices fall back to point 0, so the later lookups in points never read past
    // the span.
    index[static_cast<std::size_t>(i)] =
        at >= 0 && static_cast<std::size_t>(at) < points.size() ? at : 0;
  }
  out += "    <Placemark>\r\n";
  out += "      <Metadata src=\"Navdrop\" v=\"" + version + "\" type=\"" + kind.type + "\">\r\n";
  out += "        <FsInfo track_idx=\"";
  for (int i = 0; i < kind.rows; ++i)
    AppendFormat(out, i ? " %d" : "%d", index[static_cast<std::size_t>(i)]);
  out += "\"/>\r\n      </Metadata>\r\n";
  out += "      <name>" + std::string(kind.name) + "</name>\r\n";
  out += "      <description><![CDATA[<pre>\r\n";
  // Headings without "%d" simply ignore the extra loopGap argument.
  AppendFormat(out, kind.heading, loopGap);
  out += "\r\n\r\nPos.      Time      Latitude         Longitude         Distance\r\n";
  // The distance of each row: the leg ending at its point. A triangle's corner 1 shows the leg
  // from corner 3 (closing the triangle) and its finish the gap from the start.
  std::array<double, 5> rowLegs{};
  // For triangles row B holds legs[2], C legs[0], D legs[1] and E closing; the other kinds put
  // legs[i-1] on row i, so a three-point route shows legs[0] on B and legs[1] on C.
  if (kind.drawing == Drawing::Triangle)
    rowLegs = {0, route.legs[2], route.legs[0], route.legs[1], route.closing};
  else
    for (int i = 1; i < kind.rows; ++i)
      rowLegs[static_cast<std::size_t>(i)] = route.legs[static_cast<std::size_t>(i - 1)];
  for (int i = 0; i < kind.rows; ++i)
    AppendRow(out, points, static_cast<char>('A' + i), index[static_cast<std::size_t>(i)],
              i ? &rowLegs[static_cast<std::size_t>(i)] : nullptr);
  // Open distance has a single leg, which row B already shows, so the sum line is left out.
  if (kind.rows != 2) out += std::string(50, ' ') + "Sum  " + Km(route.distance) + "\r\n";
  out += "</pre>]]></description>\r\n";

  auto line = [&](int row, int indent) {
    out += std::string(static_cast<std::size_t>(indent), ' ') +
           Tuple(points[static_cast<std::size_t>(index[static_cast<std::size_t>(row)])]) + "\r\n";
  };
  if (kind.drawing == Drawing::Triangle) {
    out += "      <MultiGeometry>\r\n";
    out += "        <LineString>\r\n          <tessellate>1</tessellate>\r\n";
    out += "          <coordinates>\r\n";
    // Corners B, C, D and back to B draw the closed triangle; the second line joins start A to
    // finish E.
    for (int row : {1, 2, 3, 1})
      line(row, 12);
    out += "          </coordinates>\r\n        </LineString>\r\n";
    out += "        <LineString>\r\n          <tessellate>1</tessellate>\r\n";
    out += "          <coordinates>\r\n";
    for (int row : {0, 4})
      line(row, 12);
    out += "          </coordinates>\r\n        </LineString>\r\n";
    out += "      </MultiGeometry>\r\n";
  } else {
    out += "      <LineString>\r\n        <tessellate>1</tessellate>\r\n";
    out += "        <coordinates>\r\n";
    if (kind.drawing == Drawing::OutAndReturn)
      for (int row : {2, 0, 1})
        line(row, 10);
    else
      for (int row = 0; row < kind.rows; ++row)
        line(row, 10);
    out += "        </coordinates>\r\n      </LineString>\r\n";
  }
  out += "      <Style>\r\n        <LineStyle>\r\n          <color>" + std::string(kind.color) +
         "</color>\r\n        </LineStyle>\r\n      </Style>\r\n";
  out += "    </Placemark>\r\n";
}

// Values joined by single blanks (the text the hash covers) and laid out with a line break
// after every perLine values (the text the file holds).
struct ValueText {
  std::string joined;
  std::string lines;
  int count = 0;
  int perLine = 0;
  explicit ValueText(int valuesPerLine) : perLine(valuesPerLine) {}
  // joined gets a blank only between values; lines gets a separator after every value, CR LF when
  // count reaches a multiple of perLine.
  void Add(const std::string& value) {
    if (count) joined += ' ';
    joined += value;
    lines += value;
    ++count;
    lines += count % perLine == 0 ? "\r\n" : " ";
  }
  std::string Finished() const {
    // With perLine 5 and seven values lines ends "v6 v7 ", whose trailing blank becomes CR LF;
    // with ten values it already ends in CR LF, and with none the empty text is returned.
    if (count % perLine == 0) return lines;
    return lines.substr(0, lines.size() - 1) + "\r\n";
  }
};

void AppendTrackPlacemark(std::string& out, const KmlTrip& trip,
                          std::span<const TrackPointRecord> points, bool utc,
                          const std::optional<std::string>& instrument,
                          const std::string& version) {
  const std::string firstTime = IsoTimeText(points.front().time, utc);
  // Written as "unknown" when no instrument is given, and left out only when a given instrument
  // normalises to empty.
  std::string instrumentText = "unknown";
  if (instrument)
    instrumentText = XmlEscaped(platform::Windows1252ToUtf8(NormaliseText(*instrument)));
  // Empty without a download time; the empty text still enters the hash, as DecodeKmlTrack's
  // value_or("") expects.
  const std::string downloaded = trip.downloaded ? IsoTimeText(*trip.downloaded, true) : "";

  ValueText offsets(kOffsetsPerLine), pressure(kOffsetsPerLine), tuples(kTuplesPerLine);
  for (const TrackPointRecord& p : points) {
    // Computed in 64 bits, so a point earlier than the first gives a negative offset instead of
    // wrapping.
    offsets.Add(std::to_string(std::int64_t{p.time} - std::int64_t{points.front().time}));
    if (trip.pressure) pressure.Add(std::to_string(p.pressureAltitude));
    tuples.Add(Tuple(p));
  }

  constexpr std::string_view kIndent = "                ";  // 16 blanks
  out += "    <Placemark>\r\n";
  out += "      <Metadata src=\"Navdrop\" v=\"" + version + "\" type=\"track\">\r\n";
  out += "        <FsInfo time_of_first_point=\"" + firstTime + "\"";
  if (trip.civlId >= 0)
    AppendFormat(out, "\r\n%scivl_pilot_id=\"%d\"", kIndent.data(), trip.civlId);
  if (trip.compId >= 0)
    AppendFormat(out, "\r\n%scomp_pilot_id=\"%d\"", kIndent.data(), trip.compId);
  if (!instrumentText.empty())
    out += "\r\n" + std::string(kIndent) + "instrument=\"" + instrumentText + "\"";
  if (trip.downloaded) out += "\r\n" + std::string(kIndent) + "downloaded=\"" + downloaded + "\"";
  // The hashed values are exactly the strings written to the attributes and the blank-joined
  // lists, in the order DecodeKmlTrack repeats; changing any formatting or this order makes every
  // saved signature fail to verify.
  if (trip.hash) {
    Sha1Context sha;
    Sha1Init(sha);
    Sha1Update(sha, KmlHashKey());
    Sha1Update(sha, firstTime);
    Sha1Update(sha, instrumentText);
    Sha1Update(sha, downloaded);
    Sha1Update(sha, offsets.joined);
    if (trip.pressure) Sha1Update(sha, pressure.joined);
    Sha1Update(sha, tuples.joined);
    out += "\r\n" + std::string(kIndent) + "hash=\"" + Sha1HexWords(Sha1Final(sha)) + "\"";
  }
  out += ">\r\n";
  out += "          <SecondsFromTimeOfFirstPoint>\r\n" + offsets.Finished() +
         "          </SecondsFromTimeOfFirstPoint>\r\n";
  if (trip.pressure)
    out += "          <PressureAltitude>\r\n" + pressure.Finished() +
           "          </PressureAltitude>\r\n";
  out += "        </FsInfo>\r\n      </Metadata>\r\n      <name>Tracklog</name>\r\n";
  // When every altitude is 0 the line is clamped to the ground instead of being drawn at sea
  // level.
  const bool absolute = std::any_of(points.begin(), points.end(),
                                    [](const TrackPointRecord& p) { return p.gpsAltitude != 0; });
  out += "      <LineString>\r\n        <altitudeMode>";
  out += absolute ? "absolute" : "clampedToGround";
  out += "</altitudeMode>\r\n        <coordinates>\r\n" + tuples.Finished() +
         "        </coordinates>\r\n      </LineString>\r\n    </Placemark>\r\n";
}

// Splits a normalised text at its blanks.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  // Every blank ends a word, so adjacent blanks would give an empty word; the texts passed in were
  // normalised by the handler. An empty text gives no words.
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    words.push_back(text.substr(0, blank));
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
  }
  return words;
}

// Collects the track placemarks.
class KmlTrackHandler final : public IXmlElementHandler {
 public:
  explicit KmlTrackHandler(std::vector<KmlTrackText>& tracks) : fTracks(tracks) {}

  bool Open(std::span<const std::string_view> path, const XmlTag& tag) override {
    const std::size_t depth = path.size();
    const std::string_view name = path.back();
    if (name == "Folder") {
      // Per-depth count of track placemarks in the Folder opened at this depth, reset at each
      // Folder start so sibling folders count separately.
      fFolderTracks[depth] = 0;
    } else if (name == "Placemark") {
      fPlacemarkDepth = depth;
      fPlacemarkTracks = 0;
      // Each placemark starts a fresh record, so data from an earlier placemark without a track
      // never carries over.
      fCurrent = KmlTrackText{};
    } else if (name == "Metadata" && fPlacemarkDepth && depth > fPlacemarkDepth &&
               FindXmlAttribute(tag.attributes, "type") == std::string_view("track")) {
      if (++fPlacemarkTracks > 1) return Fail("Multiple tracks in one <Placemark> element");
      // path[d - 1] is the element at depth d; the loop stops at the innermost enclosing Folder,
      // so only that folder's count rises.
      for (std::size_t d = depth - 1; d > 0; --d) {
        if (path[d - 1] == "Folder") {
          if (++fFolderTracks[d] > 1) return Fail("Multiple tracks in one <Folder> element");
          break;
        }
      }
      fMetadataDepth = depth;
    } else if (name == "FsInfo" && fMetadataDepth && depth == fMetadataDepth + 1) {
      // Only the first FsInfo in the track's Metadata keeps its raw attribute text.
      if (!fCurrent.hasFsInfo) fCurrent.fsInfo = std::string(tag.attributes);
      fCurrent.hasFsInfo = true;
    }
    return true;
  }

  bool Close(std::span<const std::string_view> path, std::string_view text,
             const XmlTag&) override {
    const std::size_t depth = path.size();
    const std::string_view name = path.back();
    // True only for direct children of the track's FsInfo.
    const bool inFsInfo =
        fMetadataDepth && depth == fMetadataDepth + 2 && path[depth - 2] == "FsInfo";
    if (inFsInfo && name == "SecondsFromTimeOfFirstPoint" && !fCurrent.hasOffsets) {
      fCurrent.offsets = NormaliseText(text);
      fCurrent.hasOffsets = true;
    } else if (inFsInfo && name == "PressureAltitude" && !fCurrent.hasPressure) {
      fCurrent.pressure = NormaliseText(text);
      fCurrent.hasPressure = true;
    } else if (name == "coordinates" && fPlacemarkDepth && depth > fPlacemarkDepth &&
               !fCurrent.hasCoordinates) {
      fCurrent.coordinates = NormaliseText(text);
      fCurrent.hasCoordinates = true;
    } else if (name == "Metadata" && depth == fMetadataDepth) {
      fMetadataDepth = 0;
    } else if (name == "Placemark" && depth == fPlacemarkDepth) {
      fPlacemarkDepth = 0;
      // Placemarks without track metadata are dropped; a second track has already stopped the walk
      // with an error.
      if (fPlacemarkTracks == 1) {
        // Reaching the limit stops the walk without an error text; FindKmlTracks then keeps the
        // tracks found so far.
        if (static_cast<int>(fTracks.size()) == kKmlTracksMax) {
          fLimited = true;
          return false;
        }
        fTracks.push_back(std::move(fCurrent));
      }
      fCurrent = KmlTrackText{};
    }
    return true;
  }

  const std::string& Error() const { return fError; }
  bool Limited() const { return fLimited; }

 private:
  bool Fail(const char* error) {
    fError = error;
    return false;
  }

  std::vector<KmlTrackText>& fTracks;
  std::array<int, kXmlNestingMax + 1> fFolderTracks{};
  std::size_t fPlacemarkDepth = 0, fMetadataDepth = 0;
  int fPlacemarkTracks = 0;
  KmlTrackText fCurrent;
  std::string fError;
  bool fLimited = false;
};

// Finds the first Folder start and the last Folder end.
class FolderSpanHandler final : public IXmlElementHandler {
 public:
  bool Open(std::span<const std::string_view> path, const XmlTag& tag) override {
    // tag.begin and tag.end are offsets into the walked text; begin keeps the first Folder start
    // and end the last Folder end, so the span covers every folder and whatever lies between them.
    if (path.back() == "Folder" && begin == std::string_view::npos) begin = tag.begin;
    return true;
  }
  bool Close(std::span<const std::string_view> path, std::string_view, const XmlTag& tag) override {
    if (path.back() == "Folder") end = tag.end;
    return true;
  }
  std::size_t begin = std::string_view::npos, end = 0;
};

}  // namespace

KmlTripStatistics ComputeKmlTripStatistics(std::span<const TrackPointRecord> points) {
  // With no points the default statistics are returned; otherwise the first point seeds every
  // extreme and later points widen them.
  KmlTripStatistics s;
  const int count = static_cast<int>(points.size());
  for (int i = 0; i < count; ++i) {
    const TrackPointRecord& p = points[static_cast<std::size_t>(i)];
    const int altitude = AltitudeMetres(p.gpsAltitude);
    double mean = 0, climb = 0, top = 0;
    WindowSpeedAndClimb60(points, i, mean, climb);
    WindowSpeed(points, i, top, 10);
    // Climb rates are clamped to plus or minus 9999 before they enter the extremes.
    climb = std::clamp(climb, -9999.0, 9999.0);
    if (i == 0) {
      s.maxAltitude = s.minAltitude = altitude;
      s.maxMeanSpeed = mean;
      s.topSpeed = top;
      s.maxClimb = s.minClimb = climb;
      continue;
    }
    s.maxAltitude = std::max(s.maxAltitude, altitude);
    s.minAltitude = std::min(s.minAltitude, altitude);
    s.maxMeanSpeed = std::max(s.maxMeanSpeed, mean);
    s.topSpeed = std::max(s.topSpeed, top);
    s.maxClimb = std::max(s.maxClimb, climb);
    s.minClimb = std::min(s.minClimb, climb);
    // Sum of ellipsoid distances between neighbouring points, in kilometres.
    s.distance += EllipsoidDistance(points[static_cast<std::size_t>(i - 1)], p) / 1000.0;
  }
  return s;
}

bool ReplaceInvalidPointTimes(std::span<TrackPointRecord> points) {
  if (!HasInvalidPointTime(points)) return false;
  for (std::size_t i = 0; i < points.size(); ++i)
    points[i].time = static_cast<GpsTime>(5 * i);
  return true;
}

int PrepareKmlTrip(TrackPoints& points, const OptimiseSettings& settings,
                   ITransferContext* progress, KmlTrip& trip) {
  // Repairs the caller's points in place, so the optimisation and the copy in trip see the same
  // times; the result is then no longer marked UTC.
  if (ReplaceInvalidPointTimes(points)) trip.utc = false;
  trip.points = points;
  trip.statistics = ComputeKmlTripStatistics(points);
  trip.loopGap = settings.gapDistance;
  // Statistics are filled even when optimisation fails; only the -1 result tells the caller.
  return OptimiseFlight(points, settings, progress, trip.routes) < 0 ? -1 : 0;
}

int BuildKmlTrip(const KmlTrip& trip, std::string_view title,
                 const std::optional<std::string>& instrument, std::string& out) {
  // All text is built in a local string appended only at the end, so out stays unchanged on this
  // early return and after an exception.
  if (trip.points.empty()) return -1;
  try {
    std::span<const TrackPointRecord> points = trip.points;
    bool utc = trip.utc;
    TrackPoints fixed;
    // A trip may still hold invalid times; a repaired copy is used for the text while trip.points
    // stays as it is.
    if (HasInvalidPointTime(points)) {
      fixed.assign(points.begin(), points.end());
      ReplaceInvalidPointTimes(fixed);
      points = fixed;
      utc = false;
    }
    const std::string version = VersionText(trip.version);
    const KmlTripStatistics& s = trip.statistics;
    const CalendarTime first = GpsTimeToCalendar(points.front().time);
    const CalendarTime last = GpsTimeToCalendar(points.back().time);
    const std::int64_t duration =
        std::max<std::int64_t>(0, std::int64_t{points.back().time} - points.front().time);

    std::string text;
    text.reserve(10000 + points.size() * 40);
    text += "  <Folder>\r\n";
    text += "    <Metadata src=\"Navdrop\" v=\"" + version + "\" type=\"trip\"/>\r\n";
    text += "    <open>1</open>\r\n    <name>Trip</name>\r\n";
    text += "    <description><![CDATA[" + TitleText(title) + "\r\n<pre>\r\n";
    text += "Flight statistics\r\n";
    AppendFormat(text, "Date                 %4d-%02d-%02d\r\n", first.year, first.month,
                 first.day);
    AppendFormat(text, "Start/finish         %02d:%02d:%02d - %02d:%02d:%02d\r\n", first.hour,
                 first.minute, first.second, last.hour, last.minute, last.second);
    AppendFormat(text, "Duration             %d : %02d : %02d\r\n",
                 static_cast<int>(duration / 3600), static_cast<int>(duration / 60 % 60),
                 static_cast<int>(duration % 60));
    AppendFormat(text, "Max./min. height     %d / %d m\r\n", s.maxAltitude, s.minAltitude);
    AppendFormat(text, "Max. mean/top speed  %d km/h / %d km/h\r\n",
                 static_cast<int>(std::lround(s.maxMeanSpeed)),
                 static_cast<int>(std::lround(s.topSpeed)));
    text += "Max/min climb rate   " + FormatFixed(s.maxClimb, 2) + " / " +
            FormatFixed(s.minClimb, 2) + " m/s over 60s\r\n";
    text += "Total distance       " + FormatFixed(s.distance, 2) + " km\r\n";
    text += "</pre>]]>\r\n    </description>\r\n";

    // Parallel to kRouteKinds by index.
    const OptimisedRoute* routes[] = {&trip.routes.distance5,    &trip.routes.distance4,
                                      &trip.routes.distance3,    &trip.routes.distance2,
                                      &trip.routes.outAndReturn, &trip.routes.freeTriangle,
                                      &trip.routes.faiTriangle};
    for (std::size_t i = 0; i < std::size(kRouteKinds); ++i)
      AppendRoutePlacemark(text, kRouteKinds[i], *routes[i], points, version, trip.loopGap);
    AppendTrackPlacemark(text, trip, points, utc, instrument, version);
    text += "  </Folder>\r\n";
    out += text;
  } catch (const std::exception&) {
    return -1;
  }
  return 0;
}

int FindKmlTracks(std::string_view text, std::vector<KmlTrackText>& tracks, std::string& error,
                  bool* limited) {
  std::vector<KmlTrackText> found;
  KmlTrackHandler handler(found);
  try {
    const int walked = WalkXml(text, false, handler, error);
    if (walked < 0) return -1;
    // A positive result with no track limit means the handler refused the document, and its error
    // text is reported; when limited, the stop came from the limit and the tracks found so far
    // stand.
    if (walked > 0 && !handler.Limited()) {
      error = handler.Error();
      return -1;
    }
  } catch (const std::exception&) {
    error = "Memory allocation error";
    return -1;
  }
  if (found.empty()) {
    // ReadKmlTrack compares with this exact text to choose the fallback reader, so the two must
    // stay identical.
    error = "No track log found";
    return -1;
  }
  if (limited) *limited = handler.Limited();
  // tracks is replaced only on success.
  tracks = std::move(found);
  return static_cast<int>(tracks.size());
}

int DecodeKmlTrack(const KmlTrackText& track, TrackFileResult& result, std::string& error) {
  auto fail = [&error](const char* text) {
    error = text;
    return -1;
  };
  if (!track.hasFsInfo) return fail("No track log information found");
  // Words on a non-empty text yields at least one value, so points.front() below always exists.
  if (!track.hasOffsets || track.offsets.empty()) return fail("No track log time offsets found");
  if (!track.hasCoordinates || track.coordinates.empty())
    return fail("No track log positions found");
  const std::optional<std::string_view> firstText =
      FindXmlAttribute(track.fsInfo, "time_of_first_point");
  GpsTime base = 0;
  bool utc = false;
  if (!firstText || !ParseIsoTime(*firstText, base, utc)) return fail("Bad time_of_first_point");

  try {
    const std::vector<std::string_view> offsets = Words(track.offsets);
    TrackPoints points(offsets.size());
    std::string reprinted;  // the values as the writer prints them, for the hash
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      std::int64_t offset;
      // base + offset must fit the unsigned 32-bit range of a point time: base 1000 with offset
      // -1001 is rejected.
      if (!ParseInteger(offsets[i], offset) || base + offset < 0 ||
          base + offset > std::int64_t{0xFFFFFFFF})
        return fail("Bad <SecondsFromTimeOfFirstPoint> data");
      points[i].time = static_cast<GpsTime>(base + offset);
      if (i) reprinted += ' ';
      // std::to_string reprints the parsed value, so "+5" or "007" hash as "5" and "7", the way
      // the writer prints them.
      reprinted += std::to_string(offset);
    }
    std::string pressureText;
    if (track.hasPressure) {
      const std::vector<std::string_view> values = Words(track.pressure);
      for (std::size_t i = 0; i < values.size(); ++i) {
        std::int64_t value;
        if (!ParseInteger(values[i], value) || value < INT32_MIN || value > INT32_MAX)
          return fail("Bad <PressureAltitude> data");
        // The bound check keeps extra values from writing past points; the count check below then
        // rejects them.
        if (i < points.size()) points[i].pressureAltitude = static_cast<std::int32_t>(value);
        if (i) pressureText += ' ';
        pressureText += std::to_string(value);
      }
      if (values.size() != points.size())
        return fail("Bad number of positions in <PressureAltitude>");
    }
    const std::vector<std::string_view> tuples = Words(track.coordinates);
    std::string tupleText;
    bool reprintable = true;  // every altitude is a whole number, as the writer writes it
    for (std::size_t i = 0; i < tuples.size(); ++i) {
      std::string_view tuple = tuples[i];
      std::array<double, 3> v{};
      int parts = 0;
      while (parts < 3) {
        const std::size_t comma = tuple.find(',');
        if (!ParseDecimal(tuple.substr(0, comma), v[static_cast<std::size_t>(parts)]))
          return fail("Bad <coordinates> data");
        ++parts;
        if (comma == std::string_view::npos) break;
        tuple.remove_prefix(comma + 1);
        if (parts == 3) return fail("Bad <coordinates> data");
      }
      const double longitude = v[0], latitude = v[1], metres = v[2];
      // Unlike the timed-point reader, latitude -90 and 90 themselves are accepted here.
      if (parts < 2 || latitude < -90 || latitude > 90 || longitude < -180 || longitude > 180 ||
          std::fabs(metres) > 2e8)
        return fail("Bad <coordinates> data");
      if (i < points.size()) {
        TrackPointRecord& p = points[i];
        p.longitude = DegreesToSemicircles(longitude);
        p.latitude = DegreesToSemicircles(latitude);
        p.gpsAltitude = static_cast<std::int32_t>(std::lround(metres * 10));
      }
      if (i) tupleText += ' ';
      tupleText += FormatFixed(longitude, 6) + "," + FormatFixed(latitude, 6) + ",";
      // The writer prints whole metres, so one altitude such as 12.5 makes a present signature
      // count as a mismatch.
      if (metres != std::floor(metres)) reprintable = false;
      // Truncated toward zero, as the writer's whole-metre text is compared with it.
      tupleText += std::to_string(static_cast<std::int64_t>(metres));
    }
    if (tuples.size() != points.size()) return fail("Bad number of positions in <coordinates>");
    // The whole track is one segment.
    points.front().flags = kPointNewSegment;

    int hashState = kHashNone;
    // Without a hash attribute the track counts as unsigned and hashState stays kHashNone.
    if (const auto hash = FindXmlAttribute(track.fsInfo, "hash")) {
      Sha1Context sha;
      Sha1Init(sha);
      Sha1Update(sha, KmlHashKey());
      Sha1Update(sha, *firstText);
      // These attribute values are hashed exactly as stored, matching the writer, which hashed the
      // escaped instrument text it wrote; an absent attribute hashes as empty.
      Sha1Update(sha, FindXmlAttribute(track.fsInfo, "instrument").value_or(""));
      Sha1Update(sha, FindXmlAttribute(track.fsInfo, "downloaded").value_or(""));
      Sha1Update(sha, reprinted);
      if (track.hasPressure) Sha1Update(sha, pressureText);
      Sha1Update(sha, tupleText);
      hashState =
          reprintable && Sha1HexWords(Sha1Final(sha)) == *hash ? kHashVerified : kHashMismatch;
    }
    result.points = std::move(points);
    result.utc = utc;
    result.hashState = hashState;
  } catch (const std::exception&) {
    return fail("Memory allocation error");
  }
  return static_cast<int>(result.points.size());
}

int ReadKmlTrack(std::string_view text, bool quiet, ITrackListChooser* chooser,
                 TrackFileResult& result, std::string* errorOut) {
  std::string error;
  // Every failure returns 0, not -1; the text goes to errorOut when given and to an error box
  // unless quiet.
  auto fail = [&]() {
    if (errorOut) *errorOut = error;
    if (!quiet) ShowErrorBox(kParseCaption, error);
    return 0;
  };
  std::vector<KmlTrackText> tracks;
  bool limited = false;
  if (FindKmlTracks(WithoutEndOfFileMark(text), tracks, error, &limited) < 0) {
    // Not a track of ours: the timed points that other programs write (gx:Track, point
    // placemarks) make one track.
    if (error != "No track log found") return fail();
    TrackFileResult timed;
    const int count = ParseKmlTimedPoints(WithoutEndOfFileMark(text), timed, error);
    if (count < 0) return fail();
    if (count == 0) {
      error = "No track log found";
      return fail();
    }
    result = std::move(timed);
    return count;
  }
  std::vector<TrackFileResult> decoded(tracks.size());
  for (std::size_t i = 0; i < tracks.size(); ++i)
    if (DecodeKmlTrack(tracks[i], decoded[i], error) < 0) return fail();
  if (limited && !quiet)
    ShowNoticeBox(kParseCaption, FormatPercent("Number of tracks limited to %", kKmlTracksMax));
  std::size_t chosen = 0;
  // The chooser is asked only for several tracks, a non-quiet read and a given chooser; otherwise
  // the first track is used.
  if (decoded.size() > 1 && !quiet && chooser) {
    std::vector<std::string> lines;
    for (const TrackFileResult& track : decoded)
      lines.push_back(TrackListLine(track.points.front().time));
    const std::optional<int> choice = chooser->ChooseTrack(lines);
    // A cancelled or out-of-range choice returns 0 with no message.
    if (!choice || *choice < 0 || *choice >= static_cast<int>(lines.size())) return 0;
    chosen = static_cast<std::size_t>(*choice);
  }
  result = std::move(decoded[chosen]);
  return static_cast<int>(result.points.size());
}

int KmlFoldersForAppend(std::string_view existing, std::string& folders) {
  FolderSpanHandler handler;
  std::string error;
  // Fails on any parse error and on a file without a Folder.
  if (WalkXml(existing, false, handler, error) != 0 || handler.begin == std::string_view::npos)
    return -1;
  folders.assign(existing.substr(handler.begin, handler.end - handler.begin));
  return 0;
}

int KmlFileNameFromCommandLine(const std::string& name, std::string& path) {
  if (name.size() > 256) {
    ShowErrorBox(kWriteCaption, "File name too long");
    return -1;
  }
  // ".kml" is always appended, even to a name already ending in it.
  path = name + ".kml";
  return 0;
}

int WriteKmlTrackFile(const std::string& path, FileCreation creation, const KmlTrackFileInput& in) {
  // At least 5 points are needed.
  if (in.points.size() <= 4) {
    ShowErrorBox(kWriteCaption, "Too few track positions");
    return -1;
  }
  std::string text;
  try {
    // Works on a copy, so the caller's points keep their times when PrepareKmlTrip repairs them.
    TrackPoints copy(in.points.begin(), in.points.end());
    KmlTrip trip;
    trip.hash = in.hash;
    trip.utc = in.utc;
    trip.pressure = in.pressure;
    trip.version = in.version;
    if (PrepareKmlTrip(copy, in.optimise, in.progress, trip) < 0) {
      ShowErrorBox("Analysing track", "Memory allocation error");
      return -1;
    }
    // Taken after any repair, so the title uses the repaired first time.
    const CalendarTime first = GpsTimeToCalendar(copy.front().time);
    std::string title;
    AppendFormat(title, "%d-%02d-%02d", first.year, first.month, first.day);
    text = kKmlDocumentHeader;
    const int built = BuildKmlTrip(trip, title, in.instrument, text);
    if (built < 0) {
      ShowErrorBox(kBuildCaption,
                   built == -2 ? "Wide character conversion error" : "Memory allocation error");
      return -1;
    }
    text += kKmlDocumentFooter;
  } catch (const std::exception&) {
    ShowErrorBox(kBuildCaption, "Memory allocation error");
    return -1;
  }
  return WriteFileOrReport(path, text, creation, kWriteCaption);
}

int SaveAviarchiveKml(const KmlTrip& trip, std::string_view title,
                      const std::optional<std::string>& instrument, IKmlSaveDialogs& dialogs,
                      std::string& folder) {
  std::string tripText;
  // The trip text is built before the dialog, so a build failure is reported without asking for a
  // file.
  const int built = trip.points.empty() ? -1 : BuildKmlTrip(trip, title, instrument, tripText);
  if (built < 0) {
    ShowErrorBox(kBuildCaption,
                 built == -2 ? "Wide character conversion error" : "Memory allocation error");
    return -1;
  }
  const CalendarTime first =
      GpsTimeToCalendar(HasInvalidPointTime(trip.points) ? GpsTime{0} : trip.points.front().time);
  std::string proposed;
  AppendFormat(proposed, "%d-%02d-%02d_%02d-%02d", first.year, first.month, first.day, first.hour,
               first.minute);
  const std::optional<IKmlSaveDialogs::Choice> choice =
      dialogs.AskSaveFile("Save track for Aviarchive",
                          {"Aviarchive files (*.kml)", "All Files (*.*)"}, folder, proposed);
  if (!choice || choice->path.empty()) return 0;
  std::string path = choice->path;
  // The extension is added only while the first filter is selected.
  if (choice->filter == 0 && std::filesystem::path(path).extension().empty()) path += ".kml";

  std::string text;
  try {
    text = kKmlDocumentHeader;
    if (QFileInfo::exists(QString::fromStdString(path))) {
      // Besides Cancel and Append, any other answer replaces the file with the new trip alone.
      const IKmlSaveDialogs::Existing existing = dialogs.AskExisting(path);
      if (existing == IKmlSaveDialogs::Existing::Cancel) return 0;
      if (existing == IKmlSaveDialogs::Existing::Append) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly)) {
          ShowErrorBox(kSaveCaption, "Error opening existing file");
          return -1;
        }
        const qint64 size = file.size();
        if (size == 0) {
          ShowErrorBox(kSaveCaption, "Existing file is empty");
          return -1;
        }
        const QByteArray bytes = file.readAll();
        // A short read or a device error rejects the append rather than writing a partial copy.
        if (bytes.size() != size || file.error() != QFileDevice::NoError) {
          ShowErrorBox(kSaveCaption, "Error reading existing file");
          return -1;
        }
        std::string folders;
        if (KmlFoldersForAppend(std::string_view(bytes.constData(), bytes.size()), folders) < 0) {
          ShowErrorBox(kSaveCaption, "Error(s) parsing existing file");
          return -1;
        }
        // The old folders keep their own line breaks; only their first line gets the two-blank
        // indent, and the new trip follows them.
        text += "  " + folders + "\r\n";
      }
    }
    text += tripText;
    text += kKmlDocumentFooter;
  } catch (const std::exception&) {
    ShowErrorBox(kSaveCaption, "Memory allocation error");
    return -1;
  }
  if (WriteFileOrReport(path, text, FileCreation::Replace, kSaveCaption) < 0) return -1;
  folder = std::filesystem::path(path).parent_path().string();
  // The message follows trip.hash, that is whether a signature was written, not any check of the
  // saved file.
  ShowInformationBox(kSaveCaption,
                     trip.hash ? "Track saved (Signature OK)" : "Track saved (NO signature)");
  return 0;
}
