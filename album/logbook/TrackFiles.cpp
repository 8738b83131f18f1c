/*
 * Keeps the list of registered track files and planned routes and moves it to and from XML, with
 * name tables for route types. LoadFromXML clears the list and reads each element child through
 * AddTrack(node). AddTrack(node) parses the attributes in one pass and always attaches a route
 * list built from "route/trkpt" children. ToXML writes each entry as a "file" element under the
 * given node name, adding a "route" block when the entry has a route list. SetRoute replaces an
 * entry's route with its own copies of the given points.
 */
#include "album/logbook/TrackFiles.h"

#include "album/common/NumberText.h"
#include "album/common/XmlText.h"
#include "album/logbook/LogBookXml.h"

#include <QFileInfo>

#include <cmath>
#include <cstring>

namespace {

// Indexed by TRouteType, so the order must follow the enum; entry 0 belongs to rtNone and the
// reverse look-up skips it.
constexpr const char* kRouteTypeNames[RouteTypeCount] = {
    "", "OpenDistance", "ReturnFlight", "TurnpointFlight", "FAITriangle", "PPMLivingstone"};


}  // namespace

QString RouteTypeFileName(TRouteType rt) {
  // Out-of-range values give an empty string.
  return rt >= 0 && rt < RouteTypeCount ? QLatin1String(kRouteTypeNames[rt]) : QString();
}

TRouteType RouteTypeFromFileName(QStringView name) {
  // Comparison is exact and case-sensitive.
  for (int rt = 1; rt < RouteTypeCount; ++rt)
    if (name == QLatin1String(kRouteTypeNames[rt])) return TRouteType(rt);
  return rtNone;
}

void TTrackFilesData::SetRoute(const TRouteInfo& ri, const TGpsPointList* points) {
  RouteType = ri.RouteType;
  // Rounded half away from zero, e.g. 1234.5 gives 1235.
  Length = int(std::lround(ri.Distance));
  routePoints.reset();
  // The old route is released first, so null or empty points leave no route list and ToXML then
  // writes no route block.
  if (!points || points->Count() == 0) return;
  routePoints = std::make_unique<TGpsPointList>();
  for (const TGpsPoint& p : *points) {
    // Each point is copied through Assign into a new object the list owns.
    auto copy = std::make_unique<TGpsPoint>();
    copy->Assign(p);
    routePoints->Add(std::move(copy));
  }
}

int TTrackFiles::AddTrack(const QString& fileName, int length, const QString& trackLabel,
                          const QString& trackModel, int year, int month, double startLon,
                          double startLat, TRouteType rt, int routeStartTime) {
  // RecordID, visible and routePoints keep their defaults of -1, true and none.
  TTrackFilesData& e = AddNew();
  e.FileName = fileName;
  e.Length = length;
  e.TrackLabel = trackLabel;
  e.TrackModel = trackModel;
  e.Year = year;
  e.Month = month;
  e.StartLon = startLon;
  e.StartLat = startLat;
  e.RouteType = rt;
  e.RouteStartTime = routeStartTime;
  return Count() - 1;
}

int TTrackFiles::AddTrack(pugi::xml_node node) {
  // One pass over the attributes (an entry has a dozen); the first of a name counts, as a
  // look-up by name would give.
  enum { kFile, kLength, kLabel, kModel, kYear, kMonth, kLon, kLat, kType, kStart, kVisible, kCount };
  static constexpr const char* kNames[kCount] = {"filename", "length", "label", "model",
                                                 "year", "month", "startLon", "startLat",
                                                 "type", "RouteStartTime", "visible"};
  const char* values[kCount] = {};
  for (pugi::xml_attribute a : node.attributes())
    for (int k = 0; k < kCount; ++k)
      if (!values[k] && a.name()[0] == kNames[k][0] && std::strcmp(a.name(), kNames[k]) == 0) {
        values[k] = a.value();
        break;
      }
  auto text = [&](int k) { return values[k] ? UnescapeXmlText(QString::fromUtf8(values[k])) : QString(); };
  // A missing attribute gives 0.
  auto whole = [&](int k) { return values[k] ? IntText(values[k], 0) : 0; };
  // A missing or unparsable coordinate gives -1000, the value for an unknown start point.
  auto degrees = [&](int k) {
    double v = -1000;
    if (values[k] && !TryPointStrToFloat(values[k], std::strlen(values[k]), v)) v = -1000;
    return v;
  };
  const int i = AddTrack(text(kFile), whole(kLength), text(kLabel), text(kModel), whole(kYear),
                         whole(kMonth), degrees(kLon), degrees(kLat),
                         RouteTypeFromFileName(QString::fromUtf8(values[kType])),
                         whole(kStart));
  TTrackFilesData& e = (*this)[i];
  // Only "false" in any letter case, such as the "False" ToXML writes, hides an entry; any other
  // value, such as "0", keeps it visible.
  e.visible = !values[kVisible] || qstricmp(values[kVisible], "false") != 0;
  // An entry read from a file always has a route list, so it is written back with one.
  e.routePoints = std::make_unique<TGpsPointList>();
  for (pugi::xml_node p : node.child("route").children("trkpt")) {
    auto point = std::make_unique<TGpsPoint>();
    double lon = 0, lat = 0, alt = 0;
    int idx = 0;
    // One pass over the attributes; the first of a name counts, as with a look-up by name.
    bool seen[4] = {false, false, false, false};
    for (pugi::xml_attribute a : p.attributes()) {
      const char* name = a.name();
      const char* value = a.value();
      auto number = [&](int slot, double& target) {
        if (seen[slot]) return;
        seen[slot] = true;
        // An unparsable number becomes 0, as does a missing attribute.
        if (!TryPointStrToFloat(value, std::strlen(value), target)) target = 0;
      };
      if (std::strcmp(name, "lon") == 0) {
        number(0, lon);
      } else if (std::strcmp(name, "lat") == 0) {
        number(1, lat);
      } else if (std::strcmp(name, "alt") == 0) {
        number(2, alt);
      } else if (std::strcmp(name, "idx") == 0 && !seen[3]) {
        seen[3] = true;
        idx = IntText(value, 0);
      }
    }
    point->longitude = lon;
    point->latitude = lat;
    point->altitude = float(alt);
    point->idx = idx;
    e.routePoints->Add(std::move(point));
  }
  return i;
}

int TTrackFiles::FindTrack(const QString& fileName) const {
  for (int i = 0; i < Count(); ++i)
    if ((*this)[i].FileName.compare(fileName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

bool TTrackFiles::SetLook(const QString& fileName, const QString& trackLabel,
                          const QString& trackModel) {
  const int entry = FindTrack(fileName);
  if (entry < 0) return false;
  (*this)[entry].TrackLabel = trackLabel;
  (*this)[entry].TrackModel = trackModel;
  return true;
}

void TTrackFiles::FillTrackNames(QStringList& list) const {
  for (const TTrackFilesData& e : *this) {
    const QString name = QFileInfo(e.FileName).fileName();
    // The last four characters are dropped, so "flight.gpx" gives "flight"; qMax makes names
    // shorter than four give an empty string instead of a negative count.
    list << name.left(qMax(0, int(name.size()) - 4));
  }
}

void TTrackFiles::LoadFromXML(pugi::xml_node node) {
  // Any element child counts as an entry, whatever its name.
  Clear();
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element) AddTrack(child);
}

void TTrackFiles::ToXML(const char* nodeName, int indent, TXmlLineWriter& out) const {
  out.Indent(indent) << "<" << nodeName << ">";
  out.End();
  for (const TTrackFilesData& e : *this) {
    out.Indent(indent + 1) << "<file";
    // rtNone is written through RouteTypeFileName, giving the empty name that reads back as
    // rtNone.
    out.EscapedAttr("filename", e.FileName)
        .IntAttr("length", e.Length)
        .RawAttr("type", RouteTypeFileName(e.RouteType).toLatin1())
        .EscapedAttr("label", e.TrackLabel)
        .EscapedAttr("model", e.TrackModel)
        .IntAttr("year", e.Year)
        .IntAttr("month", e.Month)
        .PointAttr("startLon", e.StartLon)
        .PointAttr("startLat", e.StartLat)
        .PointAttr("RouteStartTime", e.RouteStartTime)
        .RawAttr("visible", e.visible ? "True" : "False")
        << " >";
    out.End();
    // An entry loaded from a file always gets a route block, possibly empty; entries from the
    // other AddTrack, or from SetRoute without points, get none.
    if (e.routePoints) {
      out.Indent(indent + 2) << "<route>";
      out.End();
      for (const TGpsPoint& p : *e.routePoints) {
        out.Indent(indent + 3) << "<trkpt ";
        out.PointAttr("lon", p.longitude)
            .PointAttr("lat", p.latitude)
            .PointAttr("alt", p.altitude)
            .IntAttr("idx", p.idx)
            << " />";
        out.End();
      }
      out.Indent(indent + 2) << "</route>";
      out.End();
    }
    out.Indent(indent + 1) << "</file>";
    out.End();
  }
  out.Indent(indent) << "</" << nodeName << ">";
  out.End();
}
