// The record and track commands on a real project folder: imports with their naming and
// questions, links kept on delete, rename and delete guarded, measured routes into the
// registry and the record; the track list, the property rows and the command enablement.

#include "album/common/DateTime.h"
#include "album/common/Progress.h"
#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "album/project/Project.h"
#include "album/project/RecordList.h"
#include "album/project/TrackCommands.h"
#include "album/project/TrackList.h"
#include "album/project/TrackProps.h"
#include "album/track/GpsTrack.h"
#include "album/track/GpsTrackList.h"
#include "platform/ScriptedMessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::mbCancel;
using platform::mbNo;
using platform::mbOK;
using platform::mbYes;
using platform::mbYesToAll;

// A GPX file of trips an hour apart, each of points points 50 m apart.
QByteArray TripsGpx(int trips, int points = 20) {
  QByteArray gpx = "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\"><trk><trkseg>";
  for (int t = 0; t < trips; ++t)
    for (int i = 0; i < points; ++i) {
      const QDateTime time =
          QDateTime(QDate(2008, 7, 5), QTime(9, 0), Qt::UTC).addSecs(t * 3600 + i * 10);
      gpx += QStringLiteral("<trkpt lat=\"%1\" lon=\"7.0\"><ele>%2</ele><time>%3</time></trkpt>")
                 .arg(46.0 + i * 0.00045, 0, 'f', 6)
                 .arg(500 + i)
                 .arg(time.toString(Qt::ISODate))
                 .toUtf8();
    }
  return gpx + "</trkseg></trk></gpx>";
}

void Write(const QString& file, const QByteArray& bytes) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class TrackCommandsTest : public ::testing::Test {
 protected:
  TrackCommandsTest() {
    QString folder;
    EXPECT_EQ(project.PrepareNewProject(temp.path(), "P", folder), TProject::TNewCheck::Ok);
    EXPECT_TRUE(project.CreateNewProject(folder, projectAir, duKM, suKMH, auM, vuMpS));
    trackFolder = folder + "/GPS Tracks";
    context.trackFolder = trackFolder;
    context.airProject = true;
    context.loaded = &loaded;
  }
  TLogBookDef& Book() { return *project.LogBook(); }
  QStringList Import(const QStringList& files) {
    return tracks::ImportTracks(Book(), files, context, box, NoProgress()).imported;
  }
  QString Source(const QString& name, int trips, int points = 20) {
    const QString file = temp.path() + "/" + name;
    Write(file, TripsGpx(trips, points));
    return file;
  }
  // A record naming a track; gives its row.
  int AddRecord(const QString& track) {
    TTableDef& records = Book().tables[0];
    const int row = records.Data.Append();
    records.Data.Row(row)[std::size_t(records.GetFieldIndex("trackname"))] = track;
    tracks::RecordUpdated(Book(), row, false);
    return row;
  }

  QTemporaryDir temp;
  platform::ScriptedMessageBox box;
  project::TUnknownCaptureTime time;
  TLocalizationItems translations;
  TOptions options{translations};
  TProject project{box, time, options, translations};
  QString trackFolder;
  TGpsTrackList loaded;
  tracks::TImportContext context;
};

TEST_F(TrackCommandsTest, ImportNamesTripsAndAsksBeforeReplacing) {
  EXPECT_EQ(Import({Source("flight.gpx", 3)}), (QStringList{"flight_1", "flight_2", "flight_3"}));
  EXPECT_EQ(Import({Source("single.gpx", 1)}), QStringList{"single"});
  EXPECT_EQ(Book().Tracks.Count(), 4);
  EXPECT_GT(Book().Tracks[0].Length, 900);  // 19 x 50 m flown
  EXPECT_TRUE(box.Texts().isEmpty());

  // Again: No for the second of three keeps it out.
  box.Answer(mbYes);
  box.Answer(mbNo);
  box.Answer(mbYes);
  EXPECT_EQ(Import({Source("flight.gpx", 3)}), (QStringList{"flight_1", "flight_3"}));
  EXPECT_EQ(box.Texts()[0],
            "Track \"flight_1\" is already exists. Whould you like to override it ?");
  EXPECT_EQ(Book().Tracks.Count(), 4);  // known entries updated, none added

  // Yes to All stops asking; Cancel ends the import.
  box.Answer(mbYesToAll);
  EXPECT_EQ(Import({Source("flight.gpx", 3), Source("single.gpx", 1)}).size(), 4);
  box.Answer(mbCancel);
  EXPECT_TRUE(Import({Source("single.gpx", 1), Source("other.gpx", 1)}).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(trackFolder + "/other.gpx"));
  EXPECT_EQ(box.Unanswered(), 0);

  Write(temp.path() + "/notes.txt", "x");
  EXPECT_TRUE(Import({temp.path() + "/notes.txt"}).isEmpty());
  EXPECT_EQ(box.Texts().last(), "Unknown track file format");
}

TEST_F(TrackCommandsTest, ImportsAnIgcFileThroughGpsbabel) {
  const QString igc = QString(ODYSSA_FIXTURES) + "/igc/" +
                      QDir(QString(ODYSSA_FIXTURES) + "/igc").entryList({"*.igc"}).first();
  const QStringList imported = Import({igc});
  ASSERT_EQ(imported.size(), 1) << box.Texts().join("; ").toStdString();
  EXPECT_TRUE(QFileInfo::exists(trackFolder + "/" + imported[0] + ".gpx"));
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_GT(loaded[0].Points.Count(), 10);
}

TEST_F(TrackCommandsTest, DeletingARecordKeepsTheLinksOfTheLaterOnes) {
  Import({Source("a.gpx", 1), Source("b.gpx", 1)});
  for (const char* name : {"", "", "a", "b", ""})
    AddRecord(name);
  ASSERT_EQ(Book().Tracks[0].RecordID, 2);
  ASSERT_EQ(Book().Tracks[1].RecordID, 3);
  tracks::DeleteRecord(Book(), 1);
  EXPECT_EQ(Book().Tracks[0].RecordID, 1);
  EXPECT_EQ(Book().Tracks[1].RecordID, 2);
  tracks::DeleteRecord(Book(), 1);  // the record of a
  EXPECT_EQ(Book().Tracks[0].RecordID, -1);
  EXPECT_EQ(Book().Tracks[1].RecordID, 1);
}

TEST_F(TrackCommandsTest, RenameAndDeleteStayInsideTheTrackFolder) {
  Import({Source("a.gpx", 1), Source("b.gpx", 1)});
  AddRecord("a");
  using R = tracks::TTrackFileResult;
  EXPECT_EQ(tracks::RenameTrack(Book(), trackFolder, "a", "b"), R::Exists);
  EXPECT_TRUE(QFileInfo::exists(trackFolder + "/a.gpx"));
  for (const char* bad : {"../a", "x/y", "..", "", "c\\d"})
    EXPECT_EQ(tracks::RenameTrack(Book(), trackFolder, "a", bad), R::InvalidName) << bad;
  EXPECT_EQ(QDir(temp.path()).entryList({"*.gpx"}).size(), 2);  // the two sources only

  EXPECT_EQ(tracks::RenameTrack(Book(), trackFolder, "a", "Alps"), R::Ok);
  EXPECT_TRUE(QFileInfo::exists(trackFolder + "/Alps.gpx"));
  EXPECT_EQ(Book().Tracks[0].FileName, "Alps.gpx");
  EXPECT_EQ(CellText(Book().tables[0].Data.Row(
                0)[std::size_t(Book().tables[0].GetFieldIndex("trackname"))]),
            "Alps");

  // A registry name pointing outside the folder deletes nothing.
  Write(temp.path() + "/P/keep.gpx", "keep");
  EXPECT_EQ(tracks::DeleteTrack(Book(), trackFolder, "../keep"), R::InvalidName);
  EXPECT_TRUE(QFileInfo::exists(temp.path() + "/P/keep.gpx"));
  EXPECT_EQ(tracks::DeleteTrack(Book(), trackFolder, "b"), R::Ok);
  EXPECT_FALSE(QFileInfo::exists(trackFolder + "/b.gpx"));
  EXPECT_EQ(Book().Tracks.Count(), 1);

  EXPECT_EQ(tracks::ExportFileName("/x/flight", "igc"), "/x/flight.igc");
  EXPECT_EQ(tracks::ExportFileName("/x/flight.IGC", "igc"), "/x/flight.IGC");
  EXPECT_EQ(tracks::ExportFileName("/x/flight.gpx", "igc"), "/x/flight.gpx.igc");
}

TEST_F(TrackCommandsTest, MeasuredRouteGoesIntoTheRegistryAndTheRecord) {
  Import({Source("a.gpx", 1)});
  const int row = AddRecord("a");
  TGpsTrack& track = loaded[0];
  const int length = Book().tables[0].GetFieldIndex("length");
  for (auto [metres, km] : {std::pair{12345.0, 12.34}, {12355.0, 12.36}}) {
    track.Route = std::make_unique<TGpsTrack>();
    track.Route->RouteInfo = TRouteInfo{rtOD, metres};
    EXPECT_EQ(tracks::UpdateTracksRouteData(Book(), track), row);
    EXPECT_EQ(std::get<double>(Book().tables[0].Data.Row(row)[std::size_t(length)]), km);
    EXPECT_EQ(Book().Tracks[0].RouteType, rtOD);
    EXPECT_EQ(Book().Tracks[0].Length, int(metres));
  }
  track.Route.reset();
  tracks::UpdateTracksRouteData(Book(), track);
  EXPECT_EQ(Book().Tracks[0].RouteType, rtNone);
  EXPECT_EQ(std::get<double>(Book().tables[0].Data.Row(row)[std::size_t(length)]), 0.0);

  // Nothing to find in a 1 km walk: the message names the kind, and the route measured before
  // stays with the track, in the registry and in the record.
  track.Route = std::make_unique<TGpsTrack>();
  track.Route->RouteInfo = TRouteInfo{rtOD, 12345};
  tracks::UpdateTracksRouteData(Book(), track);
  Book().SetModified(false);
  TMeasureTrackOptions measure;
  EXPECT_FALSE(tracks::MeasureTrack(Book(), track, rtTriFAI, measure, box, NoProgress()));
  EXPECT_EQ(box.Texts().last(), "Route 'FAI Triangle' not found.");
  ASSERT_TRUE(track.Route);
  EXPECT_EQ(track.Route->RouteInfo.RouteType, rtOD);
  EXPECT_EQ(Book().Tracks[0].RouteType, rtOD);
  EXPECT_EQ(Book().Tracks[0].Length, 12345);
  EXPECT_EQ(std::get<double>(Book().tables[0].Data.Row(row)[std::size_t(length)]), 12.34);
  EXPECT_FALSE(Book().Modified());

  // A route found replaces it.
  ASSERT_TRUE(tracks::MeasureTrack(Book(), track, rtOD, measure, box, NoProgress()));
  EXPECT_NE(Book().Tracks[0].Length, 12345);
  EXPECT_EQ(Book().Tracks[0].Length, int(std::lround(track.Route->RouteInfo.Distance)));
  EXPECT_TRUE(Book().Modified());
}

TEST_F(TrackCommandsTest, ReimportReplacesTheLoadedTrack) {
  Import({Source("a.gpx", 1, 20)});
  ASSERT_EQ(loaded.Count(), 1);
  box.Answer(mbYes);
  EXPECT_EQ(Import({Source("a.gpx", 1, 30)}), QStringList{"a"});
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_EQ(loaded[0].Points.Count(), 30);
}

TEST_F(TrackCommandsTest, NamesDifferingOnlyInLetterCaseAreOneTrack) {
  Import({Source("Flight.gpx", 1, 20)});
  const int row = AddRecord("Flight");
  box.Answer(mbYes);
  EXPECT_EQ(Import({Source("flight.gpx", 1, 30)}), QStringList{"Flight"});
  EXPECT_EQ(box.Texts().value(0),
            "Track \"Flight\" is already exists. Whould you like to override it ?");
  EXPECT_EQ(QDir(trackFolder).entryList({"*.gpx"}), QStringList{"Flight.gpx"});  // no orphan
  ASSERT_EQ(Book().Tracks.Count(), 1);
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_EQ(loaded[0].Points.Count(), 30);
  EXPECT_EQ(Book().Tracks[0].Length, int(Book().ProjectTrackDistance(loaded[0])));
  EXPECT_EQ(tracks::RegisteredTrackName(Book(), trackFolder, "FLIGHT"), "Flight");
  EXPECT_EQ(tracks::RegisteredTrackName(Book(), trackFolder, "other"), "other");

  // A rename that only changes the letter case renames file, entry and record.
  EXPECT_EQ(tracks::RenameTrack(Book(), trackFolder, "Flight", "FLIGHT"),
            tracks::TTrackFileResult::Ok);
  EXPECT_EQ(QDir(trackFolder).entryList({"*.gpx"}), QStringList{"FLIGHT.gpx"});
  EXPECT_EQ(Book().Tracks[0].FileName, "FLIGHT.gpx");
  EXPECT_EQ(CellText(Book().tables[0].Data.Row(
                row)[std::size_t(Book().tables[0].GetFieldIndex("trackname"))]),
            "FLIGHT");
  EXPECT_EQ(Book().Tracks[0].RecordID, row);
  EXPECT_EQ(box.Unanswered(), 0);
}

TEST_F(TrackCommandsTest, TrackListGroupsByYearAndMonthAndKeepsUnsavedChanges) {
  Import({Source("a.gpx", 1), Source("b.gpx", 3)});
  ASSERT_EQ(Book().Tracks.Count(), 4);
  ASSERT_TRUE(project.SaveLogBookStructure());
  // Entries registered before their first point was read are completed from their files.
  for (TTrackFilesData& e : Book().Tracks)
    e.Year = e.Month = 0;
  bool completed = false;
  auto groups = BuildTrackList(Book(), trackFolder, tgrYearMonth, options, &completed);
  EXPECT_TRUE(completed);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].caption, "2008-07   (4)");
  EXPECT_EQ(BuildTrackList(Book(), trackFolder, tgrYear, options)[0].caption, "2008   (4)");
  groups = BuildTrackList(Book(), trackFolder, tgrNone, options, &completed);
  EXPECT_FALSE(completed);
  EXPECT_TRUE(groups[0].caption.isEmpty());
  EXPECT_EQ(groups[0].items[1].caption, "b_1");
  EXPECT_EQ(groups[0].items[0].routeImage, RouteTypeImageIndex(rtNone));
  // A rebuild that completes nothing does not forget the changes not yet saved.
  EXPECT_TRUE(Book().Modified());
}

TEST(TrackProps, TaskRowsAndValues) {
  TLocalizationItems translations;
  TOptions options{translations};
  options.DecimalSeparator = ',';
  TMeasureTrackOptions measure;
  TGpsTrack track;
  for (int i = 0; i < 2; ++i) {
    auto p = std::make_unique<TGpsPoint>();
    p->altitude = i == 0 ? 400 : 460;
    track.Points.Add(std::move(p));
  }
  track.ProjectedDistance = 2000;
  track.LinearDistance = 0;
  track.Duration = 25.0 / 24;

  auto find = [](const std::vector<TPropGroup>& groups, const QString& group,
                 const QString& row) -> QString {
    for (const TPropGroup& g : groups)
      if (g.caption.startsWith(group))
        for (const TPropRow& r : g.rows)
          if (r.caption.startsWith(row)) return r.value;
    return "<none>";
  };
  auto ground = BuildTrackProps(track, options, measure, false);
  EXPECT_EQ(find(ground, "XC Task", "Task type"), "");
  EXPECT_EQ(find(ground, "XC Task", "Task Score"), "");
  EXPECT_EQ(find(ground, "Slope", "Projection"), "3%");
  EXPECT_EQ(find(ground, "Slope", "Linear"), "-");
  EXPECT_EQ(find(ground, "Altitude", "Accumulated"), "<none>");
  EXPECT_EQ(find(ground, "Glide", "Linear"), "<none>");
  EXPECT_EQ(find(ground, "Date/Time", "Duration"), "01:00:00");

  track.Route = std::make_unique<TGpsTrack>();
  track.Route->RouteInfo = TRouteInfo{rtTriFAI, 48500};
  auto air = BuildTrackProps(track, options, measure, true);
  EXPECT_EQ(find(air, "XC Task", "Task Score"), "84,88");
  EXPECT_EQ(find(air, "XC Task", "Task type"), "FAI Triangle");
  EXPECT_EQ(find(air, "XC Task", "Distance"), "48,50");
  EXPECT_NE(find(air, "Altitude", "Accumulated"), "<none>");
  EXPECT_EQ(find(air, "Slope", "Linear"), "<none>");
  // A planned route is a track holding the route: its task group shows that route's measure.
  auto route = BuildRouteProps(track, options, measure, true);
  ASSERT_EQ(route.size(), 1u);
  EXPECT_EQ(find(route, "XC Task", "Distance"), "48,50");
  EXPECT_EQ(find(route, "XC Task", "Task type"), "FAI Triangle");
  track.Route.reset();
  UpdateTaskRows(air, TaskValues(track, options, measure));
  EXPECT_EQ(find(air, "XC Task", "Task Score"), "");
}

TEST(CommandStates, FollowTheView) {
  using tracks::TViewState;
  TViewState records{
      .projectOpen = true, .page = 0, .recordListFocused = true, .recordsSelected = 1};
  TViewState oneTrack{
      .projectOpen = true, .page = 1, .trackListFocused = true, .tracksSelected = 1};
  TViewState linked = oneTrack;
  linked.selectedTrackLinked = true;
  TViewState group = oneTrack;
  group.focusedIsGroup = true;
  TViewState twoTracks = oneTrack;
  twoTracks.tracksSelected = 2;
  struct TCase {
    const char* name;
    TViewState view;
    bool newRecord, editRecord, deleteSelected, renameTrack, gotoRecord, projectOptions;
  } cases[] = {
      {"no project", {}, false, false, false, false, false, false},
      {"a record", records, true, true, true, false, false, true},
      {"one free track", oneTrack, true, false, true, true, false, true},
      {"one linked track", linked, false, false, true, true, true, true},
      {"a group item", group, false, false, true, true, false, true},
      {"two tracks", twoTracks, false, false, false, false, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const tracks::TActionStates a = tracks::ActionStates(c.view);
    EXPECT_EQ(a.newRecord, c.newRecord);
    EXPECT_EQ(a.editRecord, c.editRecord);
    EXPECT_EQ(a.deleteSelected, c.deleteSelected);
    EXPECT_EQ(a.renameTrack, c.renameTrack);
    EXPECT_EQ(a.gotoRecordVisible, c.gotoRecord);
    EXPECT_EQ(a.projectOptions, c.projectOptions);
  }
}

TEST(CommandStates, GoogleEarthNeedsSelectedTracksAndOnePlayer) {
  using tracks::TViewState;
  TViewState tracksTab{.projectOpen = true, .page = 1, .trackListFocused = true, .tracksSelected = 2};
  TViewState playerOpen = tracksTab;
  playerOpen.earthWindowOpen = true;
  TViewState waypointsTab = tracksTab;
  waypointsTab.waypointsPage = 1;
  TViewState none = tracksTab;
  none.tracksSelected = 0;
  struct TCase {
    const char* name;
    TViewState view;
    bool show, exportKml;
  } cases[] = {
      {"tracks selected", tracksTab, true, true},
      {"player already open", playerOpen, false, true},
      {"waypoints tab", waypointsTab, false, false},
      {"nothing selected", none, false, false},
      {"records page", {.projectOpen = true, .page = 0, .recordsSelected = 1}, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const tracks::TActionStates a = tracks::ActionStates(c.view);
    EXPECT_EQ(a.showOnEarth, c.show);
    EXPECT_EQ(a.exportKml, c.exportKml);
  }
}

TEST(RecordList, ValuesByFieldType) {
  TFieldDef shortTime, longTime, text;
  shortTime.DataType = dtShortTime;
  longTime.DataType = dtLongTime;
  text.DataType = dtString;
  EXPECT_EQ(RecordCellText(shortTime, QString("945")), "09:45");
  EXPECT_EQ(RecordCellText(shortTime, 130), "01:30");
  EXPECT_EQ(RecordCellText(longTime, QString("10230")), "1 Days 02:30");
  EXPECT_EQ(RecordCellText(text, QString("Monte")), "Monte");
  EXPECT_EQ(RecordCellText(shortTime, TCellValue{}), "");
  TFieldDef days;
  days.DataType = dtShortTime;
  EXPECT_EQ(RecordCellText(days, 2505), "25:05");  // a duration past a day keeps its hours
}

}  // namespace
