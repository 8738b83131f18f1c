#include "album/earth/KmlTrackConvertor.h"
#include "album/earth/Legend.h"
#include "album/track/GpsTrackList.h"
#include "album/track/WayPoints.h"

#include "TrackTestSupport.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <pugixml.hpp>

#include <memory>
#include <vector>

using tracktest::AddFix;
using tracktest::TPath;

namespace {

// The document parsed; fails the test when it is not well-formed.
std::unique_ptr<pugi::xml_document> Parse(const QString& text) {
  auto doc = std::make_unique<pugi::xml_document>();
  const QByteArray bytes = text.toUtf8();
  const pugi::xml_parse_result r = doc->load_buffer(bytes.constData(), std::size_t(bytes.size()));
  EXPECT_TRUE(r) << r.description();
  return doc;
}

std::vector<pugi::xml_node> Pieces(const pugi::xml_document& doc) {
  std::vector<pugi::xml_node> out;
  for (pugi::xpath_node n :
       doc.select_nodes("/kml/Document/Folder/Folder[name='Points']/Placemark"))
    out.push_back(n.node());
  return out;
}

QString PieceColor(pugi::xml_node placemark) {
  return QString::fromUtf8(placemark.select_node("Style/LineStyle/color").node().text().get());
}

// A flight: climbing, gliding, sinking, one fix a second.
TGpsTrack& AddFlight(TGpsTrackList& list, const QString& name, double lat, quint32 start,
                     int seconds = 300) {
  auto track = std::make_unique<TGpsTrack>();
  track->Name = name;
  TPath(*track, lat, 8.5, 1200, start)
      .Turn(seconds / 3, 10, 0, 6, 2)
      .Move(seconds / 3, 12, 90, 0)
      .Move(seconds / 3, 14, 180, -3);
  TGpsTrack& added = *track;
  list.Add(std::move(track));
  tracktest::Compute(added);
  return added;
}

struct TTool {
  int exitCode;
  QByteArray out;
};

TTool RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  return {p.exitCode(), p.readAllStandardOutput() + p.readAllStandardError()};
}

// Positions read back by GPSBabel as "lat,lon,alt" lines, consecutive repeats removed.
QStringList GpsBabelPositions(const QString& kmlFile) {
  const TTool t =
      RunTool("gpsbabel", {"-t", "-i", "kml", "-f", kmlFile, "-o", "unicsv", "-F", "-"});
  EXPECT_EQ(t.exitCode, 0) << t.out.constData();
  QStringList out;
  const QList<QByteArray> lines = t.out.split('\n');
  for (int i = 1; i < lines.size(); ++i) {
    // "number,lat,lon,alt"
    const QString line = QString::fromUtf8(lines[i]).trimmed().section(',', 1, 3);
    if (!line.isEmpty() && (out.isEmpty() || out.last() != line)) out << line;
  }
  return out;
}

QString Expected(double lat, double lon, double alt) {
  return QString::asprintf("%.6f,%.6f,%.1f", lat, lon, alt);
}

}  // namespace

TEST(ColorGradient, EndsMiddleAndPositionsOutsideTheScale) {
  const TColorGradient& g = ColorGradient();
  EXPECT_EQ(g.BaseMax(), 400);
  const struct {
    int maxI, idx;
    TRgb rgb;
  } cases[] = {
      {0, 5, {255, 0, 255}},        // no scale: magenta
      {2, 2, {255, 0, 255}},        // top of three track numbers: position 0
      {2, 1, {0, 255, 55}},         // position 200, start of the green segments
      {2, 0, {0, 3, 255}},          // position 399, the blue end
      {400, 300, {255, 255, 100}},  // position 100: start of segment 3
      {10, -5, {0, 3, 255}},        // below the scale: clamped to the blue end
      {10, 25, {255, 0, 255}},      // above it: the magenta end
      {-3, 1, {0, 3, 255}},         // a negative scale lands outside it too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maxI << "/" << c.idx);
    const TRgb rgb = g.Lookup(c.maxI, c.idx);
    EXPECT_EQ(rgb.r, c.rgb.r);
    EXPECT_EQ(rgb.g, c.rgb.g);
    EXPECT_EQ(rgb.b, c.rgb.b);
  }
  EXPECT_EQ(g.GradFunc(2, 1), 0u + 256u * 255u + 65536u * 55u);
}

TEST(ColorGradient, VarioAndAltitudeColours) {
  EXPECT_EQ(CalcVarioColor(0, -4, 5), (TRgb{0, 255, 55}));             // position 200: green
  EXPECT_EQ(CalcVarioColor(1e-6, -4, 5), (TRgb{255, 255, 100}));       // jumps to 300
  EXPECT_EQ(CalcVarioColor(5, -4, 5), (TRgb{255, 0, 255}));            // strongest climb
  EXPECT_EQ(CalcVarioColor(-4, -4, 5), (TRgb{0, 3, 255}));             // strongest sink
  EXPECT_EQ(CalcVarioColor(3, -4, 0), CalcVarioColor(-1, 0, 0));       // no range: position 0 end
  EXPECT_EQ(CalcAltOrSpeedColor(500, 500, 500), (TRgb{255, 0, 255}));  // constant: magenta
  EXPECT_EQ(CalcAltOrSpeedColor(1000, 1000, 2000), (TRgb{0, 3, 255}));
  EXPECT_EQ(CalcAltOrSpeedColor(2000, 1000, 2000), (TRgb{255, 0, 255}));
  // A value outside the range keeps to the ends instead of reading beyond the gradient.
  EXPECT_EQ(CalcAltOrSpeedColor(2500, 1000, 2000), (TRgb{255, 0, 255}));
  EXPECT_EQ(CalcAltOrSpeedColor(500, 1000, 2000), (TRgb{0, 3, 255}));
}

TEST(KmlTracks, DocumentOrderAndWellFormedForXmllintAndGpsBabel) {
  TGpsTrackList list;
  AddFlight(list, "first <&> \"flight\"", 47.0, 1700000000);
  AddFlight(list, "second", 47.1, 1700003600);
  list.CalculateProperties();
  TKmlTrackConvertor c;
  c.tracks = &list;
  c.LegendType = ltVario;
  c.IncludeTime = true;
  const QString text = c.convertToKml();
  ASSERT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
  auto doc = Parse(text);
  pugi::xml_node kml = doc->child("kml");
  EXPECT_STREQ(kml.attribute("xmlns").value(), "http://earth.google.com/kml/2.0");
  EXPECT_STREQ(kml.child("description").text().get(), "Created by Odyssa");
  QStringList order;
  for (pugi::xml_node n : kml.child("Document").children())
    order << QString::fromUtf8(n.name()) + QString::fromUtf8(n.attribute("id").value());
  EXPECT_EQ(order.join(' '),
            "Stylesn_camera StyleMapmsn_camera Stylesn_letterS StyleMapmsn_letterS "
            "Stylesn_letter2 StyleMapmsn_letter2 Stylesn_letterF StyleMapmsn_letterF name open "
            "Folder Folder");
  EXPECT_STREQ(doc->select_node("/kml/Document/Folder/name").node().text().get(),
               "first <&> \"flight\"");
  const auto pieces = Pieces(*doc);
  ASSERT_GT(pieces.size(), 3u);
  // Full pieces carry a time span and extrude; the last piece of a track neither.
  EXPECT_TRUE(pieces[0].child("TimeSpan"));
  EXPECT_STREQ(pieces[0].select_node("LineString/extrude").node().text().get(), "0");
  EXPECT_STREQ(pieces[0].child("TimeSpan").child("begin").text().get(), "2023-11-14T22:13:20Z");
  const pugi::xml_node last =
      doc->select_node("/kml/Document/Folder[2]/Folder/Placemark[last()]").node();
  EXPECT_FALSE(last.child("TimeSpan"));
  EXPECT_FALSE(last.select_node("LineString/extrude"));

  QTemporaryDir dir;
  const QString file = dir.filePath("tracks.kml");
  QString error;
  ASSERT_TRUE(c.ConvertToKML(file, &error)) << error.toStdString();
  const TTool lint = RunTool("xmllint", {"--noout", file});
  EXPECT_EQ(lint.exitCode, 0) << lint.out.constData();

  // GPSBabel reads every point back, in order.
  QStringList expected;
  for (const TGpsTrack& t : list)
    for (const TGpsPoint& p : t.Points) {
      const QString e = Expected(p.latitude, p.longitude, p.altitude);
      if (expected.isEmpty() || expected.last() != e) expected << e;
    }
  EXPECT_EQ(GpsBabelPositions(file).join('\n').toStdString(), expected.join('\n').toStdString());
}

TEST(KmlTracks, PiecesFollowTheColourAndStayShort) {
  TGpsTrackList list;
  auto track = std::make_unique<TGpsTrack>();
  track->Name = "level";
  TPath(*track, 46.5, 7.0, 800, 1600000000).Move(2000, 15, 45);
  list.Add(std::move(track));
  tracktest::Compute(list[0]);
  list.CalculateProperties();
  TKmlTrackConvertor c;
  c.tracks = &list;
  c.LegendType = ltGpsAlt;
  auto doc = Parse(c.convertToKml());
  const auto pieces = Pieces(*doc);
  ASSERT_GT(pieces.size(), 5u);
  QString previousEnd;
  for (const pugi::xml_node& piece : pieces) {
    // Constant altitude: every step magenta.
    EXPECT_EQ(PieceColor(piece), "FFFF00FF");
    const QString coords =
        QString::fromUtf8(piece.select_node("LineString/coordinates").node().text().get());
    EXPECT_LE(coords.size(), KmlPieceMaxChars);
    const QStringList triples = coords.split(' ', Qt::SkipEmptyParts);
    // Each piece starts where the previous one ended.
    if (!previousEnd.isEmpty()) {
      EXPECT_EQ(triples.first(), previousEnd);
    }
    previousEnd = triples.last();
  }
}

TEST(KmlTracks, TrackNumbersAndStartDistanceColours) {
  TGpsTrackList list;
  for (int i = 0; i < 3; ++i)
    AddFlight(list, "t" + QString::number(i), 47 + i * 0.1, 1700000000, 30);
  list.CalculateProperties();
  TKmlTrackConvertor c;
  c.tracks = &list;
  c.LegendType = ltTrackNum;
  auto doc = Parse(c.convertToKml());
  const char* colours[] = {"FFFF0300", "FF37FF00", "FFFF00FF"};  // blue, green, magenta
  int i = 0;
  for (pugi::xpath_node folder : doc->select_nodes("/kml/Document/Folder")) {
    for (pugi::xpath_node pm : folder.node().select_nodes("Folder[name='Points']/Placemark"))
      EXPECT_EQ(PieceColor(pm.node()), colours[i]) << i;
    ++i;
  }
  EXPECT_EQ(i, 3);

  // By start distance the pieces take the colours the points already have: also the first.
  for (TGpsPoint& p : list[0].Points)
    p.color = TRgb{200, 10, 20}.ToColor();
  c.LegendType = ltStartDistance;
  doc = Parse(c.convertToKml());
  EXPECT_EQ(PieceColor(Pieces(*doc).front()), "FF140AC8");
}

TEST(KmlTracks, PicturePathsCannotBreakTheDocument) {
  TGPSWayPointList pictures;
  for (const char* name : {"/home/a/x\"y<z]]>&.jpg", "C:\\Fotos\\Flug 1.jpg"}) {
    auto p = std::make_unique<TGpsWayPoint>();
    p->name = QString::fromUtf8(name);
    p->latitude = 46;
    p->longitude = 7;
    pictures.Add(std::move(p));
  }
  TGpsTrackList none;
  TKmlTrackConvertor c;
  c.tracks = &none;
  c.picturePoints = &pictures;
  auto doc = Parse(c.convertToKml());
  const pugi::xpath_node_set placemarks =
      doc->select_nodes("/kml/Document/Folder[name='Pictures']/Placemark");
  ASSERT_EQ(placemarks.size(), 2u);
  auto description = [&](std::size_t i) {
    return QString::fromUtf8(placemarks[i].node().child("description").child_value());
  };
  EXPECT_EQ(description(0),
            "<br><img width=500 src=\"file:///home/a/x%22y%3Cz%5D%5D%3E%26.jpg\"></img>");
  EXPECT_EQ(description(1), "<br><img width=500 src=\"file:///C:/Fotos/Flug%201.jpg\"></img>");
  EXPECT_STREQ(placemarks[0].node().select_node("Point/coordinates").node().text().get(), "7,46");
}

TEST(KmlTracks, TriangleRouteLegsAndPoints) {
  TGpsTrackList list;
  TGpsTrack& track = AddFlight(list, "fai", 47, 1700000000, 30);
  list.CalculateProperties();
  track.Route = std::make_unique<TGpsTrack>();
  track.Route->RouteInfo = {rtTriFAI, 42000};
  const double pts[][2] = {{47.0, 8.5}, {47.1, 8.5}, {47.1, 8.7}, {47.0, 8.6}, {47.01, 8.5}};
  for (const auto& p : pts)
    AddFix(*track.Route, p[0], p[1], 1000, 0).name = "TP";
  track.Route->CalculateDistToPrev();
  TKmlTrackConvertor c;
  c.tracks = &list;
  auto doc = Parse(c.convertToKml());
  QStringList names;
  for (pugi::xpath_node n :
       doc->select_nodes("/kml/Document/Folder/Folder[name='Route']/Placemark"))
    names << QString::fromUtf8(n.node().child_value("name"));
  EXPECT_EQ(names.join(' '), "link1 leg1 leg2 link2 leg3 minus Start TP TP TP Finish");
  EXPECT_STREQ(
      doc->select_node("//Placemark[name='minus']/Style/LineStyle/color").node().text().get(),
      "fF00007F");
  EXPECT_STREQ(doc->select_node("//Placemark[name='Finish']/styleUrl").node().text().get(),
               "#msn_letterF");
}

TEST(KmlWaypoints, FolderOfPlacemarksReadBackByGpsBabel) {
  TGPSWayPointList wps;
  for (int i = 0; i < 3; ++i) {
    auto p = std::make_unique<TGpsWayPoint>();
    p->name = "WP" + QString::number(i) + " <&>";
    p->Description = "d" + QString::number(i);
    p->latitude = 46 + i * 0.25;
    p->longitude = -7.5 + i;
    wps.Add(std::move(p));
  }
  QTemporaryDir dir;
  const QString file = dir.filePath("wp.kml");
  ASSERT_TRUE(TWaypointsConvertor::ConvertToKML(wps, file));
  EXPECT_EQ(RunTool("xmllint", {"--noout", file}).exitCode, 0);
  const TTool t = RunTool("gpsbabel", {"-i", "kml", "-f", file, "-o", "unicsv", "-F", "-"});
  EXPECT_EQ(
      QString::fromUtf8(t.out).remove('\r').trimmed().split('\n').mid(1).join('|').toStdString(),
      "1,46.000000,-7.500000,\"WP0 <&>\",\"d0\"|2,46.250000,-6.500000,\"WP1 <&>\",\"d1\"|"
      "3,46.500000,-5.500000,\"WP2 <&>\",\"d2\"");
}

TEST(Legend, RangesBandAndPointColours) {
  TGpsTrackList list;
  AddFlight(list, "a", 47, 1700000000, 60);
  AddFlight(list, "b", 47, 1700000000, 90);
  list.CalculateProperties();
  TLegend legend;
  legend.LegendType = ltTrackNum;
  legend.UpdateLegendMinMax(list);
  EXPECT_EQ(legend.MinValue, 1);
  EXPECT_EQ(legend.MaxValue, 2);
  legend.CalculateColors(list);
  EXPECT_EQ(TRgb::FromColor(list[0].Points[5].color), (TRgb{0, 3, 255}));
  EXPECT_EQ(TRgb::FromColor(list[1].Points[5].color), (TRgb{255, 0, 255}));

  legend.LegendType = ltGpsAlt;
  legend.UpdateLegendMinMax(list);
  EXPECT_DOUBLE_EQ(legend.MinValue, list.MinHeight);
  EXPECT_DOUBLE_EQ(legend.MaxValue, list.MaxHeight);
  legend.BandLow = legend.ValueAt(0.25);
  legend.BandHigh = legend.ValueAt(0.75);
  EXPECT_EQ(legend.GetColor(legend.ValueAt(0.5)), (TRgb{255, 0, 0}));
  EXPECT_NE(legend.GetColor(legend.ValueAt(0.25)), (TRgb{255, 0, 0}));  // strictly between
  EXPECT_EQ(legend.GetColor(legend.MaxValue), (TRgb{255, 0, 255}));
  legend.CalculateColors(list);
  int red = 0;
  for (const TGpsPoint& p : list[1].Points)
    red += p.color == TRgb{255, 0, 0}.ToColor();
  EXPECT_GT(red, 0);
  EXPECT_LT(red, list[1].Points.Count());

  // By start distance nothing is recoloured.
  legend.LegendType = ltStartDistance;
  list[0].Points[0].color = 12345;
  legend.CalculateColors(list);
  EXPECT_EQ(list[0].Points[0].color, 12345u);
}
