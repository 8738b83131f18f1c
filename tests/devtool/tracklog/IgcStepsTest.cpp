/*
 * Tests for the interactive IGC steps: saving a track log, reading an IGC file into a log, and the
 * security check on a saved file. The fixture parses a fixture file into a TrackLog marked as
 * downloaded and points the save settings at a temporary folder. ScriptedDialogs stands in for
 * every file and value dialog, while ScopedDriverUi captures the message boxes and answers them
 * with a preset button. Each test then checks the bytes written, the dialogs asked in order, the
 * box texts, and the status lines recorded by TransferRecorder.
 */
#include "devtool/tracklog/IgcSteps.h"
#include "tests/devtool/IgcFixture.h"
#include "tests/support/FileTestSupport.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/TransferContext.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Each Ask method appends a one-line record of its arguments to asked and then returns the answer
// preset in the matching field, so an empty optional plays a dialog the user cancelled.
class ScriptedDialogs : public IIgcDialogs {
 public:
  std::optional<std::string> AskOpenFile(const std::string& title, const std::string& filter,
                                         const std::string& folder) override {
    asked.push_back("open " + title + " | " + filter + " | " + folder);
    return openPath;
  }
  std::optional<std::string> AskSaveFile(const std::string& title, const std::string& filter,
                                         const std::string& folder,
                                         const std::string& proposedName) override {
    asked.push_back("save " + title + " | " + filter + " | " + folder + " | " + proposedName);
    return savePath;
  }
  std::optional<IgcPilotValues> AskInstrumentValues(const IgcPilotValues& found) override {
    asked.push_back("instrument " + found.pilot + " | " + found.site);
    return instrument;
  }
  std::optional<IgcSaveValues> AskSaveValues(const IgcSaveValues& preset) override {
    asked.push_back("values " + preset.texts.pilot);
    return values;
  }

  std::optional<std::string> openPath, savePath;
  std::optional<IgcPilotValues> instrument;
  std::optional<IgcSaveValues> values;
  std::vector<std::string> asked;
};

class IgcStepsTest : public testing::Test {
 protected:
  // The parsed points become a log with the download origin and product description "Unit 1",
  // which later appears in the written A record. The preset pilot "Preset" shows what the values
  // dialog is offered, and "Ann" is what the user answers.
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    IgcParseResult parsed;
    ASSERT_GT(ParseIgcText(Fixture("goigc__0024.igc"), parsed), 0);
    log.points = parsed.points;
    log.description.origin = kOriginDownload;
    log.description.productDescription = "Unit 1";
    log.downloadTime = MakeCalendarTime(2023, 10, 10, 12, 0, 0);
    settings.folder = Folder();
    settings.values.texts.pilot = "Preset";
    dialogs.values = IgcSaveValues{{"Ann", "Wing", "D-1", "Hill", "Open"}, false};
    dialogs.savePath = Path("out.igc");
  }
  std::string Folder() const { return folder.path().toStdString(); }
  std::string Path(const char* name) const { return Folder() + "/" + name; }
  // EXPECT rather than ASSERT, so a failed read reports and the test carries on with an empty
  // string.
  std::string Read(const std::string& path) const {
    std::string text;
    EXPECT_EQ(ReadWholeFile(path, text), 0);
    return text;
  }
  // An empty row span saves the whole log. The tests read the result as bytes written when
  // positive, 0 when the user declined or cancelled, and -1 when the save was refused or failed.
  int Save(std::span<const int> rows = {}) {
    return SaveIgcInteractively(log, rows, settings, dialogs, &status);
  }
  std::vector<std::string> BoxTexts() { return ui->Texts(); }

  QTemporaryDir folder;
  TrackLog log;
  IgcSaveSettings settings;
  ScriptedDialogs dialogs;
  TransferRecorder status;
  ScopedDriverUi ui;
};

}  // namespace

TEST_F(IgcStepsTest, SavesADownloadedLogSignedAndVerifyPassesIt) {
  const int written = Save();
  ASSERT_GT(written, 0);
  const std::string file = Read(Path("out.igc"));
  EXPECT_EQ(static_cast<int>(file.size()), written);
  // The values dialog comes before the save dialog, and the save dialog is offered the settings
  // folder and a proposed file name.
  EXPECT_EQ(dialogs.asked,
            (std::vector<std::string>{"values Preset",
                                      "save Save IGC track log | IGC track log files (*.igc) | " +
                                          Folder() + " | 2023-10-10-08-18-03.igc"}));
  EXPECT_EQ(status.Texts(TransferRecorder::Kind::Status),
            std::vector<std::string>{std::to_string(written) + " bytes written"});
  EXPECT_EQ(settings.values.texts.pilot, "Ann");  // remembered for the next save
  EXPECT_NE(file.find("\r\nHFPLTPILOT: Ann\r\n"), std::string::npos);
  EXPECT_EQ(file.substr(0, 14), "AXQV000 Unit 1");

  dialogs.openPath = Path("out.igc");
  // The result is compared as the int value of IgcSecurityResult::Passed.
  EXPECT_EQ(VerifyIgcFile(dialogs, Folder()), static_cast<int>(IgcSecurityResult::Passed));
  ASSERT_EQ(ui->Boxes().size(), 1u);
  EXPECT_EQ(ui->Boxes()[0].caption, "Security check");
  EXPECT_EQ(ui->Boxes()[0].text, "Security check PASSED");

  // A log read from a file is written without a security record.
  log.description.origin = kOriginFile;
  // Only the origin changes, and that alone drops the security record, so the check reports "No
  // security record" instead of a pass.
  dialogs.savePath = Path("file.igc");
  ASSERT_GT(Save(), 0);
  dialogs.openPath = Path("file.igc");
  ui->Clear();
  VerifyIgcFile(dialogs, Folder());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"No security record"});
}

TEST_F(IgcStepsTest, RefusesWhatCannotBeSavedAndAsksBeforeReplacing) {
  // Rows 3, 4, 6 skip row 5, so the save is refused with -1. Rows 10 to 12 are contiguous and
  // write exactly those three points, starting at row 10's time.
  const int gap[] = {3, 4, 6};
  EXPECT_EQ(Save(gap), -1);
  const int rows[] = {10, 11, 12};
  EXPECT_GT(Save(rows), 0);
  IgcParseResult part;
  EXPECT_EQ(ParseIgcText(Read(Path("out.igc")), part), 3);
  EXPECT_EQ(part.points[0].time, log.points[10].time);

  // The file exists now: "No" keeps it, "Yes" replaces it.
  const std::string before = Read(Path("out.igc"));
  // From here out.igc exists, so each save asks to overwrite. The preset answer decides it: No
  // returns 0 and leaves the bytes unchanged.
  ui->Answer(platform::mbNo);
  EXPECT_EQ(Save(), 0);
  EXPECT_EQ(Read(Path("out.igc")), before);
  ui->Answer(platform::mbYes);
  EXPECT_GT(Save(), 0);
  EXPECT_NE(Read(Path("out.igc")), before);

  // The cancelled values dialog ends the save before the save dialog, so it adds no overwrite
  // question to the boxes checked below.
  dialogs.values.reset();  // cancelled
  EXPECT_EQ(Save(), 0);
  TrackLog none;
  EXPECT_EQ(SaveIgcInteractively(none, {}, settings, dialogs, &status), -1);
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"No gaps in selected points allowed",
                                      "File already exists, overwrite ?",
                                      "File already exists, overwrite ?", "No track log"}));
  EXPECT_EQ(ui->Boxes()[0].caption, "Write IGC track log file");
  EXPECT_EQ(ui->Boxes()[1].caption, "File creation");
}

TEST_F(IgcStepsTest, RunsTheVarioFilterOnTheCopy) {
  // With the filter set, the one point raised by 1000 altitude units is dropped from the saved
  // copy, so the file parses to size - 1 points and one box reports the removal.
  settings.varioFilter = 10;
  log.points[5].gpsAltitude += 1000;  // 100 m in a second
  ASSERT_GT(Save(), 0);
  IgcParseResult saved;
  EXPECT_EQ(ParseIgcText(Read(Path("out.igc")), saved), static_cast<int>(log.points.size()) - 1);
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"1 positions have been removed due to vario filtering"});
}

TEST_F(IgcStepsTest, SavesAnInstrumentFileUnchangedOrWithPilotLines) {
  const std::string instrument = Fixture("goigc__0024.igc");
  // Reading keeps the file's full text in signedIgc and its serial, so a whole-log save can write
  // the instrument's own bytes back unchanged.
  ASSERT_EQ(ReadIgcFile(instrument, log), 128);
  EXPECT_EQ(log.signedIgcSerial, "78a");
  EXPECT_EQ(log.signedIgc, instrument);

  // The file names no pilot: without a typed one the user is asked first.
  dialogs.instrument = IgcPilotValues{};
  ui->Answer(platform::mbNo);
  // Answering No to the missing-pilot question returns 0 before any file is created.
  EXPECT_EQ(Save(), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("out.igc")));
  ui->Answer(platform::mbYes);
  ASSERT_GT(Save(), 0);
  EXPECT_EQ(Read(Path("out.igc")), instrument);
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"The pilot name seems to be missing. Are you sure ?",
                                      "The pilot name seems to be missing. Are you sure ?"}));

  dialogs.instrument = IgcPilotValues{"Bob", "", "", "Field", ""};
  dialogs.savePath = Path("pilot.igc");
  ui->Clear();
  ASSERT_GT(Save(), 0);
  // With a pilot typed, the saved file is the instrument's text with pilot lines inserted, and no
  // question is asked.
  EXPECT_EQ(Read(Path("pilot.igc")), InsertIgcPilotLines(instrument, *dialogs.instrument));
  EXPECT_TRUE(BoxTexts().empty());
  // The instrument dialog is offered an empty pilot and an empty site.
  EXPECT_EQ(dialogs.asked[0], "instrument  | ");  // the file has HFPLT empty and no HFSIT

  // A part of the log is written by the writer, not as the instrument's file.
  const int rows[] = {0, 1};
  dialogs.savePath = Path("part.igc");
  ASSERT_GT(Save(rows), 0);
  EXPECT_EQ(Read(Path("part.igc")).substr(0, 4), "AXQV");
}

TEST_F(IgcStepsTest, ReadErrorsLeaveTheLogAsItWas) {
  TrackLog fresh;
  // Text with no A record fails with -1 and one box, and leaves the fresh log empty.
  EXPECT_EQ(ReadIgcFile("HFDTE010203\r\n", fresh), -1);
  EXPECT_TRUE(fresh.points.empty());
  EXPECT_TRUE(fresh.signedIgc.empty());
  ASSERT_EQ(ui->Boxes().size(), 1u);
  EXPECT_EQ(ui->Boxes()[0].caption, "Reading IGC log file");
  EXPECT_EQ(ui->Boxes()[0].text, "Missing A-record");

  dialogs.openPath = Path("missing.igc");
  // Both a path that does not exist and a cancelled open dialog make the check return -1.
  EXPECT_EQ(VerifyIgcFile(dialogs, Folder()), -1);
  dialogs.openPath.reset();
  EXPECT_EQ(VerifyIgcFile(dialogs, Folder()), -1);
}

// A save that fails half-way (the disk full; here the process's file size limit) keeps the file
// it was to replace, and leaves nothing else behind.
TEST_F(IgcStepsTest, AFailedSaveKeepsTheFileItWasToReplace) {
  const std::string old = "AXXX001 an older flight\r\n";
  WriteBytes(Path("out.igc"), old);
  ui->Answer(platform::mbYes);
  {
    // The limit is scoped so it is lifted before the checks below read the folder.
    FileSizeLimit limit(1000);
    ASSERT_TRUE(limit.Set());
    EXPECT_EQ(Save(), -1);
  }
  EXPECT_EQ(ReadBytes(Path("out.igc")), old);
  // Exactly one directory entry remains, the old file, so the failed save left no other file
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()),
                          std::filesystem::directory_iterator()),
            1);
  ASSERT_EQ(BoxTexts().size(), 2u);
  // The first box is the overwrite question and the second the write error; rfind(prefix, 0) == 0
  // is a starts-with test.
  EXPECT_EQ(BoxTexts()[1].rfind("File write error: ", 0), 0u) << BoxTexts()[1];
}

// A log read from a file takes its time base and pressure altitude from the file, not from the
// log it replaces: a file with a barometer after a download without one, and the other way
// round.
TEST_F(IgcStepsTest, AReadLogTakesUtcAndPressureAltitudeFromTheFile) {
  // Each case starts from the opposite pressure-altitude flag and from utc false, so the read has
  // to set both from the file.
  const struct {
    const char* file;
    bool pressure;
  } cases[] = {{"xcscore__marcourt.igc", true}, {"goigc__0024.igc", false}};
  for (const auto& c : cases) {
    TrackLog current;
    current.description.utc = false;
    current.description.pressureAltitude = !c.pressure;
    ASSERT_GT(ReadIgcFile(Fixture(c.file), current), 0) << c.file;
    EXPECT_TRUE(current.description.utc) << c.file;
    EXPECT_EQ(current.description.pressureAltitude, c.pressure) << c.file;
    EXPECT_EQ(current.description.origin, kOriginFile);
  }
}
