// GPX track files of the device tool: the writer's exact and schema-valid text, the reader's
// tracks per segment, its time rule and UTC flag, and its refusals.

#include "devtool/files/GpxTrackFile.h"
#include "tests/devtool/files/TrackFilesFixture.h"

#include "devtool/core/DriverUi.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <optional>

namespace {

// A fixed time passed to every call of BuildGpxTrackText here, so the text compared with the
// golden file comes out the same on each run.
const CalendarTime kNow = MakeCalendarTime(2024, 3, 9, 14, 5, 7);

// Stands in for the user's pick among tracks: it keeps the lines it was offered and returns the
// preset answer, where std::nullopt plays a cancelled choice.
class ScriptedChooser final : public ITrackListChooser {
 public:
  explicit ScriptedChooser(std::optional<int> answer) : fAnswer(answer) {}
  std::optional<int> ChooseTrack(const std::vector<std::string>& lines) override {
    offered = lines;
    return fAnswer;
  }
  std::vector<std::string> offered;

 private:
  std::optional<int> fAnswer;
};

// One track point at the fixed position 46.5, 7.25; extra lands before <time>, so a test can add
// an <ele> element or other child.
std::string Point(const char* time, const char* extra = "") {
  return std::string("<trkpt lat=\"46.5\" lon=\"7.25\">") + extra + "<time>" + time +
         "</time></trkpt>";
}

// Wraps a body in the smallest document the reader takes: an XML declaration and a gpx root with
// version 1.1.
std::string Gpx(const std::string& body) {
  return "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\">" + body + "</gpx>\n";
}

// Expects the parse to fail with -1 and hands back its error text; on a wrong result the first 200
// characters of the input are printed.
std::string ParseError(const std::string& text) {
  GpxTracks tracks;
  std::string error;
  EXPECT_EQ(ParseGpxTrackText(text, tracks, error), -1) << text.substr(0, 200);
  return error;
}

}  // namespace

TEST(GpxTrackFile, WritesTheDocumentedTextThatTheSchemaAccepts) {
  TrackPoints points = SampleLog(3);
  points[1].flags = kPointNewSegment;  // segment flags are not written
  // Negative coordinates, one of them near -180, so the golden text also pins down signs and the
  // digits the writer keeps.
  points[2].latitude = DegreesToSemicircles(-12.0000004);
  points[2].longitude = DegreesToSemicircles(-179.5);
  const std::string text = BuildGpxTrackText(points, kNow, 102);
  ExpectGolden("sample.gpx", text);

  // A missing xmllint fails the test instead of skipping it, so the schema check cannot pass
  // silently.
  if (!HaveProgram("xmllint")) GTEST_FAIL() << "xmllint is not installed (libxml2-utils)";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // Three, 500 and no points: even the empty log must give a document that the schema accepts.
  for (const auto& [name, log] :
       {std::pair{"three.gpx", points}, std::pair{"big.gpx", SampleLog(500)},
        std::pair{"empty.gpx", TrackPoints{}}}) {
    const QString path = folder.filePath(name);
    WriteBytes(path.toStdString(), BuildGpxTrackText(log, kNow));
    std::string errors;
    // xmllint exits with 0 only when the file validates against the GPX 1.1 schema from the
    // fixtures; its messages go to errors for the failure text.
    EXPECT_EQ(
        RunProgram("xmllint",
                   {"--noout", "--schema", QString::fromStdString(FixturePath("gpx11.xsd")), path},
                   &errors),
        0)
        << name << ": " << errors;
  }
}

TEST(GpxTrackFile, ReadsBackWhatItWritesAsUtc) {
  const TrackPoints points = SampleLog(300);
  GpxTracks tracks;
  std::string error;
  // Written and read by the same module, the log must come back as exactly one track.
  ASSERT_EQ(ParseGpxTrackText(BuildGpxTrackText(points, kNow), tracks, error), 1) << error;
  ASSERT_EQ(tracks.tracks[0].size(), points.size());
  EXPECT_TRUE(tracks.utc[0]);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TrackPointRecord& p = tracks.tracks[0][i];
    EXPECT_EQ(p.time, points[i].time) << i;
    // Positions pass through decimal degrees in the text, so they return within a few semicircles,
    // not exactly.
    EXPECT_NEAR(p.latitude, points[i].latitude, 6) << i;
    EXPECT_NEAR(p.longitude, points[i].longitude, 6) << i;
    EXPECT_EQ(p.gpsAltitude, points[i].gpsAltitude) << i;
    // The segment flag is not written (see the comment above the build), yet the reader sets it on
    // the first point of each track.
    EXPECT_EQ(p.flags, i == 0 ? kPointNewSegment : 0) << i;
  }
}

TEST(GpxTrackFile, EverySegmentWithPointsIsATrackToChooseFrom) {
  // Two segments with points, an empty one in between, a second trk of three points whose times
  // have no Z, and a route; only segments with points count, so three tracks result and the route
  // is left out.
  const std::string text = Gpx(
      "<trk><trkseg>" + Point("2021-07-04T09:00:00Z") + Point("2021-07-04T09:00:01Z") +
      "</trkseg><trkseg/><trkseg>" + Point("2021-07-04T10:30:00Z") +
      "</trkseg></trk><trk><trkseg>" + Point("2021-07-05T08:00:00") + Point("2021-07-05T08:00:02") +
      Point("2021-07-05T08:00:04") + "</trkseg></trk>" + "<rte><rtept lat=\"1\" lon=\"2\"/></rte>");
  GpxTracks tracks;
  std::string error;
  ASSERT_EQ(ParseGpxTrackText(text, tracks, error), 3) << error;
  EXPECT_EQ(tracks.tracks[0].size(), 2u);
  EXPECT_EQ(tracks.tracks[2].size(), 3u);
  // Each track's UTC flag follows its own times: the third track's times lack a zone, so it alone
  // is false.
  EXPECT_EQ(tracks.utc, (std::vector<bool>{true, true, false}));
  for (const TrackPoints& track : tracks.tracks)
    EXPECT_EQ(track.front().flags, kPointNewSegment);

  ScopedDriverUi ui;
  ScriptedChooser chooser(2);
  TrackFileResult result;
  // The chooser picks index 2, and ReadGpxTrack returns that track's point count, 3.
  ASSERT_EQ(ReadGpxTrack(text, &chooser, result), 3);
  // Each offered line is the date and time of a track's first point, separated by three spaces.
  EXPECT_EQ(chooser.offered,
            (std::vector<std::string>{"2021-07-04   09:00:00", "2021-07-04   10:30:00",
                                      "2021-07-05   08:00:00"}));
  EXPECT_FALSE(result.utc);
  ScriptedChooser cancel(std::nullopt);
  // Cancelling gives 0, and the result from the earlier pick stays as it was.
  EXPECT_EQ(ReadGpxTrack(text, &cancel, result), 0);
  EXPECT_EQ(result.points.size(), 3u);  // a cancelled choice changes nothing
  // Neither the choice nor the cancel raises a message box.
  EXPECT_TRUE(ui->Boxes().empty());

  // A real file with eight track segments, one of them empty.
  const std::string real = ReadBytes(std::string(ODYSSA_FIXTURES) + "/waypoints/real/gpxpy__cerknicko-jezero.gpx");
  // Eight segments with one empty give seven tracks.
  ASSERT_EQ(ParseGpxTrackText(real, tracks, error), 7) << error;
  EXPECT_EQ(tracks.tracks[0].size(), 173u);
}

TEST(GpxTrackFile, TimesFollowTheIsoRule) {
  const GpsTime day = CalendarToGpsTime(MakeCalendarTime(2021, 7, 4));
  const struct {
    const char* text;
    bool ok;
    GpsTime time;
    bool utc;
  } cases[] = {
      {"2021-07-04T09:05:03.5Z", true, day + 9 * 3600 + 5 * 60 + 4, true},
      {"2021-07-04T09:05:03.499Z", true, day + 9 * 3600 + 5 * 60 + 3, true},
      {"2021-07-04T11:05:03+02:00", true, day + 9 * 3600 + 5 * 60 + 3, true},
      {"2021-07-04T11:05:03+0200", true, day + 9 * 3600 + 5 * 60 + 3, true},
      {"2021-07-04T07:35:03-01:30:00", true, day + 9 * 3600 + 5 * 60 + 3, true},
      {"2021-07-04T09:05:03", true, day + 9 * 3600 + 5 * 60 + 3, false},
      {"2021-7-4T9:5:3", true, day + 9 * 3600 + 5 * 60 + 3, false},
      {"2021-07-04T23:59:59.9Z", true, day + 86400, true},
      {"1989-12-31T00:00:00Z", true, 0, true},
      {"2021-07-04T09:05Z", false, 0, false},
      {"2021-07-04 09:05:03Z", false, 0, false},
      {"2021-07-04T09:05:03z", false, 0, false},
      {"2021-07-04T09:05:03+2:00", false, 0, false},
      {"2021-07-04T09:05:03+02:0", false, 0, false},
      {"2021-07-04T09:05:03.Z", false, 0, false},
      {"2021-13-04T09:05:03Z", false, 0, false},
      {"2021-07-04T24:00:00Z", false, 0, false},
      {"1989-12-30T23:59:59Z", false, 0, false},
      {"1989-12-31T00:30:00+01:00", false, 0, false},
      {"2200-01-01T00:00:00Z", false, 0, false},
      {"99999999999-07-04T09:05:03Z", false, 0, false},
  };
  for (const auto& c : cases) {
    // Starting values unlike every expected result make a parse that reports success without
    // writing its outputs fail.
    GpsTime time = 12345;
    bool utc = !c.utc;
    EXPECT_EQ(ParseIsoTime(c.text, time, utc), c.ok) << c.text;
    // On a refused text the outputs are not checked.
    if (!c.ok) continue;
    EXPECT_EQ(time, c.time) << c.text;
    EXPECT_EQ(utc, c.utc) << c.text;
  }
}

TEST(GpxTrackFile, RefusesBadPointsNamingThePosition) {
  const std::string first = Point("2021-07-04T09:00:00Z");
  // Puts the given points into the only segment of the only track, so positions in the errors
  // count from 1 within it.
  auto seg = [](const std::string& points) {
    return Gpx("<trk><trkseg>" + points + "</trkseg></trk>");
  };
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {seg(first + Point("yesterday")), "Bad time data for position 2"},
      {seg(first + Point("1970-01-01 00:00:00Z")), "Bad time data for position 2"},
      {seg(first + Point("2021-07-04T09:00:01Z", "<ele>high</ele>")),
       "Bad height data for position 2"},
      {seg(first + Point("2021-07-04T09:00:01Z", "<ele>1e300</ele>")),
       "Bad height data for position 2"},
      {seg("<trkpt lon=\"2\"><time>2021-07-04T09:00:00Z</time></trkpt>"),
       "Missing/bad latitude data in position 1"},
      {seg("<trkpt lat=\"90.5\" lon=\"2\"><time>2021-07-04T09:00:00Z</time></trkpt>"),
       "Missing/bad latitude data in position 1"},
      {seg("<trkpt lat=\"45\" lon=\"nan\"><time>2021-07-04T09:00:00Z</time></trkpt>"),
       "Missing/bad longitude data in position 1"},
      {Gpx("<trk><trkseg></trkseg></trk><wpt lat=\"1\" lon=\"2\"/>"), "No tracks found"},
      {"<?xml version=\"1.0\"?>\n<gpx><trk><trkseg>" + first,
       "Nesting level not zero at end-of-file"},
      {"<?xml version=\"1.0\"?>\n<gpx><trk><trkseg>" + first.substr(0, 30),
       "End-of-file encountered within a tag"},
      {Gpx("<!-- unterminated comment"), "End-of-file encountered within a tag"},
      {"", "No tags found"},
      {std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "No tags found"},
  };
  // The cases cover the malformed time (a space for T), an unreadable or too large <ele>, latitude
  // 90.5, a NaN longitude, a file whose only segment is empty, unclosed tags, a truncated tag, an
  // unclosed comment, and empty or binary input.
  for (const auto& c : cases)
    EXPECT_EQ(ParseError(c.text), c.error) << c.text.substr(0, 200);

  // Latitude 90 and longitude -180 are positions like any other here.
  GpxTracks tracks;
  std::string error;
  // Both bounds are inclusive: latitude 90 and longitude -180 parse without error.
  EXPECT_EQ(ParseGpxTrackText(seg("<trkpt lat=\"90\" lon=\"-180\"><time>2021-07-04T09:00:00Z</time>"
                                  "</trkpt>"),
                              tracks, error),
            1)
      << error;
}

// Points without a usable time, as other programs write them (a unit that never had a fix, a
// drawn route): none, an empty one, 1970, the second before the GPS epoch. The track reads with
// those times marked invalid and is not UTC; whatever writes it then treats it as timeless.
TEST(GpxTrackFile, PointsWithoutAUsableTimeReadWithTheirTimeMarkedInvalid) {
  // A fixture of four points whose times are all unusable.
  const std::string text = ReadBytes(std::string(ODYSSA_FIXTURES) + "/trackfiles/no-times.gpx");
  TrackFileResult result;
  ASSERT_EQ(ReadGpxTrack(text, nullptr, result), 4);
  for (const TrackPointRecord& p : result.points)
    EXPECT_EQ(p.time, kGpsTimeNone);
  EXPECT_FALSE(result.utc);
  EXPECT_TRUE(HasInvalidPointTime(result.points));
  // gpsAltitude counts tenths of a metre (the KML animation test writes 12349 as 1234 m), so 12030
  // is 1203.0 m.
  EXPECT_EQ(result.points[3].gpsAltitude, 12030);
  EXPECT_EQ(result.points[3].latitude, DegreesToSemicircles(46.503));

  // One such point among timed ones keeps its place; the others keep their times.
  GpxTracks tracks;
  std::string error;
  // The middle point has no <time> at all; it still takes index 1 with kGpsTimeNone, and its
  // neighbours keep their parsed times.
  ASSERT_EQ(ParseGpxTrackText(Gpx("<trk><trkseg>" + Point("2021-07-04T09:00:00Z") +
                                  "<trkpt lat=\"1\" lon=\"2\"/>" + Point("2021-07-04T09:00:02Z") +
                                  "</trkseg></trk>"),
                              tracks, error),
            1)
      << error;
  ASSERT_EQ(tracks.tracks[0].size(), 3u);
  EXPECT_EQ(tracks.tracks[0][1].time, kGpsTimeNone);
  EXPECT_EQ(tracks.tracks[0][2].time, CalendarToGpsTime(MakeCalendarTime(2021, 7, 4, 9, 0, 2)));
}

TEST(GpxTrackFile, ManySegmentsAreRefusedWithoutExhaustingAnything) {
  std::string segments;
  // 101 segments that each hold one point exceed the segment limit.
  for (int i = 0; i < 101; ++i)
    segments += "<trkseg>" + Point("2021-07-04T09:00:00Z") + "</trkseg>";
  EXPECT_EQ(ParseError(Gpx("<trk>" + segments + "</trk>")), "Too many track segments");

  std::string empty;
  // Empty segments do not count against the limit: 100000 of them read as a file without tracks,
  // not as too many segments.
  for (int i = 0; i < 100000; ++i)
    empty += "<trkseg></trkseg>";
  EXPECT_EQ(ParseError(Gpx("<trk>" + empty + "</trk>")), "No tracks found");

  std::string full;
  for (int i = 0; i < 100000; ++i)
    full += "<trkseg>" + Point("2021-07-04T09:00:00Z") + "</trkseg>";
  // The same number of segments with points is refused with the limit text, not read in full.
  EXPECT_EQ(ParseError(Gpx("<trk>" + full + "</trk>")), "Too many track segments");
}

TEST(GpxTrackFile, ReaderAndWriterReportInBoxes) {
  ScopedDriverUi ui;
  TrackFileResult result;
  // A root that is never closed: the read returns 0 and reports in a box with its own caption.
  EXPECT_EQ(ReadGpxTrack("<?xml?><gpx>", nullptr, result), 0);
  ASSERT_EQ(ui->Boxes().size(), 1u);
  EXPECT_EQ(ui->Boxes()[0].caption, "Parsing track log file");
  EXPECT_EQ(ui->Boxes()[0].text, "Nesting level not zero at end-of-file");

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The target is the folder itself, which cannot be written as a file, so the write returns -1
  // and adds a second box.
  EXPECT_EQ(WriteGpxTrack(folder.path().toStdString(), FileCreation::Replace, SampleLog(2)), -1);
  ASSERT_EQ(ui->Boxes().size(), 2u);
  EXPECT_EQ(ui->Boxes()[1].caption, "Save GPX track log file");
}
