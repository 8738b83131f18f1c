/*
 * Tests reading and writing GPX: time texts turned into UTC parts, the choice of which trk a
 * project loads, the error raised for a bad number, a write and read round trip that the GPX 1.0
 * schema and GPSBabel also accept, code page transcoding, and the cutting of imported points into
 * trips. The helpers build GPX text inline, so each test shows its own input. Parse wraps
 * ParseGpxDocument and records a failure with the parser's message.
 */
#include "album/track/GpxFile.h"

#include "album/common/NumberText.h"
#include "album/track/GpsTrack.h"
#include "album/track/GpsTrackList.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// EXPECT rather than ASSERT: a parse failure is reported, but the document is still returned and
// the test goes on with it.
pugi::xml_document Parse(const QByteArray& text) {
  pugi::xml_document doc;
  QString error;
  EXPECT_TRUE(ParseGpxDocument(text, doc, &error)) << error.toStdString();
  return doc;
}

// Coordinates are written with six decimals, so Point(46, 7, nullptr) gives lat="46.000000"
// lon="7.000000". A null time leaves out the time element.
QByteArray Point(double lat, double lon, const char* time) {
  return QByteArray("<trkpt lat=\"") + QByteArray::number(lat, 'f', 6) + "\" lon=\"" +
         QByteArray::number(lon, 'f', 6) + "\">" +
         (time ? QByteArray("<time>") + time + "</time>" : QByteArray()) + "</trkpt>";
}

// Each string becomes the body of one trk inside a version 1.0 gpx root. An empty list gives a gpx
// with no tracks.
QByteArray Gpx(const QList<QByteArray>& tracks) {
  QByteArray text = "<?xml version=\"1.0\"?><gpx version=\"1.0\">";
  for (const QByteArray& t : tracks) text += "<trk>" + t + "</trk>";
  return text + "</gpx>";
}

}  // namespace

// The offset is subtracted to reach UTC and may move the day: 00:22:33+01:30 becomes 22:52:33 on
// the 15th, and 23:50-0130 becomes 01:20 on the 17th. Fractions of a second are dropped, and the
// last case shows that slashes and dots are also accepted as separators.
TEST(GpxFile, TimeTexts) {
  struct Case {
    const char* text;
    int y, mo, d, h, mi, s;
  };
  const Case cases[] = {
      {"2011-07-16T10:22:33Z", 2011, 7, 16, 10, 22, 33},
      {"2011-07-16T10:22:33.987Z", 2011, 7, 16, 10, 22, 33},   // fraction dropped
      {"2011-07-16T10:22:33+02:00", 2011, 7, 16, 8, 22, 33},   // back to UTC
      {"2011-07-16T00:22:33.5+01:30", 2011, 7, 15, 22, 52, 33},
      {"2011-07-16T23:50:00-0130", 2011, 7, 17, 1, 20, 0},
      {"2011/7/16 10.22.33", 2011, 7, 16, 10, 22, 33},
  };
  for (const Case& c : cases) {
    const TDateTimeParts p = DecodeDateTime(ParseGPXTime(QString(c.text)));
    // The six parts are compared as one list, so a failure prints every field together with the
    // input text.
    EXPECT_EQ(QList<int>({p.year, p.month, p.day, p.hour, p.minute, p.second}),
              QList<int>({c.y, c.mo, c.d, c.h, c.mi, c.s}))
        << c.text;
  }
  // A time without seconds and an impossible date both throw EConvertError instead of yielding a
  // value.
  EXPECT_THROW(ParseGPXTime(u"2011-07-16T10:22"), EConvertError);
  EXPECT_THROW(ParseGPXTime(u"2011-02-30T10:22:33Z"), EConvertError);
}

// The trk named GNSSALTTRK wins over the one listed first, and only its first trkseg is read: one
// point at 46.5, while the point at 40, 1 in the second segment is left out.
TEST(GpxFile, ProjectFilesPreferTheGpsAltitudeTrackAndTheFirstSegment) {
  pugi::xml_document doc = Parse(Gpx({"<name>Track</name><trkseg>" + Point(46, 7, nullptr) + "</trkseg>",
                                      "<name>GNSSALTTRK</name><trkseg>" + Point(46.5, 7, nullptr) +
                                          "</trkseg><trkseg>" + Point(40, 1, nullptr) + "</trkseg>"}));
  TGpsTrack track;
  track.LoadFromXML(ChooseProjectTrack(doc));
  ASSERT_EQ(track.Points.Count(), 1);
  EXPECT_EQ(track.Points[0].latitude, 46.5);
  EXPECT_EQ(track.Name, QString("GNSSALTTRK"));

  // With no trk named that way, the first trk is used.
  pugi::xml_document unnamed = Parse(Gpx({"<trkseg>" + Point(1, 2, nullptr) + "</trkseg>",
                                          "<trkseg>" + Point(3, 4, nullptr) + "</trkseg>"}));
  TGpsTrack first;
  first.LoadFromXML(ChooseProjectTrack(unnamed));
  EXPECT_EQ(first.Points[0].latitude, 1);
  // A file with waypoints and no trk yields a null node, which tests false.
  EXPECT_FALSE(ChooseProjectTrack(Parse("<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>")));
}

// "46,5" uses a comma as the decimal mark and is rejected. The message counts points from 1, so
// the second trkpt is "point 2".
TEST(GpxFile, BadNumbersStopTheLoadNamingThePoint) {
  pugi::xml_document doc = Parse(Gpx({"<trkseg>" + Point(1, 2, "2020-01-01T00:00:00Z") +
                                      "<trkpt lat=\"46,5\" lon=\"7\"/></trkseg>"}));
  TGpsTrack track;
  try {
    track.LoadFromXML(doc.child("gpx").child("trk"));
    // This line is reached only if LoadFromXML returned without throwing.
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_NE(std::string(e.what()).find("latitude of point 2"), std::string::npos) << e.what();
  }
}

// The name holds an ampersand and angle brackets, so it must be escaped in the XML while still
// serving as the file name.
TEST(GpxFile, WrittenFilesReadBackAndValidate) {
  TGpsTrack track;
  track.Name = "Zürich & <Höhe>";
  const double coords[][3] = {{47.376887123456789, 8.541694987654321, 408.5},
                              {-33.123456789012345, -70.987654321098765, 1e-3}};
  for (const auto& c : coords) {
    auto p = std::make_unique<TGpsPoint>();
    p->latitude = c[0];
    p->longitude = c[1];
    p->altitude = float(c[2]);
    track.Points.Add(std::move(p));
  }
  track.Points[0].datetime = EncodeDateTime(2024, 6, 1, 8, 0, 5);
  track.Points[0].time = 1717228805;
  // A point with no time carries the epoch date: it is written as 1970-01-01T00:00:00Z and read
  // back with time 0.
  track.Points[1].datetime = UnixDateDelta;  // no time: written as 1970
  QTemporaryDir dir;
  // SaveToFileEx takes a directory and names the file after the track, as the path on the next
  // line expects.
  ASSERT_TRUE(track.SaveToFileEx(dir.filePath("tracks")));
  const QString file = dir.filePath("tracks/Zürich & <Höhe>.gpx");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  EXPECT_TRUE(bytes.contains("<time>1970-01-01T00:00:00Z</time>"));

  TGpsTrack read;
  read.LoadFromXML(ChooseProjectTrack(Parse(bytes)));
  EXPECT_EQ(read.Name, track.Name);
  ASSERT_EQ(read.Points.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    // Coordinates are compared as printed by FloatToPointStr, so only the digits that function
    // writes have to survive the round trip.
    EXPECT_EQ(FloatToPointStr(read.Points[i].latitude), FloatToPointStr(coords[i][0]));
    EXPECT_EQ(FloatToPointStr(read.Points[i].longitude), FloatToPointStr(coords[i][1]));
    EXPECT_EQ(read.Points[i].altitude, float(coords[i][2]));
  }
  EXPECT_EQ(read.Points[0].time, 1717228805u);
  EXPECT_EQ(read.Points[1].time, 0u);

  // The published GPX 1.0 schema accepts it, and GPSBabel reads the same points.
  QProcess lint;
  // xmllint validates the file against the schema in the fixtures directory. Exit code 0 means the
  // file is valid, and its stderr explains any failure.
  lint.start("xmllint", {"--noout", "--schema", ODYSSA_FIXTURES "/gpx/gpx10.xsd", file});
  // waitForFinished returns false if the tool cannot start or runs past 30 s, and the ASSERT then
  // stops the test.
  ASSERT_TRUE(lint.waitForFinished(30000));
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
  QProcess babel;
  // -t keeps tracks, and "-F -" sends GPSBabel's GPX output to stdout, which is parsed directly.
  babel.start("gpsbabel", {"-t", "-i", "gpx", "-f", file, "-o", "gpx", "-F", "-"});
  ASSERT_TRUE(babel.waitForFinished(30000));
  TGpsTrack viaBabel;
  viaBabel.LoadFromXML(ChooseProjectTrack(Parse(babel.readAllStandardOutput())));
  ASSERT_EQ(viaBabel.Points.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    // GPSBabel may round, so positions must agree within 1e-7 degrees and altitudes within 1e-3,
    // while times must match exactly.
    EXPECT_NEAR(viaBabel.Points[i].latitude, coords[i][0], 1e-7);
    EXPECT_NEAR(viaBabel.Points[i].longitude, coords[i][1], 1e-7);
    EXPECT_NEAR(viaBabel.Points[i].altitude, coords[i][2], 1e-3);
    EXPECT_EQ(viaBabel.Points[i].time, read.Points[i].time);
  }
}

// The file declares cp1252, so its single bytes must be transcoded before use and must come out as
// the expected name.
TEST(GpxFile, WindowsCodePageFilesAreTranscoded) {
  pugi::xml_document doc = Parse(
      "<?xml version=\"1.0\" encoding=\"cp1252\"?><gpx><trk><name>Z\xFCrich \x80</name></trk></gpx>");
  TGpsTrack track;
  track.LoadFromXML(ChooseProjectTrack(doc));
  EXPECT_EQ(track.Name, QString("Zürich €"));
  pugi::xml_document broken;
  QString error;
  // Unclosed elements make parsing fail and fill in a non-empty error text.
  EXPECT_FALSE(ParseGpxDocument("<gpx><trk>", broken, &error));
  EXPECT_FALSE(error.isEmpty());
}

// A trip is cut at a pause over 600 s (600 s keeps the points together, 601 s splits them) or at a
// jump over 1000 m. Trips left with a single point are dropped, and so is a point whose time goes
// backward. Points without times start a new trip with each trk. pointsPerTrip lists the sizes of
// the trips that survive, in order, and an empty list means no trip at all.
TEST(GpxFile, ImportCutsTrips) {
  auto at = [](double lat, const char* time) { return Point(lat, 7, time); };
  struct Case {
    const char* name;
    QList<QByteArray> tracks;
    QList<int> pointsPerTrip;
  };
  const Case cases[] = {
      {"two days in one trk",
       {"<trkseg>" + at(46, "2020-01-01T10:00:00Z") + at(46.0001, "2020-01-01T10:00:10Z") +
        at(46, "2020-01-02T10:00:00Z") + at(46.0001, "2020-01-02T10:00:10Z") + "</trkseg>"},
       {2, 2}},
      {"a pause of 600 s does not split",
       {"<trkseg>" + at(46, "2020-01-01T10:00:00Z") + at(46.0001, "2020-01-01T10:10:00Z") + "</trkseg>"},
       {2}},
      {"601 s does, leaving single points that are dropped",
       {"<trkseg>" + at(46, "2020-01-01T10:00:00Z") + at(46.0001, "2020-01-01T10:10:01Z") + "</trkseg>"},
       {}},
      {"an isolated point between two gaps gives no trip",
       {"<trkseg>" + at(46, "2020-01-01T10:00:00Z") + at(46.0001, "2020-01-01T10:00:05Z") +
        at(46.0002, "2020-01-01T10:20:00Z") + at(46.0003, "2020-01-01T10:40:00Z") +
        at(46.0004, "2020-01-01T10:40:05Z") + "</trkseg>"},
       {2, 2}},
      {"a jump over 1000 m splits, a point going back in time is dropped",
       {"<trkseg>" + at(46, "2020-01-01T10:00:00Z") + at(46.0001, "2020-01-01T10:00:05Z") +
        at(46.0002, "2020-01-01T09:00:00Z") + at(46.02, "2020-01-01T10:00:10Z") +
        at(46.0201, "2020-01-01T10:00:15Z") + "</trkseg>"},
       {2, 2}},
      {"points without time start a trip with each trk",
       {"<trkseg>" + at(46, nullptr) + at(46.001, nullptr) + "</trkseg>",
        "<trkseg>" + at(47, nullptr) + at(47.001, nullptr) + "</trkseg>"},
       {2, 2}},
  };
  for (const Case& c : cases) {
    // A fresh list for each case keeps the trips of one case out of the next.
    TGpsTrackList list;
    SplitGPXIntoTracks(Parse(Gpx(c.tracks)), list);
    QList<int> counts;
    for (const TGpsTrack& t : list) counts << t.Points.Count();
    EXPECT_EQ(counts, c.pointsPerTrip) << c.name;
  }
}
