/*
 * Builds KML text for Google Earth from tracks, their routes and picture positions, and from
 * waypoint lists, filling pugixml nodes through the kml helpers and saving them with WriteKmlFile.
 * convertToKml first adds the shared icon styles, whose ids the route and picture placemarks refer
 * to. It then gives each track a folder holding its route, its coloured line pieces and its
 * pictures. Line colour follows the legend type: the gradient functions on the track's or the
 * list's value ranges, the track's index, or colours already stored in the points. Consecutive
 * steps whose colours stay close are merged into one LineString placemark.
 */
#include "album/earth/KmlTrackConvertor.h"

#include "album/earth/KmlWriter.h"
#include "album/locale/Options.h"
#include "album/track/Geodesy.h"
#include "album/track/GpsTrackList.h"
#include "album/track/WayPoints.h"

#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <string>

using kml::Add;

namespace {

const QString kIconServer = QStringLiteral("http://maps.google.com/mapfiles/kml/shapes/");

// Anchors the icon at 30% of its width along its bottom edge, measured in fractions of the icon
// size.
void AddHotSpot(pugi::xml_node iconStyle) {
  pugi::xml_node hot = iconStyle.append_child("hotSpot");
  hot.append_attribute("x") = "0.3";
  hot.append_attribute("y") = "0";
  hot.append_attribute("xunits") = "fraction";
  hot.append_attribute("yunits") = "fraction";
}

// Both the normal and the highlight state point at the same style, so a placemark looks the same
// in either state.
void AddStyleMap(pugi::xml_node doc, const QString& id, const QString& styleUrl) {
  pugi::xml_node map = doc.append_child("StyleMap");
  map.append_attribute("id") = id.toUtf8().constData();
  for (const char* key : {"normal", "highlight"}) {
    pugi::xml_node pair = map.append_child("Pair");
    Add(pair, "key", key);
    Add(pair, "styleUrl", styleUrl);
  }
}

// Defines sn_camera and sn_letterS, sn_letter2 and sn_letterF, each with an msn_ map. Pictures use
// #msn_camera, and route points use #msn_letterS for the start, #msn_letterF for the finish and
// #msn_letter2 for the rest.
void AddIconStyles(pugi::xml_node doc) {
  pugi::xml_node camera = doc.append_child("Style");
  camera.append_attribute("id") = "sn_camera";
  pugi::xml_node iconStyle = camera.append_child("IconStyle");
  Add(iconStyle, "scale", "0.5");
  Add(iconStyle.append_child("Icon"), "href", kIconServer + QStringLiteral("camera.png"));
  AddHotSpot(iconStyle);
  AddStyleMap(doc, QStringLiteral("msn_camera"), QStringLiteral("#sn_camera"));

  const struct {
    const char* letter;
    const char* icon;
  } letters[] = {{"S", "donut.png"}, {"2", "placemark_circle.png"}, {"F", "target.png"}};
  for (const auto& l : letters) {
    const QString letter = QLatin1String(l.letter);
    pugi::xml_node style = doc.append_child("Style");
    style.append_attribute("id") = ("sn_letter" + letter).toUtf8().constData();
    pugi::xml_node is = style.append_child("IconStyle");
    Add(is, "color", "ff4d4aff");
    Add(is, "scale", "0.6");
    Add(is.append_child("Icon"), "href", kIconServer + QLatin1String(l.icon));
    AddHotSpot(is);
    AddStyleMap(doc, "msn_letter" + letter, "#sn_letter" + letter);
  }
}

// Gives two upper-case hex digits after clamping to 0..255: 10 gives "0A" and 300 gives "FF".
QString Hex2(int value) {
  return QStringLiteral("%1").arg(std::clamp(value, 0, 255), 2, 16, QChar(u'0')).toUpper();
}

// KML colours are alpha, blue, green, red.
QString LineColor(const TRgb& c) {
  // (255,255,100) becomes "FF64FFFF".
  return "FF" + Hex2(c.b) + Hex2(c.g) + Hex2(c.r);
}

// Two colours count as different when any channel differs by 30 or more; (0,255,55) and (0,255,80)
// differ by 25 and stay in one piece.
bool FarApart(const TRgb& a, const TRgb& b) {
  return std::abs(a.r - b.r) >= 30 || std::abs(a.g - b.g) >= 30 || std::abs(a.b - b.b) >= 30;
}

const char* AltitudeMode(bool altitudeZero) {
  return altitudeZero ? "clampToGround" : "absolute";
}

// A null extrude writes no extrude element; coordinates are the blank-separated tuples that
// AppendCoordinate builds.
void AddLine(pugi::xml_node placemark, const QString& color, int width, bool altitudeZero,
             const char* extrude, const std::string& coordinates) {
  pugi::xml_node lineStyle = placemark.append_child("Style").append_child("LineStyle");
  Add(lineStyle, "color", color);
  Add(lineStyle, "width", QString::number(width));
  pugi::xml_node line = placemark.append_child("LineString");
  Add(line, "altitudeMode", AltitudeMode(altitudeZero));
  if (extrude) Add(line, "extrude", extrude);
  Add(line, "coordinates", coordinates.c_str());
}

// The value ranges one track is coloured on, in the points' own units.
struct TRanges {
  double minAlt, maxAlt, minSpeed, maxSpeed, minVario, maxVario;
};

}  // namespace

QString PictureUrl(const QString& path) {
  QString p = path;
  p.replace(u'\\', u'/');
  // Everything but unreserved characters, "/" and the drive colon is escaped: quotes, "<",
  // "]" and "&" cannot reach the document.
  const QByteArray encoded = QUrl::toPercentEncoding(p, "/:");
  return (p.startsWith(u'/') ? QStringLiteral("file://") : QStringLiteral("file:///")) +
         QString::fromLatin1(encoded);
}

bool WriteKmlFile(const QString& fileName, const QString& text, QString* error) {
  // QSaveFile writes to a temporary file and replaces fileName only on commit, so a failed write
  // leaves any existing file as it was.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
    if (error) *error = fileName + QStringLiteral(": ") + file.errorString();
    return false;
  }
  return true;
}

namespace {

// Adds one Folder named Pictures with a camera-styled placemark per position, whose description is
// an HTML image of the picture.
void AddPictures(pugi::xml_node parent, const TGPSWayPointList& pictures, bool altitudeZero) {
  pugi::xml_node folder = parent.append_child("Folder");
  Add(folder, "name", "Pictures");
  for (const TGpsWayPoint& pic : pictures) {
    pugi::xml_node pm = folder.append_child("Placemark");
    Add(pm, "styleUrl", "#msn_camera");
    // The position's name is the picture file.
    kml::AddCData(pm, "description",
                  "<br><img width=500 src=\"" + PictureUrl(pic.name) + "\"></img>");
    pugi::xml_node point = pm.append_child("Point");
    Add(point, "altitudeMode", AltitudeMode(altitudeZero));
    Add(point, "coordinates", kml::Coordinates(pic.longitude, pic.latitude));
  }
}

// Adds one two-point LineString placemark; a null description writes no description element.
void AddLeg(pugi::xml_node folder, const QString& name, const TGpsPoint& a, const TGpsPoint& b,
            const QString& color, const QString* description, int width, bool altitudeZero) {
  pugi::xml_node pm = folder.append_child("Placemark");
  Add(pm, "name", name);
  if (description) Add(pm, "description", *description);
  std::string coordinates;
  kml::AppendCoordinate(coordinates, a.longitude, a.latitude, a.altitude);
  kml::AppendCoordinate(coordinates, b.longitude, b.latitude, b.altitude);
  AddLine(pm, color, width, altitudeZero, nullptr, coordinates);
}

// Draws a route as named legs with distance descriptions, then adds a lettered placemark for each
// route point.
void AddRoute(pugi::xml_node parent, const TGpsTrack& route, int width, bool altitudeZero) {
  TOptions& options = Options();
  pugi::xml_node folder = parent.append_child("Folder");
  Add(folder, "name", "Route");
  kml::AddCData(
      folder, "description",
      options.GetRouteTypeText(route.RouteInfo.RouteType) + QStringLiteral(" - ") +
          options.FormatDistanceWithText(route.RouteInfo.Distance, QStringLiteral("0.00")));
  const TGpsPointList& pts = route.Points;
  const int n = pts.Count();
  const QString legColor = QStringLiteral("FF0000FF");
  // A FAI triangle with exactly five points is read as start, three turnpoints and finish, indices
  // 0..4.
  const bool triangle = route.RouteInfo.RouteType == rtTriFAI && n == 5;
  for (int i = 1; i < n; ++i) {
    // In a triangle, the first step (start to first turnpoint) and the last (third turnpoint to
    // finish) are links drawn in their own colour without a distance. The steps between them are
    // numbered by i-1, so i=2 and 3 give leg1 and leg2. Other routes name each step leg i.
    if (triangle && (i == 1 || i == n - 1)) {
      AddLeg(folder, i == 1 ? QStringLiteral("link1") : QStringLiteral("link2"), pts[i - 1], pts[i],
             QStringLiteral("7FAA00FF"), nullptr, width, altitudeZero);
      continue;
    }
    // The distance shown is the one stored on the step's end point.
    const QString text =
        options.FormatDistanceWithText(pts[i].distanceToPrev, QStringLiteral("0.00"));
    AddLeg(folder, triangle ? "leg" + QString::number(i - 1) : "leg" + QString::number(i),
           pts[i - 1], pts[i], legColor, &text, width, altitudeZero);
  }
  if (triangle) {
    // The closing side from the third turnpoint back to the first, and the start-finish gap.
    const QString text = options.FormatDistanceWithText(CalcDistance(pts[3], pts[1]).Distance,
                                                        QStringLiteral("0.00"));
    AddLeg(folder, QStringLiteral("leg3"), pts[3], pts[1], legColor, &text, width, altitudeZero);
    AddLeg(folder, QStringLiteral("minus"), pts[n - 1], pts[0], QStringLiteral("fF00007F"), nullptr,
           width, altitudeZero);
  }
  for (int i = 0; i < n; ++i) {
    const TGpsPoint& p = pts[i];
    // For a one-point route, first and last are both true and the first test wins, giving S and
    // Start.
    const bool first = i == 0, last = i == n - 1;
    pugi::xml_node pm = folder.append_child("Placemark");
    Add(pm, "styleUrl", QStringLiteral("#msn_letter") + (first ? "S" : last ? "F" : "2"));
    Add(pm, "name", first ? QStringLiteral("Start") : last ? QStringLiteral("Finish") : p.name);
    pugi::xml_node point = pm.append_child("Point");
    Add(point, "altitudeMode", AltitudeMode(altitudeZero));
    // The altitude is written only when points are not clamped to the ground.
    Add(point, "coordinates",
        altitudeZero ? kml::Coordinates(p.longitude, p.latitude)
                     : kml::Coordinates(p.longitude, p.latitude, p.altitude));
  }
}

}  // namespace

QString TKmlTrackConvertor::convertToKml() const {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("kml");
  root.append_attribute("xmlns") = kml::Kml20Namespace;
  Add(root, "description", "Created by Odyssa");
  pugi::xml_node document = root.append_child("Document");
  AddIconStyles(document);
  Add(document, "name", "Odyssa Tracks");
  Add(document, "open", "1");

  // A null track list counts as empty. Picture positions go at document level only when there are
  // no tracks; otherwise each track's own pictures go into its folder.
  const int trackCount = tracks ? tracks->Count() : 0;
  if (trackCount == 0 && picturePoints) AddPictures(document, *picturePoints, AltitudeZero);

  for (int t = 0; t < trackCount; ++t) {
    const TGpsTrack& track = (*tracks)[t];
    pugi::xml_node folder = document.append_child("Folder");
    Add(folder, "name", track.Name);

    TRanges r{};
    // With CommonScale, every track uses the list's ranges, so equal values get equal colours
    // across tracks. Otherwise the ranges start at ±100000 and narrow to the track's points. A
    // track without points keeps those starting values but also draws no step.
    if (CommonScale) {
      r = {tracks->MinHeight, tracks->MaxHeight, tracks->MinSpeed,
           tracks->MaxSpeed,  tracks->MinVario,  tracks->MaxVario};
    } else {
      r = {100000, -100000, 100000, -100000, 100000, -100000};
      for (const TGpsPoint& p : track.Points) {
        r.minAlt = std::min<double>(r.minAlt, p.altitude);
        r.maxAlt = std::max<double>(r.maxAlt, p.altitude);
        r.minSpeed = std::min(r.minSpeed, p.calcHorizSpeed);
        r.maxSpeed = std::max(r.maxSpeed, p.calcHorizSpeed);
        r.minVario = std::min(r.minVario, p.calcVertSpeed);
        r.maxVario = std::max(r.maxVario, p.calcVertSpeed);
      }
    }
    // A route is drawn only when it has points, and its folder comes before the track's line
    // pieces.
    if (track.Route && !track.Route->Points.IsEmpty())
      AddRoute(folder, *track.Route, LineWidth, AltitudeZero);

    pugi::xml_node points = folder.append_child("Folder");
    Add(points, "name", "Points");
    const TGpsPointList& pts = track.Points;
    // text collects the open piece's coordinates and step holds the current step's two tuples.
    // pieceColor, pieceStart and steps describe the open piece.
    std::string text, step;
    TRgb pieceColor;
    bool open = false;
    int steps = 0, pieceStart = 0;
    // Writes the open piece as one placemark. With full, it also gets an extrude element, plus a
    // time span from pts[pieceStart] to pts[endPoint] when IncludeTime is set. The final piece,
    // written with full false, gets neither.
    auto writePiece = [&](int endPoint, bool full) {
      pugi::xml_node pm = points.append_child("Placemark");
      if (full && IncludeTime) {
        pugi::xml_node span = pm.append_child("TimeSpan");
        Add(span, "begin", pts[pieceStart].GetGPXTime());
        Add(span, "end", pts[endPoint].GetGPXTime());
      }
      AddLine(pm, LineColor(pieceColor), LineWidth, AltitudeZero,
              full ? (Extrude ? "1" : "0") : nullptr, text);
    };
    // Step k runs from pts[k-1] to pts[k] and takes the colour of pts[k]; a track of fewer than
    // two points writes no piece.
    for (int k = 1; k < pts.Count(); ++k) {
      const TGpsPoint& p = pts[k];
      TRgb color;
      switch (LegendType) {
        case ltGpsAlt:
          color = CalcAltOrSpeedColor(p.altitude, r.minAlt, r.maxAlt);
          break;
        case ltTrackSpeed:
          color = CalcAltOrSpeedColor(p.calcHorizSpeed, r.minSpeed, r.maxSpeed);
          break;
        case ltVario:
          color = CalcVarioColor(p.calcVertSpeed, r.minVario, r.maxVario);
          break;
        case ltTrackNum:
          // The first track takes the blue end and the last the magenta end; a single track gives
          // maxI 0 and so magenta.
          color = ColorGradient().Lookup(trackCount - 1, t);
          break;
        // The colours the legend gave the points.
        case ltStartDistance:
          color = TRgb::FromColor(p.color);
          break;
      }
      step.clear();
      // Each step repeats its start point, so a piece's text reads "a b b c c d". A new piece
      // begins at pts[k-1], so consecutive pieces share an end point.
      kml::AppendCoordinate(step, pts[k - 1].longitude, pts[k - 1].latitude, pts[k - 1].altitude);
      kml::AppendCoordinate(step, p.longitude, p.latitude, p.altitude);
      // The open piece is written before this step is added when the step's colour is far from the
      // piece's colour, when the coordinates would pass KmlPieceMaxChars, or when the piece
      // already holds KmlPieceMaxSteps steps.
      if (open && (FarApart(color, pieceColor) ||
                   text.size() + step.size() > std::size_t(KmlPieceMaxChars) ||
                   steps >= KmlPieceMaxSteps)) {
        writePiece(k, true);
        open = false;
      }
      if (!open) {
        open = true;
        // A piece keeps the colour of its first step; later steps join it while they stay within
        // 30 per channel of that colour, even if they drift step by step.
        pieceColor = color;
        pieceStart = k - 1;
        steps = 0;
        text.clear();
      }
      text += step;
      ++steps;
    }
    if (open) writePiece(pts.Count() - 1, false);

    if (track.PicPoints) AddPictures(folder, *track.PicPoints, AltitudeZero);
  }
  return kml::DocumentText(doc);
}

bool TKmlTrackConvertor::ConvertToKML(const QString& fileName, QString* error) const {
  return WriteKmlFile(fileName, convertToKml(), error);
}

// Adds one placemark per waypoint with name, description and a two-value coordinate, and no
// styles.
QString TWaypointsConvertor::ConvertToKml(const TGPSWayPointList& waypoints) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("kml");
  root.append_attribute("xmlns") = kml::Kml20Namespace;
  pugi::xml_node folder = root.append_child("Folder");
  Add(folder, "name", "Waypoints from Odyssa");
  for (const TGpsWayPoint& wp : waypoints) {
    pugi::xml_node pm = folder.append_child("Placemark");
    Add(pm, "name", wp.name);
    Add(pm, "description", wp.Description);
    Add(pm.append_child("Point"), "coordinates", kml::Coordinates(wp.longitude, wp.latitude));
  }
  return kml::DocumentText(doc);
}

bool TWaypointsConvertor::ConvertToKML(const TGPSWayPointList& waypoints, const QString& fileName,
                                       QString* error) {
  return WriteKmlFile(fileName, ConvertToKml(waypoints), error);
}
