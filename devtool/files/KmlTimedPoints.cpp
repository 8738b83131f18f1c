/*
 * Collects timed points from KML written by other programs while WalkXml walks the document.
 * TimedPointsHandler gathers gx:Track when and gx:coord values into two lists that are paired when
 * the track closes, and pairs a placemark's TimeStamp when with its Point coordinates when the
 * placemark closes; each kind of pairing appends to its own list. ParseKmlTimedPoints keeps the
 * gx:Track list when it is not empty, else the placemark list, and stops at the first bad value
 * with the handler's text.
 */
#include "devtool/files/KmlTimedPoints.h"

#include "devtool/core/Semicircles.h"
#include "devtool/files/XmlScan.h"

#include <cmath>
#include <optional>
#include <vector>

namespace {

// "lon<sep>lat[<sep>alt]" in degrees and metres.
std::optional<TrackPointRecord> ParsePosition(std::string_view text, char separator) {
  // v[2] stays 0 when only two values are given, so a position without altitude gets height 0.
  double v[3] = {0, 0, 0};
  int parts = 0;
  std::string_view rest = text;
  while (parts < 3) {
    const std::size_t at = rest.find(separator);
    if (!ParseDecimal(rest.substr(0, at), v[parts])) return std::nullopt;
    ++parts;
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 1);
    // A separator after the third value means a fourth field and rejects the whole position: "1 2
    // 3" passes, "1 2 3 4" fails.
    if (parts == 3) return std::nullopt;
  }
  const double longitude = v[0], latitude = v[1], metres = v[2];
  // The negated comparisons also reject NaN; latitude must lie strictly between -90 and 90, while
  // longitude may reach -180 and 180.
  if (parts < 2 || !(latitude > -90 && latitude < 90) || !(longitude >= -180 && longitude <= 180) ||
      !(std::fabs(metres) <= 2e8))
    return std::nullopt;
  TrackPointRecord p;
  p.longitude = DegreesToSemicircles(longitude);
  p.latitude = DegreesToSemicircles(latitude);
  // Stored in tenths of a metre: 12.34 m becomes 123.
  p.gpsAltitude = static_cast<std::int32_t>(std::lround(metres * 10));
  return p;
}

class TimedPointsHandler final : public IXmlElementHandler {
 public:
  TimedPointsHandler(bool& utc, std::string& error) : fUtc(utc), fError(error) {}

  // The points of the gx:Track elements when there are any (their placemarks then repeat
  // them), else those of the point placemarks.
  TrackPoints& Points() { return fTrackPoints.empty() ? fPlacemarkPoints : fTrackPoints; }

  bool Open(std::span<const std::string_view> path, const XmlTag&) override {
    const std::string_view name = path.back();
    if (name == "gx:Track") {
      fInTrack = true;
      fTimes.clear();
      fPositions.clear();
    } else if (name == "Placemark") {
      fTime.reset();
      fPosition.reset();
    }
    return true;
  }

  bool Close(std::span<const std::string_view> path, std::string_view text,
             const XmlTag&) override {
    const std::string_view name = path.back();
    const std::string value = NormaliseText(text);
    if (name == "when") {
      GpsTime time = 0;
      bool utc = false;
      if (!ParseIsoTime(value, time, utc)) return Fail("Bad <when> data");
      // Starts true in ParseKmlTimedPoints and stays false from the first time without a UTC mark
      // on.
      fUtc = fUtc && utc;
      if (fInTrack)
        fTimes.push_back(time);
      else if (path.size() >= 2 && path[path.size() - 2] == "TimeStamp")
        fTime = time;
    } else if (name == "gx:coord" && fInTrack) {
      const std::optional<TrackPointRecord> p = ParsePosition(value, ' ');
      if (!p) return Fail("Bad <gx:coord> data");
      fPositions.push_back(*p);
    } else if (name == "coordinates" && path.size() >= 2 && path[path.size() - 2] == "Point") {
      const std::optional<TrackPointRecord> p = ParsePosition(value, ',');
      if (!p) return Fail("Bad <coordinates> data");
      fPosition = p;
    } else if (name == "gx:Track") {
      fInTrack = false;
      // The nth when pairs with the nth gx:coord, so the two counts must match exactly.
      if (fTimes.size() != fPositions.size())
        return Fail("Bad number of positions in <gx:Track>");
      for (std::size_t i = 0; i < fTimes.size(); ++i) Add(fTrackPoints, fPositions[i], fTimes[i]);
    } else if (name == "Placemark" && fTime && fPosition) {
      Add(fPlacemarkPoints, *fPosition, *fTime);
    }
    return true;
  }

 private:
  static void Add(TrackPoints& points, TrackPointRecord p, GpsTime time) {
    p.time = time;
    // Only the first point of each list starts a segment, so several gx:Track elements join into
    // one segment.
    p.flags = points.empty() ? kPointNewSegment : 0;
    points.push_back(p);
  }
  bool Fail(const char* text) {
    fError = text;
    return false;
  }

  TrackPoints fTrackPoints, fPlacemarkPoints;
  // References into ParseKmlTimedPoints' locals; the handler must not outlive them.
  bool& fUtc;
  std::string& fError;
  bool fInTrack = false;
  std::vector<GpsTime> fTimes;
  TrackPoints fPositions;
  std::optional<GpsTime> fTime;
  std::optional<TrackPointRecord> fPosition;
};

}  // namespace

int ParseKmlTimedPoints(std::string_view text, TrackFileResult& result, std::string& error) {
  bool utc = true;
  std::string reason;
  TimedPointsHandler handler(utc, reason);
  // A result of 1 is taken as the handler refusing a value, whose text is in reason; negative
  // results keep WalkXml's own error text.
  const int walked = WalkXml(text, false, handler, error);
  if (walked < 0) return -1;
  if (walked == 1) {
    error = reason;
    return -1;
  }
  TrackPoints& points = handler.Points();
  // With no points result is left untouched and 0 returned, which ReadKmlTrack turns into "No
  // track log found".
  if (points.empty()) return 0;
  result.points = std::move(points);
  result.utc = utc;
  result.hashState = kHashNone;
  return static_cast<int>(result.points.size());
}
