/*
 * Turns a track log into GPX text, and GPX text back into tracks. Writing builds the whole text in
 * memory, a header from AppendGpxHeader then one trk with one trkseg, before WriteFileOrReport is
 * called. Reading walks the XML with GpxTrackHandler, whose Open and Close receive the path of
 * element names from the root. The handler gathers trkpt children per point and adds each point to
 * the current segment; each non-empty segment moves into GpxTracks when it closes. ReadGpxTrack
 * then picks one track and reports errors in a box.
 */
#include "devtool/files/GpxTrackFile.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/StatusText.h"
#include "devtool/files/XmlScan.h"
#include "devtool/tracklog/ProgramVersion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

namespace {

constexpr std::array<std::string_view, 4> kPointPath = {"gpx", "trk", "trkseg", "trkpt"};

// True when path is exactly the first depth names of gpx/trk/trkseg/trkpt: depth 3 is a segment,
// depth 4 a point.
bool PathIs(std::span<const std::string_view> path, std::size_t depth) {
  return path.size() == depth && std::equal(path.begin(), path.end(), kPointPath.begin());
}

// Collects the points of gpx/trk/trkseg/trkpt.
class GpxTrackHandler final : public IXmlElementHandler {
 public:
  explicit GpxTrackHandler(GpxTracks& tracks) : fTracks(tracks) {}

  // fPosition counts points through the whole file, not per segment, for the error texts. The
  // child values are reset so a point without time or ele does not take its predecessor's.
  bool Open(std::span<const std::string_view> path, const XmlTag& tag) override {
    if (PathIs(path, 3)) {
      fSegment.clear();
      fSegmentUtc = true;
    } else if (PathIs(path, 4)) {
      ++fPosition;
      fAttributes = tag.attributes;
      fTime = fElevation = false;
      fTimeText = fElevationText = {};
    }
    return true;
  }

  bool Close(std::span<const std::string_view> path, std::string_view text,
             const XmlTag&) override {
    // Only the time and ele children of a point are kept; a repeated child overrides the earlier
    // one, and other children are ignored.
    if (path.size() == 5 && std::equal(kPointPath.begin(), kPointPath.end(), path.begin())) {
      if (path[4] == "time") {
        fTime = true;
        fTimeText = text;
      } else if (path[4] == "ele") {
        fElevation = true;
        fElevationText = text;
      }
    } else if (PathIs(path, 4)) {
      return ClosePoint();
    } else if (PathIs(path, 3) && !fSegment.empty()) {
      // Segments without points are dropped before the limit is checked; with 100 segments already
      // stored, the next non-empty one fails the file.
      if (static_cast<int>(fTracks.tracks.size()) == kGpxTrackSegmentsMax)
        return Fail("Too many track segments");
      // The first point of each stored segment carries the new-segment flag; fSegment is reset
      // after the move so the next segment starts empty.
      fSegment.front().flags |= kPointNewSegment;
      fTracks.tracks.push_back(std::move(fSegment));
      fTracks.utc.push_back(fSegmentUtc);
      fSegment = {};
    }
    return true;
  }

  const std::string& Error() const { return fError; }

 private:
  bool Fail(const std::string& error) {
    fError = error;
    return false;
  }
  bool FailAt(const char* pattern) { return Fail(FormatPercent(pattern, fPosition)); }

  bool ClosePoint() {
    TrackPointRecord point;
    // A point without a time, or with one before the GPS epoch (a unit that never had a fix
    // writes 1970), is kept with its time marked invalid (kGpsTimeNone); the log's times are then
    // not UTC. Only a time that is no time at all fails the file.
    bool utc = false, outOfRange = false;
    if (!fTime || fTimeText.empty()) {
      point.time = kGpsTimeNone;
    } else if (!ParseIsoTime(fTimeText, point.time, utc, &outOfRange)) {
      if (!outOfRange) return FailAt("Bad time data for position %");
      point.time = kGpsTimeNone;
    }
    if (fElevation) {
      double metres;
      // The altitude is kept in tenths of a metre, so 123.45 m becomes lround(1234.5) = 1235; the
      // 2e8 m limit keeps metres × 10 within std::int32_t.
      if (!ParseDecimal(fElevationText, metres) || std::fabs(metres) > 2e8)
        return FailAt("Bad height data for position %");
      point.gpsAltitude = static_cast<std::int32_t>(std::lround(metres * 10));
    }
    double latitude, longitude;
    const auto lat = FindXmlAttribute(fAttributes, "lat");
    if (!lat || !ParseDecimal(*lat, latitude) || latitude < -90 || latitude > 90)
      return FailAt("Missing/bad latitude data in position %");
    const auto lon = FindXmlAttribute(fAttributes, "lon");
    if (!lon || !ParseDecimal(*lon, longitude) || longitude < -180 || longitude > 180)
      return FailAt("Missing/bad longitude data in position %");
    point.latitude = DegreesToSemicircles(latitude);
    point.longitude = DegreesToSemicircles(longitude);
    // A segment stays UTC only while every point's time parsed as UTC; a point without a time
    // leaves utc false and clears it.
    fSegmentUtc = fSegmentUtc && utc;
    fSegment.push_back(point);
    return true;
  }

  GpxTracks& fTracks;
  TrackPoints fSegment;
  bool fSegmentUtc = true;
  int fPosition = 0;
  std::string_view fAttributes, fTimeText, fElevationText;
  bool fTime = false, fElevation = false;
  std::string fError;
};

}  // namespace

// The version splits as version / 100 and version % 100, so 305 gives "3.05" in the creator
// attribute.
void AppendGpxHeader(std::string& text, const GpxBounds& b, const CalendarTime& now, int version) {
  text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  AppendFormat(text,
               "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\""
               " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
               " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1"
               " http://www.topografix.com/GPX/1/1/gpx.xsd\""
               " creator=\"Navdrop %d.%02d\" version=\"1.1\">\r\n",
               version / 100, version % 100);
  text += "  <metadata>\r\n";
  AppendFormat(text, "    <link href=\"%s\">\r\n      <text>%s</text>\r\n    </link>\r\n",
               kGpxMakerLink, kGpxMakerLinkText);
  text += "    <time>" + IsoTimeText(now, true) + "</time>\r\n";
  text += "    <bounds minlat=\"" + Degrees6(b.minLat) + "\" minlon=\"" + Degrees6(b.minLon) +
          "\" maxlat=\"" + Degrees6(b.maxLat) + "\" maxlon=\"" + Degrees6(b.maxLon) + "\"/>\r\n";
  text += "  </metadata>\r\n";
}

std::string BuildGpxTrackText(std::span<const TrackPointRecord> points, const CalendarTime& now,
                              int version) {
  // A negative version takes the program's own number. Every point goes into one trkseg whatever
  // segment flags it carries, and ele turns tenths of a metre back into metres: 1235 becomes
  // "123.5".
  if (version < 0) version = NavdropVersionNumber();
  std::string text;
  text.reserve(10000 + points.size() * 120);
  AppendGpxHeader(text, GpxBoundsOf(points), now, version);
  text += "  <trk>\r\n    <name>Track 001</name>\r\n    <trkseg>\r\n";
  for (const TrackPointRecord& p : points) {
    text += "      <trkpt lat=\"" + Degrees6(p.latitude) + "\" lon=\"" + Degrees6(p.longitude) +
            "\">\r\n";
    text += "        <ele>" + FormatFixed(p.gpsAltitude / 10.0, 1) + "</ele>\r\n";
    text += "        <time>" + IsoTimeText(p.time, true) + "</time>\r\n";
    text += "      </trkpt>\r\n";
  }
  text += "    </trkseg>\r\n  </trk>\r\n</gpx>\r\n";
  return text;
}

// Tracks are collected in a local and moved into tracks only on success, so tracks is unchanged
// after -1. A negative WalkXml result has already set error; a positive one means the handler
// stopped, and its text is taken instead. Any std::exception, such as a failed allocation, is
// reported as a memory error.
int ParseGpxTrackText(std::string_view text, GpxTracks& tracks, std::string& error) {
  text = WithoutEndOfFileMark(text);
  GpxTracks found;
  GpxTrackHandler handler(found);
  try {
    const int walked = WalkXml(text, true, handler, error);
    if (walked < 0) return -1;
    if (walked > 0) {
      error = handler.Error();
      return -1;
    }
  } catch (const std::exception&) {
    error = "Memory allocation error";
    return -1;
  }
  if (found.tracks.empty()) {
    error = "No tracks found";
    return -1;
  }
  tracks = std::move(found);
  return static_cast<int>(tracks.tracks.size());
}

int WriteGpxTrack(const std::string& path, FileCreation creation,
                  std::span<const TrackPointRecord> points) {
  std::string text;
  try {
    // The text is built in full before WriteFileOrReport is called, so a failure while building
    // writes nothing.
    text = BuildGpxTrackText(points, CalendarNowUtc());
  } catch (const std::exception&) {
    ShowErrorBox("Save GPX track log file", "Memory allocation error");
    return -1;
  }
  return WriteFileOrReport(path, text, creation, "Save GPX track log file");
}

int ReadGpxTrack(std::string_view text, ITrackListChooser* chooser, TrackFileResult& result) {
  GpxTracks tracks;
  std::string error;
  if (ParseGpxTrackText(text, tracks, error) < 0) {
    ShowErrorBox("Parsing track log file", error);
    return 0;
  }
  std::size_t chosen = 0;
  // Each track has at least one point, so front() is valid for the list lines. A cancelled choice,
  // or an index outside the list, gives 0 without a box and leaves result unchanged.
  if (tracks.tracks.size() > 1 && chooser) {
    std::vector<std::string> lines;
    for (const TrackPoints& track : tracks.tracks)
      lines.push_back(TrackListLine(track.front().time));
    const std::optional<int> choice = chooser->ChooseTrack(lines);
    if (!choice || *choice < 0 || *choice >= static_cast<int>(lines.size())) return 0;
    chosen = static_cast<std::size_t>(*choice);
  }
  result.points = std::move(tracks.tracks[chosen]);
  result.utc = tracks.utc[chosen];
  result.hashState = kHashNone;
  return static_cast<int>(result.points.size());
}
