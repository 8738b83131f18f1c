// The main window's file commands without the window: the questions of "&Open log" and
// "Save log &As...", appending, files that are not what their names say, and the rotation.

#include "devtool/commands/FileCommands.h"
#include "devtool/commands/RotateTrack.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/Settings.h"
#include "devtool/core/TransferContext.h"
#include "devtool/core/Translation.h"
#include "devtool/files/PltFile.h"
#include "devtool/tracklog/SafeFileWrite.h"
#include "tests/devtool/commands/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>

namespace {

class NoSplit final : public ISplitLogChooser {
 public:
  std::optional<std::vector<int>> ChooseParts(const std::string&,
                                              const std::vector<std::string>&) override {
    return std::nullopt;
  }
};

TrackPoints Points(std::initializer_list<GpsTime> times) {
  TrackPoints points;
  int i = 0;
  for (GpsTime t : times) {
    TrackPointRecord p;
    p.time = t;
    p.latitude = 560000000 + 1000 * i;
    p.longitude = 130000000 + 500 * i++;
    p.gpsAltitude = 5000;
    points.push_back(p);
  }
  points.front().flags = kPointNewSegment;
  return points;
}

class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    ReplaceCurrentTrackLog({});
    ASSERT_TRUE(folder.isValid());
  }
  void TearDown() override { ReplaceCurrentTrackLog({}); }

  std::string Path(const char* name) const {
    return QString(folder.path() + "/" + name).toStdString();
  }
  // Writes points as an OziExplorer track file through the command.
  void WritePlt(const char* name, const TrackPoints& points) {
    TrackLog log;
    log.points = points;
    ReplaceCurrentTrackLog(std::move(log));
    std::vector<int> rows(points.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
      rows[i] = static_cast<int>(i);
    dialogs.paths.push_back(Path(name));
    ASSERT_EQ(SaveTrackLogAs(session, dialogs, rows, split, &lines),
              static_cast<int>(points.size()));
  }

  ScopedDriverUi ui;
  QTemporaryDir folder;
  DriverSession session;
  ScriptedDialogs dialogs;
  NoSplit split;
  TransferRecorder lines;
};

}  // namespace

TEST_F(FileCommands, SaveAsWritesTheSelectionInTheChosenFormatAndAsksForASinglePosition) {
  WritePlt("a.plt", Points({100, 110, 120}));
  EXPECT_EQ(lines.Texts(TransferRecorder::Kind::Status).back(), "3 positions written");
  EXPECT_EQ(lines.Texts(TransferRecorder::Kind::Product).back(), "a.plt");

  // A name without extension takes the chosen filter's: the second one is GPX.
  dialogs.filter = 1;
  dialogs.paths.push_back(Path("b"));
  const int rows[] = {0, 2};
  EXPECT_EQ(SaveTrackLogAs(session, dialogs, rows, split, &lines), 2);
  std::string text;
  ASSERT_EQ(ReadWholeFile(Path("b.gpx"), text), 0);
  EXPECT_NE(text.find("<trkpt"), std::string::npos);

  // One position: asked first; Cancel writes nothing.
  const int one[] = {1};
  ui->Answer(platform::mbCancel);
  dialogs.paths.push_back(Path("c.plt"));
  EXPECT_EQ(SaveTrackLogAs(session, dialogs, one, split, &lines), 0);
  EXPECT_EQ(ui->Texts().back(), "Only one position selected, continue ?");
  EXPECT_NE(ReadWholeFile(Path("c.plt"), text), 0);

  EXPECT_EQ(SaveTrackLogAs(session, dialogs, {}, split, &lines), -1);
  EXPECT_EQ(ui->Texts().back(), "No position(s) selected");
  session.view = ViewMode::Waypoints;
  EXPECT_EQ(SaveTrackLogAs(session, dialogs, rows, split, &lines), -1);
  EXPECT_EQ(ui->Texts().back(), "Incorrect view mode");
}

TEST_F(FileCommands, OpenAsksAboutTimeReversalsAndKeepsTheLogOnCancel) {
  WritePlt("back.plt", Points({10, 20, 15, 20, 30}));
  TrackLog current;
  current.points = Points({1, 2});
  ReplaceCurrentTrackLog(std::move(current));
  struct Case {
    platform::MsgButton answer;
    std::size_t count;  // of the current log afterwards
  };
  for (const Case c :
       {Case{platform::mbCancel, 2}, Case{platform::mbNo, 5}, Case{platform::mbYes, 4}}) {
    ui->Clear();
    ui->Answer(c.answer);
    dialogs.paths.push_back(Path("back.plt"));
    dialogs.newLogs.push_back(IDriverDialogs::NewLog::Overwrite);
    OpenTrackLogFile(session, dialogs, nullptr, &lines);
    ASSERT_FALSE(ui->Texts().empty());
    EXPECT_EQ(ui->Texts()[0],
              "One or more positions (the first at pos. 3) go backwards in time. Remove ?");
    EXPECT_EQ(CurrentTrackLog().points.size(), c.count) << c.answer;
    if (c.answer == platform::mbCancel) {
      EXPECT_EQ(lines.Texts(TransferRecorder::Kind::Status).back(), "Operation aborted");
      TrackLog back;
      back.points = Points({100, 200});  // the next cases overwrite a log of its own
      ReplaceCurrentTrackLog(std::move(back));
    }
  }
}

TEST_F(FileCommands, AppendOnlyAfterTheCurrentLogEnds) {
  WritePlt("later.plt", Points({500, 510, 520}));
  TrackLog current;
  current.points = Points({100, 200, 600});
  ReplaceCurrentTrackLog(std::move(current));

  // Overlapping: refused, then the dialog asks again; Cancel keeps the log.
  dialogs.paths.push_back(Path("later.plt"));
  dialogs.newLogs = {IDriverDialogs::NewLog::Append, IDriverDialogs::NewLog::Cancel};
  EXPECT_EQ(OpenTrackLogFile(session, dialogs, nullptr, &lines), 0);
  EXPECT_EQ(ui->Texts(), std::vector<std::string>{"New track overlaps current one"});
  EXPECT_EQ(dialogs.newLogQuestions, 2);
  EXPECT_EQ(CurrentTrackLog().points.size(), 3u);

  TrackLog earlier;
  earlier.points = Points({100, 200, 300});
  ReplaceCurrentTrackLog(std::move(earlier));
  dialogs.paths.push_back(Path("later.plt"));
  dialogs.newLogs = {IDriverDialogs::NewLog::Append};
  EXPECT_EQ(OpenTrackLogFile(session, dialogs, nullptr, &lines), 6);
  const TrackPoints& joined = CurrentTrackLog().points;
  EXPECT_EQ(joined[3].time, 500u);
  EXPECT_TRUE(joined[3].flags & kPointNewSegment);
  EXPECT_TRUE(CurrentTrackLog().saved);
}

TEST_F(FileCommands, AFileThatIsNotWhatItsNameSaysChangesNothing) {
  TrackLog current;
  current.points = Points({1, 2, 3});
  ReplaceCurrentTrackLog(std::move(current));
  session.waypoints.resize(2);
  for (const char* name : {"x.plt", "x.kml", "x.igc", "x.mps", "x.gpx"}) {
    ASSERT_EQ(WriteFileSafely(Path(name), "PK\x03\x04 a zip file", FileCreation::Replace),
              FileWriteResult::Written);
    dialogs.paths.push_back(Path(name));
    ui->Clear();
    EXPECT_EQ(OpenTrackLogFile(session, dialogs, nullptr, &lines), 0) << name;
    EXPECT_FALSE(ui->Texts().empty()) << name;
    EXPECT_EQ(CurrentTrackLog().points.size(), 3u) << name;
  }
  for (const char* name : {"x.ozi.wpt", "x.cup"}) {
    ASSERT_EQ(WriteFileSafely(Path(name), "PK\x03\x04 a zip file", FileCreation::Replace),
              FileWriteResult::Written);
    dialogs.paths.push_back(Path(name));
    ui->Clear();
    EXPECT_EQ(OpenWaypointFile(session, dialogs, &lines), 0) << name;
    EXPECT_FALSE(ui->Texts().empty()) << name;
    EXPECT_EQ(session.waypoints.size(), 2u) << name;
  }
}

TEST(RotateTrack, StartGoesToTheOriginAndEndEastAlongTheEquator) {
  auto point = [](double lat, double lon) {
    TrackPointRecord p;
    p.latitude = DegreesToSemicircles(lat);
    p.longitude = DegreesToSemicircles(lon);
    return p;
  };
  const TrackPoints track = {point(46.5, 7.0), point(46.6, 7.2), point(46.7, 7.1)};
  constexpr double kDegree = std::numbers::pi / 180;
  const TrackPoints r =
      RotateTrack(track, 46.5 * kDegree, 7.0 * kDegree, 46.7 * kDegree, 7.1 * kDegree);
  EXPECT_NEAR(SemicirclesToDegrees(r[0].latitude), 0, 1e-6);
  EXPECT_NEAR(SemicirclesToDegrees(r[0].longitude), 0, 1e-6);
  EXPECT_NEAR(SemicirclesToDegrees(r[2].latitude), 0, 1e-6);
  EXPECT_GT(SemicirclesToDegrees(r[2].longitude), 0);
  // The angle between the ends stays.
  const double before =
      std::acos(std::sin(46.5 * kDegree) * std::sin(46.7 * kDegree) +
                std::cos(46.5 * kDegree) * std::cos(46.7 * kDegree) * std::cos(0.1 * kDegree)) /
      kDegree;
  EXPECT_NEAR(SemicirclesToDegrees(r[2].longitude), before, 1e-5);

  TrackPoints out;
  std::string caption;
  EXPECT_EQ(RotateTrackFromTexts(track, {"N 46 30", "E 7", "N 91", "E 7"}, out, caption),
            "Bad latitude input");
  EXPECT_EQ(caption, "End latitude");
}

TEST(Translation, ALanguageFileReplacesTheTextsItHas) {
  QTemporaryDir folder;
  const std::string path = QString(folder.path() + "/Navdrop.lng").toStdString();
  ASSERT_EQ(WriteFileSafely(path, "# German\nBusy GPS driver\tGPS-Treiber besetzt\r\nno tab\n",
                            FileCreation::Replace),
            FileWriteResult::Written);
  EXPECT_EQ(LoadTranslationFile(path), 1);
  EXPECT_EQ(Tr("Busy GPS driver"), "GPS-Treiber besetzt");
  EXPECT_EQ(Tr("E&xit"), "E&xit");
  SetTranslations({});
  EXPECT_EQ(Tr("Busy GPS driver"), "Busy GPS driver");
}
