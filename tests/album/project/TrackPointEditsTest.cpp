// The track points dialog's commands without widgets, on a real project folder: row texts and
// colours, stop points and the start point, the name proposed for a split, the split and
// delete rules with their files and registry entries.

#include "album/common/DateTime.h"
#include "album/common/Progress.h"
#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "album/logbook/ProjectTrack.h"
#include "album/project/Project.h"
#include "album/project/TrackCommands.h"
#include "album/project/TrackPointEdits.h"
#include "album/track/GpsTrack.h"
#include "album/track/GpsTrackList.h"
#include "platform/ScriptedMessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using trackpoints::TSplitCheck;

class TrackPointEditsTest : public ::testing::Test {
 protected:
  TrackPointEditsTest() {
    QString folder;
    EXPECT_EQ(project.PrepareNewProject(temp.path(), "P", folder), TProject::TNewCheck::Ok);
    EXPECT_TRUE(project.CreateNewProject(folder, projectAir, duKM, suKMH, auM, vuMpS));
    trackFolder = folder + "/GPS Tracks";
  }
  TLogBookDef& Book() { return *project.LogBook(); }

  // A flight saved as a registered project track: standing points first, then points
  // about 111 m apart every 10 s, climbing; loaded as the album loads it.
  TGpsTrack* AddTrack(const QString& name, int standing, int moving) {
    TGpsTrack track;
    track.Name = name;
    const quint32 start = 1215856800;
    for (int i = 0; i < standing + moving; ++i) {
      TGpsPoint& p = track.Points.AddNew();
      const int m = std::max(0, i - standing);
      p.latitude = 47.0 + 0.001 * m;
      p.longitude = 8.5;
      p.altitude = float(500 + 5 * m);
      p.time = start + quint32(10 * i);
      p.datetime = UnixToDateTime(p.time);
    }
    EXPECT_TRUE(track.SaveToFileEx(trackFolder));
    Book().Tracks.AddTrack(name + ".gpx", 0, "", "", 2008, 7, 8.5, 47, rtNone, 0);
    return Load(name);
  }
  TGpsTrack* Load(const QString& name) {
    tracks::ForgetLoadedTrack(loaded, name);
    TProjectTrackSource source;
    source.TrackFolder = trackFolder;
    source.Registry = &Book().Tracks;
    source.AirProject = true;
    return LoadTrack(source, name, loaded, NoProgress());
  }
  int PointsOnDisk(const QString& name) {
    TGpsTrackList scratch;
    TProjectTrackSource source;
    source.TrackFolder = trackFolder;
    TGpsTrack* t = LoadTrack(source, name, scratch, NoProgress());
    return t ? t->Points.Count() : -1;
  }
  int Entry(const QString& name) { return Book().Tracks.FindTrack(name + ".gpx"); }

  QTemporaryDir temp;
  platform::ScriptedMessageBox box;
  platform::ScopedInstall<platform::IMessageBox> install{platform::SetAppMessageBox, &box};
  project::TUnknownCaptureTime time;
  TLocalizationItems translations;
  TOptions options{translations};
  TProject project{box, time, options, translations};
  QString trackFolder;
  TGpsTrackList loaded;
};

TEST_F(TrackPointEditsTest, RowsShowThePointAndItsPhase) {
  TGpsTrack* track = AddTrack("walk", 0, 5);
  const QStringList cells = trackpoints::PointCells(track->Points[2], 2, options, QLocale::c());
  ASSERT_EQ(cells.size(), trackpoints::ColumnCount);
  EXPECT_TRUE(cells[0].endsWith(" 10:00:20")) << cells[0].toStdString();  // no zone
  EXPECT_EQ(cells[1], options.FormatAltitude(510));
  EXPECT_EQ(cells[2], options.FormatLatitude(track->Points[2].latitude));
  EXPECT_EQ(cells[3], options.FormatLongitude(8.5));
  EXPECT_EQ(cells[4], options.FormatSpeed(track->Points[2].calcHorizSpeed));
  EXPECT_EQ(cells[5], options.FormatVario(track->Points[2].calcVertSpeed));
  EXPECT_EQ(cells[6], "3");
  EXPECT_EQ(cells[7], "00.000");  // due north
  TGpsPoint east;
  east.heading = 1.5707963267948966;
  EXPECT_EQ(trackpoints::PointCells(east, 0, options, QLocale::c())[7], "90.000");

  struct Case {
    TPointType type;
    std::optional<std::array<int, 3>> rgb;
  };
  const Case cases[] = {{ptNone, std::nullopt},
                        {ptStopped, std::array{208, 208, 208}},
                        {ptTowing, std::array{255, 255, 208}},
                        {ptStart, std::array{112, 240, 112}},
                        {ptThermal, std::array{255, 208, 208}},
                        {ptTransition, std::array{208, 208, 255}},
                        {ptLanding, std::array{240, 112, 112}}};
  for (const Case& c : cases)
    EXPECT_EQ(trackpoints::PhaseColor(c.type), c.rgb) << c.type;
}

TEST_F(TrackPointEditsTest, StopPointsAndTheStartPoint) {
  TGpsTrack* track = AddTrack("flight", 8, 30);
  const std::vector<int> stops = trackpoints::StopPoints(*track);
  ASSERT_FALSE(stops.empty());
  EXPECT_EQ(stops.front(), 0);
  for (int i : stops)
    EXPECT_EQ(track->Points[i].ptType, ptStopped);
  EXPECT_TRUE(trackpoints::StopPoints(TGpsTrack()).empty());

  std::vector<TPointType> automatic;
  for (const TGpsPoint& p : track->Points)
    automatic.push_back(p.ptType);
  Book().SetModified(false);
  trackpoints::SetStartPoint(Book(), *track, 20, true);
  EXPECT_EQ(track->RouteStartTime, qint64(track->Points[20].time));
  EXPECT_TRUE(Book().Modified());
  std::vector<TPointType> forced;
  for (const TGpsPoint& p : track->Points)
    forced.push_back(p.ptType);
  EXPECT_NE(forced, automatic);
  EXPECT_EQ(track->Points[20].ptType, ptStart);

  // Detect Points returns to the automatic detection.
  trackpoints::DetectPoints(Book(), *track, true);
  EXPECT_EQ(track->RouteStartTime, 0);
  std::vector<TPointType> again;
  for (const TGpsPoint& p : track->Points)
    again.push_back(p.ptType);
  EXPECT_EQ(again, automatic);
}

TEST_F(TrackPointEditsTest, ProposedSplitNames) {
  for (const char* name : {"Flight(2)", "Flight(3)", "Other(2)", "Other(3)"}) {
    QFile f(trackFolder + "/" + name + ".gpx");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  Book().Tracks.AddTrack("walk(2).gpx", 0, "", "", 0, 0, -1000, -1000, rtNone, 0);
  struct Case {
    const char* track;
    const char* proposed;
  };
  const Case cases[] = {
      {"Flight(3)", "Flight(4)"},       // Flight(2) exists, Flight(3) is the track itself
      {"Lake(3)", "Lake(2)"},           // the number is cut off
      {"Flight (A)", "Flight (A)(2)"},  // not a number: the whole name
      {"Lake (7) x", "Lake (2)"},
      {"Other", "Other(4)"},
      {"Walk", "Walk(3)"},  // registered as walk(2): the same track
      {"A)(1", "A)(1(2)"},  // ")" before "(": the whole name
      {"Lake()", "Lake()(2)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(trackpoints::ProposeSplitName(Book(), trackFolder, c.track), c.proposed) << c.track;
}

TEST_F(TrackPointEditsTest, SplitChecks) {
  TGpsTrack* track = AddTrack("Flight", 0, 10);
  struct Case {
    int index;
    const char* name;
    TSplitCheck check;
  };
  const Case cases[] = {
      {5, "Flight(2)", TSplitCheck::Ok},          {0, "Flight(2)", TSplitCheck::FirstPoint},
      {10, "Flight(2)", TSplitCheck::NoPoint},    {-1, "Flight(2)", TSplitCheck::NoPoint},
      {5, "", TSplitCheck::InvalidName},          {5, "..", TSplitCheck::InvalidName},
      {5, "../Flight", TSplitCheck::InvalidName}, {5, "a\\b", TSplitCheck::InvalidName},
      {5, "Flight", TSplitCheck::SameTrack},      {5, "FLIGHT", TSplitCheck::SameTrack},
  };
  for (const Case& c : cases)
    EXPECT_EQ(trackpoints::CheckSplit(*track, c.index, c.name), c.check) << c.index << c.name;

  // Refused splits change nothing.
  for (const Case& c : cases) {
    if (c.check == TSplitCheck::Ok) continue;
    QString error;
    EXPECT_FALSE(trackpoints::SplitTrack(Book(), trackFolder, *track, c.index, c.name, &error));
    EXPECT_FALSE(error.isEmpty());
  }
  EXPECT_EQ(track->Points.Count(), 10);
  EXPECT_EQ(PointsOnDisk("Flight"), 10);
  EXPECT_EQ(Book().Tracks.Count(), 1);
  EXPECT_EQ(QDir(trackFolder).entryList({"*.gpx"}), QStringList{"Flight.gpx"});
}

TEST_F(TrackPointEditsTest, SplitWritesBothPartsAndRegistersTheNewOne) {
  TGpsTrack* track = AddTrack("Flight", 0, 30);
  const int entry = Entry("Flight");
  Book().SetModified(false);
  QString error;
  const std::optional<QString> made =
      trackpoints::SplitTrack(Book(), trackFolder, *track, 12, "Flight(2)", &error);
  ASSERT_TRUE(made) << error.toStdString();
  EXPECT_EQ(*made, "Flight(2)");
  EXPECT_TRUE(Book().Modified());
  EXPECT_EQ(track->Points.Count(), 12);
  EXPECT_EQ(PointsOnDisk("Flight"), 12);
  EXPECT_EQ(PointsOnDisk("Flight(2)"), 18);
  // Values of the shortened track follow it.
  EXPECT_NEAR(track->LinearDistance, track->Points[11].startDistance, 1);

  ASSERT_EQ(Book().Tracks.Count(), 2);
  const int added = Entry("Flight(2)");
  ASSERT_GE(added, 0);
  EXPECT_EQ(Book().Tracks[added].StartLon, -1000);
  EXPECT_EQ(Book().Tracks[added].RouteType, rtNone);
  TGpsTrack* part = Load("Flight(2)");
  ASSERT_TRUE(part);
  EXPECT_EQ(Book().Tracks[added].Length, int(std::lround(Book().ProjectTrackDistance(*part))));
  EXPECT_EQ(Book().Tracks[entry].Length,
            int(std::lround(Book().ProjectTrackDistance(*Load("Flight")))));
  EXPECT_GT(Book().Tracks[added].Length, 1500);
}

TEST_F(TrackPointEditsTest, SplitOverAnotherTrackUpdatesItsEntry) {
  TGpsTrack* old = AddTrack("Old", 0, 40);
  const int oldEntry = Entry("Old");
  Book().Tracks[oldEntry].RecordID = 0;
  Book().Tracks[oldEntry].SetRoute(TRouteInfo{rtOD, 4000}, &old->Points);
  const int oldLength = Book().Tracks[oldEntry].Length = 4000;
  TGpsTrack* track = AddTrack("Flight", 0, 10);
  ASSERT_TRUE(trackpoints::SplitTargetExists(Book(), trackFolder, "old"));
  // Named in another letter case: the registered track is the one replaced.
  ASSERT_TRUE(trackpoints::SplitTrack(Book(), trackFolder, *track, 4, "old", nullptr));
  EXPECT_EQ(Book().Tracks.Count(), 2);  // no second entry
  const TTrackFilesData& e = Book().Tracks[oldEntry];
  EXPECT_EQ(e.FileName, "Old.gpx");
  EXPECT_EQ(e.RecordID, 0);
  EXPECT_EQ(e.RouteType, rtNone);
  EXPECT_FALSE(e.routePoints);
  EXPECT_EQ(e.Year, 0);  // read again from the new file
  EXPECT_NE(e.Length, oldLength);
  EXPECT_EQ(PointsOnDisk("Old"), 6);
  EXPECT_FALSE(QFileInfo::exists(trackFolder + "/old.gpx"));
}

TEST_F(TrackPointEditsTest, SplitThatCannotBeWrittenChangesNothing) {
  TGpsTrack* track = AddTrack("Flight", 0, 10);
  ASSERT_TRUE(QDir(trackFolder).mkdir("Blocked.gpx"));  // no file can be written there
  QString error;
  EXPECT_FALSE(trackpoints::SplitTrack(Book(), trackFolder, *track, 5, "Blocked", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(track->Points.Count(), 10);
  EXPECT_EQ(PointsOnDisk("Flight"), 10);
  EXPECT_EQ(Book().Tracks.Count(), 1);
}

TEST_F(TrackPointEditsTest, WhichPointsDeleteRemoves) {
  struct Case {
    std::vector<int> selected;
    int count;
    std::vector<int> removed;
  };
  const Case cases[] = {
      {{3, 1, 3, 9}, 5, {1, 3}}, {{0, 1, 2}, 3, {1, 2}},  // every point: the first stays
      {{2, 0, 1}, 3, {1, 2}},    {{0}, 1, {}},           {{0}, 2, {0}}, {{}, 4, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(trackpoints::PointsToDelete(c.selected, c.count), c.removed);
}

TEST_F(TrackPointEditsTest, DeletePointsSavesTheTrackAndItsLength) {
  TGpsTrack* track = AddTrack("Flight", 0, 20);
  const quint32 t5 = track->Points[5].time, t7 = track->Points[7].time;
  ASSERT_TRUE(trackpoints::DeletePoints(Book(), trackFolder, *track, {6, 19, 18}, nullptr));
  ASSERT_EQ(track->Points.Count(), 17);
  EXPECT_EQ(track->Points[5].time, t5);
  EXPECT_EQ(track->Points[6].time, t7);
  EXPECT_EQ(PointsOnDisk("Flight"), 17);
  EXPECT_EQ(Book().Tracks[Entry("Flight")].Length,
            int(std::lround(Book().ProjectTrackDistance(*track))));

  // All of them: the first point is kept.
  std::vector<int> all;
  for (int i = 0; i < 17; ++i)
    all.push_back(i);
  ASSERT_TRUE(trackpoints::DeletePoints(Book(), trackFolder, *track, all, nullptr));
  ASSERT_EQ(track->Points.Count(), 1);
  EXPECT_EQ(track->Points[0].time, 1215856800u);
  EXPECT_EQ(PointsOnDisk("Flight"), 1);
}

TEST_F(TrackPointEditsTest, DeleteThatCannotBeSavedKeepsThePoints) {
  TGpsTrack* track = AddTrack("Flight", 0, 8);
  std::vector<quint32> times;
  for (const TGpsPoint& p : track->Points)
    times.push_back(p.time);
  ASSERT_TRUE(QFile::remove(trackFolder + "/Flight.gpx"));
  ASSERT_TRUE(QDir(trackFolder).mkdir("Flight.gpx"));
  QString error;
  EXPECT_FALSE(trackpoints::DeletePoints(Book(), trackFolder, *track, {1, 4, 5}, &error));
  EXPECT_FALSE(error.isEmpty());
  std::vector<quint32> after;
  for (const TGpsPoint& p : track->Points)
    after.push_back(p.time);
  EXPECT_EQ(after, times);
}

}  // namespace
