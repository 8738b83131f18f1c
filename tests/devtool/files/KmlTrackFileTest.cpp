// The device tool's KML track files: the trip folder's exact text, the track hash and its states,
// logs without usable times, the reader's refusals and limits, and the flight-log save with
// append.

#include "devtool/files/KmlTrackFile.h"
#include "tests/devtool/files/TrackFilesFixture.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/SecurityKeys.h"
#include "devtool/tracklog/IgcFile.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <optional>

namespace {

// The first values of the sample log's offsets and pressure altitudes as written.
constexpr std::string_view kOffsets = "<SecondsFromTimeOfFirstPoint>\r\n0 2 4 6";
constexpr std::string_view kPressure = "<PressureAltitude>\r\n1190 1193";

// Parses an IGC fixture and expects at least one point; on failure the parser's error is printed.
TrackPoints IgcFlight(const char* name) {
  IgcParseResult parsed;
  EXPECT_GT(ParseIgcText(ReadBytes(std::string(ODYSSA_FIXTURES "/igc/") + name), parsed), 0)
      << parsed.error;
  return parsed.points;
}

// A trip of points as the downloads build it: hash, UTC and pressure altitudes on.
KmlTrip Trip(TrackPoints& points, OptimiseSettings settings = {}) {
  KmlTrip trip;
  trip.hash = true;
  trip.utc = true;
  trip.pressure = true;
  // Written into the track's Metadata as v="1.02".
  trip.version = 102;
  // No third argument is given, and the preparation must succeed with 0.
  EXPECT_EQ(PrepareKmlTrip(points, settings, nullptr, trip), 0);
  return trip;
}

// Puts one trip folder between the shared document header and footer; title and instrument are
// part of the written text, and the instrument is among what the hash covers.
std::string Document(const KmlTrip& trip, std::string_view title = "2023-07-16",
                     const std::optional<std::string>& instrument = "Test unit") {
  std::string text = kKmlDocumentHeader;
  EXPECT_EQ(BuildKmlTrip(trip, title, instrument, text), 0);
  return text + kKmlDocumentFooter;
}

// The one track of a KML text, decoded.
TrackFileResult Decode(const std::string& text) {
  std::vector<KmlTrackText> tracks;
  std::string error;
  TrackFileResult result;
  // Exactly one track must be found; the check below keeps a failed search from indexing an empty
  // list.
  EXPECT_EQ(FindKmlTracks(text, tracks, error), 1) << error;
  if (tracks.size() == 1) {
    EXPECT_GT(DecodeKmlTrack(tracks[0], result, error), 0) << error;
  }
  return result;
}

// With an error pointer given, the read's failure text comes back here; the box path appears when
// the pointer is missing.
std::string ReadError(const std::string& text) {
  TrackFileResult result;
  std::string error;
  EXPECT_EQ(ReadKmlTrack(text, true, nullptr, result, &error), 0) << text.substr(0, 300);
  return error;
}

// Replaces only the first occurrence; a missing pattern fails the test and leaves the text
// unchanged.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Scripted dialogs for the save: every save question is recorded and answered with choice, and
// every existing-file question is counted and answered with existing.
class ScriptedSaveDialogs final : public IKmlSaveDialogs {
 public:
  std::optional<Choice> AskSaveFile(const std::string& title,
                                    const std::vector<std::string>& filters,
                                    const std::string& folder,
                                    const std::string& proposedName) override {
    asked.push_back(title + "|" + filters.front() + "|" + folder + "|" + proposedName);
    return choice;
  }
  Existing AskExisting(const std::string&) override {
    ++existingAsked;
    return existing;
  }
  std::optional<Choice> choice;
  Existing existing = Existing::Cancel;
  std::vector<std::string> asked;
  int existingAsked = 0;
};

// Always picks the last offered track and keeps the lines it was shown.
class LastOfList final : public ITrackListChooser {
 public:
  std::optional<int> ChooseTrack(const std::vector<std::string>& lines) override {
    offered = lines;
    return static_cast<int>(lines.size()) - 1;
  }
  std::vector<std::string> offered;
};

}  // namespace

TEST(KmlTrackFile, WritesTheDocumentedTripFolder) {
  TrackPoints points = IgcFlight("xcscore__marcourt.igc");
  // The flight fixture gives 221 points.
  ASSERT_EQ(points.size(), 221u);
  KmlTrip trip = Trip(points);
  // These fields and the download time are part of the golden text.
  trip.civlId = 1234;
  trip.compId = 56;
  trip.downloaded = MakeCalendarTime(2021, 3, 6, 18, 30, 5);
  const std::string text =
      Document(trip, "Marcourt <local> \xE9t\xE9", std::string("  SKYTRAXX \"2.1\" & <x>\t"));
  ExpectGolden("flight.kml", text);
  // The title is UTF-8 with "<" and ">" as "&lt" and "&gt" without semicolon; the instrument
  // text is normalised and escaped for its attribute.
  EXPECT_NE(text.find("<![CDATA[Marcourt &ltlocal&gt \xC3\xA9t\xC3\xA9\r\n<pre>\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("instrument=\"SKYTRAXX &quot;2.1&quot; &amp; &lt;x&gt;\""),
            std::string::npos);
  const TrackFileResult read = Decode(text);
  // A trip prepared with hash on reads back verified.
  EXPECT_EQ(read.hashState, kHashVerified);
  EXPECT_TRUE(read.utc);
}

TEST(KmlTrackFile, ReadsBackItsTrackAndTellsWhetherTheHashFits) {
  TrackPoints points = SampleLog(60);
  const KmlTrip trip = Trip(points);
  const std::string text = Document(trip);
  const TrackFileResult read = Decode(text);
  EXPECT_EQ(read.hashState, kHashVerified);
  EXPECT_TRUE(read.utc);
  ASSERT_EQ(read.points.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TrackPointRecord& p = read.points[i];
    EXPECT_EQ(p.time, points[i].time) << i;
    EXPECT_NEAR(p.latitude, points[i].latitude, 6) << i;
    EXPECT_NEAR(p.longitude, points[i].longitude, 6) << i;
    // Within 5 tenths: the GPS altitude is written in whole metres.
    EXPECT_NEAR(p.gpsAltitude, points[i].gpsAltitude, 5) << i;  // whole metres
    // Pressure altitude is written in units the reader restores exactly.
    EXPECT_EQ(p.pressureAltitude, points[i].pressureAltitude) << i;
    EXPECT_EQ(p.flags, i == 0 ? kPointNewSegment : 0) << i;
  }

  // Any edit of what the hash covers is seen; line breaks are not part of it.
  const std::string firstTuple = "7.530000,46.500000,1200 ";  // in the track's coordinates
  ASSERT_NE(text.find(firstTuple), std::string::npos);
  const struct {
    std::string text;
    int state;
  } edits[] = {
      {Replaced(text, firstTuple, "7.530001,46.500000,1200 "), kHashMismatch},
      {Replaced(text, firstTuple, "7.530000,46.500000,1201 "), kHashMismatch},
      {Replaced(text, kOffsets, "<SecondsFromTimeOfFirstPoint>\r\n0 2 5 6"), kHashMismatch},
      {Replaced(text, kPressure, "<PressureAltitude>\r\n1190 1194"), kHashMismatch},
      {Replaced(text, "instrument=\"Test unit\"", "instrument=\"Test unit2\""), kHashMismatch},
      {Replaced(text, "2023-07-16T10:00:00Z", "2023-07-16T10:00:01Z"), kHashMismatch},
      // The values are compared as the writer prints them, not as the file spells them.
      {Replaced(text, kOffsets, "<SecondsFromTimeOfFirstPoint>\r\n0\r\n2    4 6"), kHashVerified},
      {Replaced(text, firstTuple, "7.530000,46.500000,1200.0 "), kHashVerified},
      {Replaced(text, "hash=\"", "hush=\""), kHashNone},
  };
  // The index of the failing edit is printed with the failure.
  for (const auto& edit : edits)
    EXPECT_EQ(Decode(edit.text).hashState, edit.state) << &edit - edits;

  // The hash key is shared state: another key makes the same text a mismatch, and the default is
  // restored so later tests verify.
  ASSERT_EQ(SetKmlHashKey("Another17CharKey!"), 0);
  EXPECT_EQ(Decode(text).hashState, kHashMismatch);
  ASSERT_EQ(SetKmlHashKey(kKmlHashKeyDefault), 0);

  // A log read from a file is written without hash.
  KmlTrip unsigned_ = trip;
  // With hash off the writer leaves out the attribute, and the reader reports kHashNone, not a
  // mismatch.
  unsigned_.hash = false;
  const std::string plain = Document(unsigned_);
  EXPECT_EQ(plain.find("hash="), std::string::npos);
  EXPECT_EQ(Decode(plain).hashState, kHashNone);
}

TEST(KmlTrackFile, LogWithAnInvalidTimeGetsIndexTimesWithoutZ) {
  // Each of the three invalid-time markers is checked with the same expectations.
  for (const GpsTime invalid : {kGpsTimeNone, kGpsTimeInvalid, kGpsTimeInvalidAlt}) {
    TrackPoints points = SampleLog(30);
    points[7].time = invalid;
    const KmlTrip trip = Trip(points);
    // Preparing a log with any invalid time turns UTC off.
    EXPECT_FALSE(trip.utc);
    const std::string text = Document(trip);
    // The first point's time becomes GpsTime 0 without Z, and each point gets 5 seconds per index:
    // point 29 reads 145.
    EXPECT_NE(text.find("time_of_first_point=\"1989-12-31T00:00:00\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("<SecondsFromTimeOfFirstPoint>\r\n0 5 10 15 20"), std::string::npos);
    const TrackFileResult read = Decode(text);
    EXPECT_FALSE(read.utc);
    EXPECT_EQ(read.hashState, kHashVerified);
    EXPECT_EQ(read.points[29].time, 145u);

    // BuildKmlTrip does the same for a trip whose points were not prepared.
    TrackPoints raw = SampleLog(30);
    raw[0].time = invalid;
    KmlTrip direct;
    direct.points = raw;
    direct.utc = true;
    std::string folder;
    ASSERT_EQ(BuildKmlTrip(direct, "", std::nullopt, folder), 0);
    EXPECT_NE(folder.find("time_of_first_point=\"1989-12-31T00:00:00\"\r\n"), std::string::npos);
    // With no instrument given the attribute is written as unknown.
    EXPECT_NE(folder.find("instrument=\"unknown\""), std::string::npos);
    EXPECT_EQ(raw[0].time, invalid);  // the caller's points are not changed
  }
}

TEST(KmlTrackFile, RoutesNotComputedAreCommentsAndAMissingFaiTriangleIsWrittenEmpty) {
  TrackPoints points = SampleLog(40);
  OptimiseSettings settings;
  // Turning off loop optimisation leaves two routes uncomputed; they appear as XML comments, not
  // placemarks.
  settings.noLoopOptimisation = true;
  const std::string text = Document(Trip(points, settings));
  EXPECT_NE(text.find("    <!--Out-and-return not computed-->\r\n"), std::string::npos);
  EXPECT_NE(text.find("    <!--Flat triangle not computed-->\r\n"), std::string::npos);
  // The FAI triangle is still written, with all five track indexes 0.
  EXPECT_NE(
      text.find("type=\"distance_fai_triangle\">\r\n        <FsInfo track_idx=\"0 0 0 0 0\"/>"),
      std::string::npos);
  EXPECT_NE(text.find("FAI triangle (max allowable gap 800)\r\n\r\nPos."), std::string::npos);
  // Its text table lists the single point and a sum of 0.00.
  EXPECT_NE(text.find(" E     1  10:00:00  N 46  30  00.00  E 007  31  48.00  0.00\r\n" +
                      std::string(50, ' ') + "Sum  0.00\r\n"),
            std::string::npos);
  EXPECT_EQ(text.find("type=\"distance_out_and_return\""), std::string::npos);
}

TEST(KmlTrackFile, ReaderRefusesBrokenFilesWithClearTexts) {
  TrackPoints points = SampleLog(10);
  const std::string good = Document(Trip(points));
  // Keeps the document from the first track placemark on, for building many folders below.
  const std::string track = good.substr(
      good.find("    <Placemark>\r\n      <Metadata src=\"Navdrop\" v=\"1.02\" type=\"track\">"));
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"", "No tags found"},
      {"\xFF\xFE<Document/>", "Unknown BOM before opening tag"},
      {"<Document><Folder/></Document>", "No track log found"},
      {Replaced(good, "type=\"track\">", "type=\"track\"><Metadata type=\"track\"/>"),
       "Multiple tracks in one <Placemark> element"},
      {Replaced(good, "  </Folder>", "<Placemark><Metadata type=\"track\"/></Placemark></Folder>"),
       "Multiple tracks in one <Folder> element"},
      {Replaced(good, "<FsInfo time", "<FsInfx time"), "Tag <FsInfx> is terminated by </FsInfo>"},
      {"<Document><Placemark><Metadata type='track'/></Placemark></Document>",
       "No track log information found"},
      {"<Document><Placemark><Metadata type='track'><FsInfo time_of_first_point='2020-01-01T00:00:"
       "00Z'/></Metadata><LineString><coordinates>1,2,3</coordinates></LineString></Placemark>"
       "</Document>",
       "No track log time offsets found"},
      {"<Document><Placemark><Metadata type='track'><FsInfo time_of_first_point='2020-01-01T00:00:"
       "00Z'><SecondsFromTimeOfFirstPoint>0</SecondsFromTimeOfFirstPoint></FsInfo></Metadata>"
       "</Placemark></Document>",
       "No track log positions found"},
      {Replaced(good, "2023-07-16T10:00:00Z", "16.07.2023"), "Bad time_of_first_point"},
      {Replaced(good, kOffsets, "<SecondsFromTimeOfFirstPoint>\r\n0 2 x 6"),
       "Bad <SecondsFromTimeOfFirstPoint> data"},
      {Replaced(good, kOffsets, "<SecondsFromTimeOfFirstPoint>\r\n0 2 -400000000000 6"),
       "Bad <SecondsFromTimeOfFirstPoint> data"},
      {Replaced(good, kPressure, "<PressureAltitude>\r\n1190 high"), "Bad <PressureAltitude> data"},
      {Replaced(good, kPressure, "<PressureAltitude>\r\n1190"),
       "Bad number of positions in <PressureAltitude>"},
      {Replaced(good, "7.530000,46.500000,1200 ", "7.53;46.5 "), "Bad <coordinates> data"},
      {Replaced(good, "7.530000,46.500000,1200 ", "7.53,95,1200 "), "Bad <coordinates> data"},
      {Replaced(good, "7.530000,46.500000,1200 ", "1,2,3,4 "), "Bad <coordinates> data"},
      {Replaced(good, "7.530000,46.500000,1200 ", ""), "Bad number of positions in <coordinates>"},
      {good.substr(0, good.size() - 40), "Nesting level not zero at end-of-file"},
      {good.substr(0, good.find("hash=") + 10), "End-of-file encountered within a tag"},
      {Replaced(good, "<open>1</open>", "<!-- open"), "End-of-file encountered within a tag"},
      {std::string("\0\0\0\0<Document>", 14), "Unknown BOM before opening tag"},
  };
  // The index of the failing case is printed with the failure.
  for (const auto& c : cases)
    EXPECT_EQ(ReadError(c.text), c.error) << &c - cases;
  ASSERT_FALSE(track.empty());

  // More than 50 tracks: the first 50 are read and a notice says so.
  std::string many = kKmlDocumentHeader;
  // Sixty folders, each holding the same ten-point track.
  for (int i = 0; i < 60; ++i)
    many += "<Folder>" + track.substr(0, track.find("  </Folder>")) + "</Folder>";
  many += kKmlDocumentFooter;
  ScopedDriverUi ui;
  LastOfList chooser;
  TrackFileResult result;
  // Only the first 50 are offered; the last one's 10 points are read, and a box tells of the cut.
  EXPECT_EQ(ReadKmlTrack(many, false, &chooser, result), 10);
  EXPECT_EQ(chooser.offered.size(), 50u);
  EXPECT_EQ(chooser.offered.front(), "2023-07-16   10:00:00");
  ASSERT_EQ(ui->Boxes().size(), 1u);
  EXPECT_EQ(ui->Boxes()[0].text, "Number of tracks limited to 50");

  // Without an error pointer the failure goes to a box with the parsing caption.
  EXPECT_EQ(ReadKmlTrack("<Document/>", false, nullptr, result), 0);
  EXPECT_EQ(ui->Boxes().back().caption, "Parsing track log file");
  EXPECT_EQ(ui->Boxes().back().text, "No track log found");
}

TEST(KmlTrackFile, SavesForTheFlightLogServiceAndAppendsKeepingEarlierTrips) {
  ScopedDriverUi ui;
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  TrackPoints first = SampleLog(30);
  // A second log starting on the next day, so the appended file offers two dates.
  TrackPoints second = SampleLog(20, CalendarToGpsTime(MakeCalendarTime(2023, 7, 17, 12, 30)));
  const KmlTrip tripA = Trip(first), tripB = Trip(second);
  const std::string path = folder.filePath("flights.kml").toStdString();

  ScriptedSaveDialogs dialogs;
  std::string lastFolder = "/nowhere";
  // The chosen path has no extension; the save adds .kml.
  dialogs.choice = IKmlSaveDialogs::Choice{folder.filePath("flights").toStdString(), 0};
  ASSERT_EQ(SaveAviarchiveKml(tripA, "First", "Unit", dialogs, lastFolder), 0);
  // The dialog opens in lastFolder and proposes a name from the trip's first time.
  EXPECT_EQ(dialogs.asked.front(),
            "Save track for Aviarchive|Aviarchive files (*.kml)|/nowhere|2023-07-16_10-00");
  // After a save, lastFolder holds the folder that was chosen.
  EXPECT_EQ(lastFolder, folder.path().toStdString());
  // A new file raises no existing-file question.
  EXPECT_EQ(dialogs.existingAsked, 0);
  const std::string before = ReadBytes(path);
  EXPECT_EQ(before, Document(tripA, "First", "Unit"));

  dialogs.choice->path = path;
  dialogs.existing = IKmlSaveDialogs::Existing::Append;
  // Append keeps the earlier folder and adds the new one before the footer.
  ASSERT_EQ(SaveAviarchiveKml(tripB, "Second", "Unit", dialogs, lastFolder), 0);
  const std::string appended = ReadBytes(path);
  const std::string folderA = before.substr(
      before.find("  <Folder>"), before.rfind(kKmlDocumentFooter) - before.find("  <Folder>"));
  std::string folderB;
  ASSERT_EQ(BuildKmlTrip(tripB, "Second", "Unit", folderB), 0);
  EXPECT_EQ(appended, kKmlDocumentHeader + folderA + folderB + kKmlDocumentFooter);
  LastOfList chooser;
  TrackFileResult result;
  // The chooser takes the later trip, which gives its 20 points and a hash that still verifies
  // after the append.
  ASSERT_EQ(ReadKmlTrack(appended, false, &chooser, result), 20);
  EXPECT_EQ(chooser.offered,
            (std::vector<std::string>{"2023-07-16   10:00:00", "2023-07-17   12:30:00"}));
  EXPECT_EQ(result.hashState, kHashVerified);

  dialogs.existing = IKmlSaveDialogs::Existing::Cancel;
  // Cancel leaves the file as it was and still returns 0.
  ASSERT_EQ(SaveAviarchiveKml(tripA, "Third", "Unit", dialogs, lastFolder), 0);
  EXPECT_EQ(ReadBytes(path), appended);
  dialogs.existing = IKmlSaveDialogs::Existing::Overwrite;
  // Overwrite gives back exactly the single-trip text.
  ASSERT_EQ(SaveAviarchiveKml(tripA, "First", "Unit", dialogs, lastFolder), 0);
  EXPECT_EQ(ReadBytes(path), before);

  std::vector<std::string> texts = ui->Texts();
  // The three saves that wrote a hashed trip each report a signature; the cancelled save adds no
  // text.
  EXPECT_EQ(texts, (std::vector<std::string>(3, "Track saved (Signature OK)")));
  KmlTrip plain = tripA;
  plain.hash = false;
  ASSERT_EQ(SaveAviarchiveKml(plain, "First", "Unit", dialogs, lastFolder), 0);
  // A trip without hash reports a save without signature.
  EXPECT_EQ(ui->Texts().back(), "Track saved (NO signature)");

  // Existing files that cannot be appended to are left as they are.
  dialogs.existing = IKmlSaveDialogs::Existing::Append;
  // An empty file, a file that does not parse and a document without a folder are refused for
  // append; each returns -1 with a box, and the file stays untouched.
  for (const auto& [content, error] :
       {std::pair{std::string(), "Existing file is empty"},
        std::pair{std::string("<Document><Folder></Document>"), "Error(s) parsing existing file"},
        std::pair{std::string("<Document></Document>"), "Error(s) parsing existing file"}}) {
    WriteBytes(path, content);
    EXPECT_EQ(SaveAviarchiveKml(tripB, "Second", "Unit", dialogs, lastFolder), -1);
    EXPECT_EQ(ui->Boxes().back().text, error);
    EXPECT_EQ(ui->Boxes().back().caption, "Save Aviarchive track");
    EXPECT_EQ(ReadBytes(path), content);
  }
}

TEST(KmlTrackFile, FileWriterNeedsFivePointsAndKeepsExistingFiles) {
  ScopedDriverUi ui;
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = folder.filePath("log.kml").toStdString();
  TrackPoints points = SampleLog(5);
  KmlTrackFileInput in;
  // Four points are too few; five is the smallest log this writer accepts.
  in.points = std::span(points).first(4);
  EXPECT_EQ(WriteKmlTrackFile(path, FileCreation::New, in), -1);
  EXPECT_EQ(ui->Texts().back(), "Too few track positions");
  in.points = points;
  in.hash = true;
  in.utc = true;
  ASSERT_EQ(WriteKmlTrackFile(path, FileCreation::New, in), 0);
  const std::string written = ReadBytes(path);
  // With no title given, the date of the first point is written as the title.
  EXPECT_NE(written.find("<![CDATA[2023-07-16\r\n<pre>"), std::string::npos);
  EXPECT_NE(written.find("instrument=\"unknown\""), std::string::npos);
  EXPECT_EQ(Decode(written).hashState, kHashVerified);
  // FileCreation::New refuses an existing path, and the file keeps its earlier bytes.
  EXPECT_EQ(WriteKmlTrackFile(path, FileCreation::New, in), -1);
  EXPECT_EQ(ui->Texts().back(), "File already exists");
  EXPECT_EQ(ui->Boxes().back().caption, "Write GoogleEarth file");
  EXPECT_EQ(ReadBytes(path), written);

  std::string name;
  // A name of 257 characters is refused with a message.
  EXPECT_EQ(KmlFileNameFromCommandLine(std::string(257, 'a'), name), -1);
  EXPECT_EQ(ui->Texts().back(), "File name too long");
  // A name without an extension gets .kml added.
  ASSERT_EQ(KmlFileNameFromCommandLine("c:/logs/flight", name), 0);
  EXPECT_EQ(name, "c:/logs/flight.kml");
}
