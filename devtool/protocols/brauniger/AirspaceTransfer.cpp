#include "devtool/protocols/brauniger/AirspaceTransfer.h"

#include "devtool/core/StatusText.h"
#include "devtool/protocols/SentenceText.h"
#include "devtool/waypoints/Utm.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace brauniger {

namespace {

constexpr double kDegree = std::numbers::pi / 180;
constexpr int kAckWaitMs = 20000;
constexpr char kAckCaption[] = "CTR upload acknowledge status";

std::string Padded(std::string_view text) {
  std::string out = SentenceFieldText(text).substr(0, 17);
  out.resize(17, ' ');
  return out;
}

std::string Position(double latitude, double longitude) {
  char ns, ew;
  const std::string lat = DegreesMinutes(latitude, true, ns);
  const std::string lon = DegreesMinutes(longitude, false, ew);
  return lat + "," + ns + "," + lon + "," + ew;
}

std::string Head(int count, int number) {
  char text[32];
  std::snprintf(text, sizeof text, "PBRCTRW,%03d,%03d,", count, number);
  return text;
}

// The point at radius [m] and bearing [deg] of a centre, in the plane of the centre's UTM zone.
void PointAt(double latitude, double longitude, double radius, double bearing, double& outLat,
             double& outLon) {
  const int zone = UtmZoneNumber(latitude, longitude);
  UtmPosition p = ToUtm(latitude * kDegree, longitude * kDegree, zone);
  p.easting += radius * std::sin(bearing * kDegree);
  p.northing += radius * std::cos(bearing * kDegree);
  const LatLon l = FromUtm(p);
  outLat = l.latitude / kDegree;
  outLon = l.longitude / kDegree;
}

int SegmentSentences(const AirspaceSegment& s) {
  return s.type == SegmentType::Point || s.type == SegmentType::Circle ? 1 : 3;
}

}  // namespace

std::vector<std::string> AirspaceSentences(const Airspace& a) {
  int count = 2;
  for (const AirspaceSegment& s : a.segments) count += SegmentSentences(s);
  std::vector<std::string> out;
  char tail[16];
  std::snprintf(tail, sizeof tail, ",%04d", std::clamp(a.warningDistance, 0, 9999));
  out.push_back(Head(count, 0) + Padded(a.name) + tail);
  out.push_back(Head(count, 1) + Padded(a.floorText));
  int number = 2;
  for (const AirspaceSegment& s : a.segments) {
    switch (s.type) {
      case SegmentType::Point:
        out.push_back(Head(count, number++) + "P," + Position(s.latitude, s.longitude));
        break;
      case SegmentType::Circle: {
        char radius[16];
        std::snprintf(radius, sizeof radius, ",%05d",
                      static_cast<int>(std::clamp(std::lround(s.radius), 0L, 99999L)));
        out.push_back(Head(count, number++) + "C," + Position(s.latitude, s.longitude) + radius);
        break;
      }
      case SegmentType::ArcPoints:
      case SegmentType::ArcBearings: {
        double startLat = s.startLatitude, startLon = s.startLongitude;
        double endLat = s.endLatitude, endLon = s.endLongitude;
        if (s.type == SegmentType::ArcBearings) {
          PointAt(s.latitude, s.longitude, s.radius, s.startBearing, startLat, startLon);
          PointAt(s.latitude, s.longitude, s.radius, s.endBearing, endLat, endLon);
        }
        const std::string direction = std::string(",") + (s.direction == '-' ? '-' : '+');
        out.push_back(Head(count, number++) + "X," + Position(s.latitude, s.longitude));
        out.push_back(Head(count, number++) + "T," + Position(startLat, startLon) + direction);
        out.push_back(Head(count, number++) + "Z," + Position(endLat, endLon) + direction);
        break;
      }
    }
  }
  return out;
}

const char* AckStatusText(char status) {
  switch (status) {
    case '1': return "CTR transfer ok";
    case '2': return "Plausibility error";
    case '3': return "No further memory";
    case '4': return "No more writing allowed";
    case '5': return "NMEA syntax error";
    default: return "Unknown ack. status";
  }
}

int UploadAirspaces(Link& link, const Airspaces& airspaces) {
  GpsAccessBlock& block = link.Block();
  int sent = 0;
  for (const Airspace& a : airspaces) {
    const std::vector<std::string> sentences = AirspaceSentences(a);
    int segments = 0;
    for (std::size_t i = 0; i < sentences.size(); ++i) {
      if (block.context.Aborted()) {
        ShowAccessStatus(block, "Transfer aborted");
        return -1;
      }
      if (link.SendSentence(sentences[i]) != 0) {
        ReportAccessError(block, "E500 COM port write error", "Upload CTR");
        return -1;
      }
      // An arc's centre and start point need longer: the instrument computes the arc.
      const char letter = sentences[i].size() > 16 ? sentences[i][16] : ' ';
      PauseWorker(block, i >= 2 && (letter == 'X' || letter == 'T') ? 200 : 100);
      if (i >= 2 && letter != 'X' && letter != 'T') {
        ++segments;
        ShowAccessStatus(block, FormatPercent("% CTR segments sent", segments));
      }
    }
    ShowAccessStatus(block, "Waiting for CTR transfer ack.");
    std::string sentence;
    const ReadResult r = link.ReadSentence(sentence, kAckWaitMs, 49);
    std::string refused;
    if (r == ReadResult::PortError) {
      refused = "E601 COM port read error";
    } else if (r == ReadResult::Timeout) {
      refused = "Missing CTR upload ack.";
    } else {
      std::vector<std::string> fields;
      if (SplitSentence(sentence, fields) < 0) {
        refused = FormatPercent("E600 Format error %", 1);
      } else if (fields[0] != "$PBRANS" || fields.size() < 2 || fields[1].size() != 1) {
        refused = FormatPercent("E600 Format error %", 2);
      } else if (fields[1][0] != '1') {
        refused = AckStatusText(fields[1][0]);
      }
    }
    if (!refused.empty()) {
      // Nothing after a refused airspace is sent, and the transfer fails: the list in the
      // instrument is not what was asked for.
      ReportAccessError(block, refused + ": " + a.name, kAckCaption);
      return -1;
    }
    ShowAccessStatus(block, "CTR transfer ok");
    ++sent;
  }
  return sent;
}

int AirspaceListReader::Sentence(const std::string& sentence) {
  std::vector<std::string> f;
  if (SplitSentence(sentence, f) < 0 || f[0] != "$PBRCTR") return 1;
  if (f.size() < 4) return 2;
  int count = 0, number = 0;
  if (f[1].size() != 3 || f[2].size() != 3 || std::sscanf(f[1].c_str(), "%3d", &count) != 1 ||
      std::sscanf(f[2].c_str(), "%3d", &number) != 1 || count < 3)
    return 3;
  if (number == 0) {
    if (fNext != 0) return 4;
    if (f.size() != 5) return 5;
    fCurrent = Airspace();
    std::string name = f[3];
    while (!name.empty() && name.back() == ' ') name.pop_back();
    fCurrent.name = name.substr(0, kAirspaceNameMax);
    int warning = 0;
    if (f[4].empty() || std::sscanf(f[4].c_str(), "%d", &warning) != 1 || warning < 0) return 5;
    fCurrent.warningDistance = warning;
    fCount = count;
    fNext = 1;
    return 0;
  }
  if (number != fNext || count != fCount) return 4;
  if (number == 1) {
    if (f.size() != 4) return 5;
    std::string remark = f[3];
    while (!remark.empty() && remark.back() == ' ') remark.pop_back();
    fCurrent.floorText = remark.substr(0, kAirspaceAltitudeTextMax);
  } else {
    if (f[3].size() != 1 || f.size() < 8) return 6;
    const char letter = f[3][0];
    double lat = 0, lon = 0;
    if (!ParseDegreesMinutes(f[4], f[5], true, lat) || !ParseDegreesMinutes(f[6], f[7], false, lon))
      return 7;
    AirspaceSegment s;
    s.latitude = lat;
    s.longitude = lon;
    switch (letter) {
      case 'P':
        if (f.size() != 8 || fArcPart) return fArcPart ? 10 : 6;
        fCurrent.segments.push_back(s);
        break;
      case 'C': {
        int radius = 0;
        if (fArcPart) return 10;
        if (f.size() != 9 || f[8].empty() || std::sscanf(f[8].c_str(), "%d", &radius) != 1 ||
            radius <= 0)
          return 8;
        s.type = SegmentType::Circle;
        s.radius = radius;
        fCurrent.segments.push_back(s);
        break;
      }
      case 'X':
        if (f.size() != 8) return 6;
        if (fArcPart) return 10;
        fArc = AirspaceSegment();
        fArc.type = SegmentType::ArcPoints;
        fArc.latitude = lat;
        fArc.longitude = lon;
        fArcPart = 1;
        break;
      case 'T':
      case 'Z': {
        if (f.size() != 9 || (f[8] != "+" && f[8] != "-")) return 9;
        if (fArcPart != (letter == 'T' ? 1 : 2)) return 10;
        fArc.direction = f[8][0];
        if (letter == 'T') {
          fArc.startLatitude = lat;
          fArc.startLongitude = lon;
          fArcPart = 2;
        } else {
          fArc.endLatitude = lat;
          fArc.endLongitude = lon;
          fCurrent.segments.push_back(fArc);
          fArcPart = 0;
        }
        break;
      }
      default:
        return 6;
    }
  }
  if (++fNext == fCount) {
    if (fArcPart || fCurrent.segments.empty()) return 10;
    fList.push_back(std::move(fCurrent));
    fCurrent = Airspace();
    fNext = 0;
  }
  return 0;
}

int AirspaceListReader::Finish() {
  return fNext == 0 ? 0 : 11;
}

int ReadAirspaceList(Link& link, Airspaces& airspaces) {
  GpsAccessBlock& block = link.Block();
  constexpr char kCaption[] = "Read CTR list";
  ShowAccessStatus(block, "Requesting CTR list");
  if (link.SendRequest("PBRCTR,") != 0) {
    ReportAccessError(block, "E700 COM port write error", kCaption);
    return -1;
  }
  AirspaceListReader reader;
  for (;;) {
    if (block.context.Aborted()) {
      ShowAccessStatus(block, "Transfer aborted");
      return -1;
    }
    std::string sentence;
    const ReadResult r = link.ReadSentence(sentence, 2000, 99);
    if (r == ReadResult::PortError) {
      ReportAccessError(block, "E701 COM port read error", kCaption);
      return -1;
    }
    if (r == ReadResult::Timeout) break;
    const int error = reader.Sentence(sentence);
    if (error == 1) {
      ReportAccessError(block, FormatPercent("E702 Format error %", error), kCaption);
      return -1;
    }
    if (error != 0) {
      ReportAccessError(block, FormatPercent("E703 Format error %", error), kCaption);
      return -1;
    }
  }
  if (const int error = reader.Finish(); error != 0) {
    ReportAccessError(block, FormatPercent("E703 Format error %", error), kCaption);
    return -1;
  }
  airspaces = std::move(reader.Result());
  ShowAccessStatus(block, FormatPercent("% CTR(s) received", static_cast<int>(airspaces.size())));
  return static_cast<int>(airspaces.size());
}

}  // namespace brauniger
