// Planned routes and their registry, the waypoint prefix of "Send Points to GPS", the waypoint
// folders (names, import, moves) and the per-project view state over the test's settings folder.

#include "album/common/Progress.h"
#include "album/locale/Localization.h"
#include "album/logbook/LogBookDef.h"
#include "album/project/PlannedRoutes.h"
#include "album/project/ViewState.h"
#include "album/project/WaypointFolders.h"
#include "album/track/GpsTrackList.h"
#include "album/track/WayPoints.h"
#include "platform/ScriptedMessageBox.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const TMeasureTrackOptions kOptions;

QStringList Labels(const TLogBookDef& book) {
  QStringList labels;
  for (const TTrackFilesData& e : book.Routes)
    labels << e.TrackLabel;
  return labels;
}

QStringList Names(const TGpsTrackList& loaded) {
  QStringList names;
  for (const TGpsTrack& r : loaded)
    names << r.Name;
  return names;
}

QStringList WaypointNames(const TGPSWayPointList& list) {
  QStringList names;
  for (const TGpsWayPoint& wp : list)
    names << wp.name;
  return names;
}

}  // namespace

TEST(PlannedRoutes, LoadedRoutesAndRegistryKeepTheSameIndices) {
  TLogBookDef book;
  TGpsTrackList loaded;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(
        routes::NewRoute(book, loaded, "R" + QString::number(i + 1), 11 + i * 0.1, 47, kOptions),
        i);
  EXPECT_TRUE(book.Modified());
  // A point added to the middle route reaches its entry only.
  TGpsTrack& second = loaded[1];
  auto p = std::make_unique<TGpsPoint>();
  p->longitude = 11.2;
  p->latitude = 47.1;
  second.Route->Points.Add(std::move(p));
  EXPECT_EQ(routes::UpdateRoutesRouteData(book, loaded, second), 1);
  ASSERT_TRUE(book.Routes[1].routePoints);
  EXPECT_EQ(book.Routes[1].routePoints->Count(), 2);
  EXPECT_EQ(book.Routes[0].routePoints->Count(), 1);

  book.SetModified(false);
  ASSERT_TRUE(routes::DeleteRoute(book, loaded, 1));
  EXPECT_TRUE(book.Modified());
  EXPECT_EQ(Names(loaded), QStringList({"R1", "R3"}));
  EXPECT_EQ(Labels(book), QStringList({"R1", "R3"}));
  EXPECT_DOUBLE_EQ(book.Routes[1].routePoints->First().longitude, 11.2);
  // The third route is now index 1 in both lists: its updates land on its own entry.
  loaded[1].Route->Points.First().latitude = 46.5;
  EXPECT_EQ(routes::UpdateRoutesRouteData(book, loaded, loaded[1]), 1);
  EXPECT_DOUBLE_EQ(book.Routes[1].routePoints->First().latitude, 46.5);

  EXPECT_TRUE(routes::RenameRoute(book, loaded, 1, "Third"));
  EXPECT_EQ(Labels(book), QStringList({"R1", "Third"}));
  EXPECT_FALSE(routes::DeleteRoute(book, loaded, 2));
  EXPECT_FALSE(routes::RenameRoute(book, loaded, -1, "x"));
  // A route object that is not one of the loaded ones changes no entry.
  TGpsTrack stranger;
  EXPECT_EQ(routes::UpdateRoutesRouteData(book, loaded, stranger), -1);

  // Rebuilt from the registry: the same routes, points and order.
  TGpsTrackList rebuilt;
  routes::RefreshRoutes(book, rebuilt, kOptions);
  EXPECT_EQ(Names(rebuilt), QStringList({"R1", "Third"}));
  ASSERT_TRUE(rebuilt[1].Route);
  EXPECT_DOUBLE_EQ(rebuilt[1].Route->Points.First().latitude, 46.5);
  EXPECT_TRUE(rebuilt[1].visible);
}

TEST(PlannedRoutes, ARouteWithoutPointsIsStoredAsNone) {
  TLogBookDef book;
  TGpsTrackList loaded;
  routes::NewRoute(book, loaded, "R", 11, 47, kOptions);
  loaded[0].Route.reset();
  routes::UpdateRoutesRouteData(book, loaded, loaded[0]);
  EXPECT_EQ(book.Routes[0].RouteType, rtNone);
  EXPECT_EQ(book.Routes[0].Length, 0);
  EXPECT_FALSE(book.Routes[0].routePoints);
}

TEST(PlannedRoutes, WaypointPrefixRule) {
  const struct {
    const char* prefix;
    routes::TPrefixCheck check;
  } cases[] = {
      {"A", routes::TPrefixCheck::Ok},        {"Wp2", routes::TPrefixCheck::Ok},
      {"", routes::TPrefixCheck::Empty},      {"A-1", routes::TPrefixCheck::Invalid},
      {"A 1", routes::TPrefixCheck::Invalid}, {"Ä", routes::TPrefixCheck::Invalid},
      {"_", routes::TPrefixCheck::Invalid},
  };
  for (const auto& c : cases)
    EXPECT_EQ(routes::CheckWaypointPrefix(QString::fromUtf8(c.prefix)), c.check) << c.prefix;

  TLogBookDef book;
  TGpsTrackList loaded;
  routes::NewRoute(book, loaded, "R", 11, 47, kOptions);
  for (double lon : {11.1, 11.2}) {
    auto p = std::make_unique<TGpsPoint>();
    p->longitude = lon;
    p->latitude = 47;
    p->altitude = 900;
    loaded[0].Route->Points.Add(std::move(p));
  }
  TGPSWayPointList sent;
  routes::RoutePointsAsWaypoints(loaded[0], "Wp2", sent);
  EXPECT_EQ(WaypointNames(sent), QStringList({"Wp21", "Wp22", "Wp23"}));
  EXPECT_DOUBLE_EQ(sent[2].longitude, 11.2);
  EXPECT_FLOAT_EQ(sent[2].altitude, 900);
}

TEST(WaypointFolders, FolderNamesAreOneCleanedPathComponent) {
  const struct {
    const char* typed;
    const char* folder;  // empty: refused
  } cases[] = {
      {"Alps", "Alps"},
      {"  Alps 2009 ", "Alps 2009"},
      {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
      {"tab\there", "tab_here"},
      {"", ""},
      {"   ", ""},
      {".", ""},
      {"..", ""},
      {"a/b", ""},
      {"a\\b", ""},
      {"../x", ""},
      {"Zürich", "Zürich"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(waypoints::CleanFolderName(QString::fromUtf8(c.typed)), QString::fromUtf8(c.folder))
        << c.typed;
}

TEST(WaypointFolders, NewFoldersNeverOverwriteAndUnsortedAlwaysExists) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("Waypoints");
  platform::ScriptedMessageBox box;
  TGpsWayPointFiles files;
  const int unsorted = waypoints::EnsureUnsorted(files, folder);
  EXPECT_EQ(files[unsorted].Name(), "Unsorted");
  EXPECT_EQ(waypoints::EnsureUnsorted(files, folder), unsorted);

  const int alps = waypoints::NewFolder(files, folder, " Alps?", box);
  ASSERT_GE(alps, 0);
  EXPECT_EQ(files[alps].Name(), "Alps_");
  TGpsWayPoint wp;
  wp.name = "Hut";
  ASSERT_TRUE(waypoints::AddWaypoint(files, alps, wp, nullptr));
  // The same name again must not empty the folder on disk.
  EXPECT_EQ(waypoints::NewFolder(files, folder, "Alps?", box), -1);
  EXPECT_EQ(waypoints::NewFolder(files, folder, "..", box), -1);
  ASSERT_EQ(box.Messages().size(), 2);
  EXPECT_TRUE(box.Messages()[0].text.contains("already exists"));
  TGPSWayPointList onDisk;
  ASSERT_TRUE(onDisk.LoadFromFile(folder + "/Alps_.gpx"));
  EXPECT_EQ(WaypointNames(onDisk), QStringList({"Hut"}));
}

TEST(WaypointFolders, MovedAndDeletedWaypointsAreWrittenAtOnce) {
  QTemporaryDir dir;
  platform::ScriptedMessageBox box;
  TGpsWayPointFiles files;
  const int a = waypoints::NewFolder(files, dir.path(), "A", box);
  const int b = waypoints::NewFolder(files, dir.path(), "B", box);
  for (const char* name : {"w0", "w1", "w2", "w3"}) {
    TGpsWayPoint wp;
    wp.name = name;
    ASSERT_TRUE(waypoints::AddWaypoint(files, a, wp, nullptr));
  }
  ASSERT_TRUE(waypoints::MoveWaypoints(files, a, {3, 1, 3}, b, nullptr));
  EXPECT_FALSE(waypoints::MoveWaypoints(files, a, {0}, a, nullptr));
  ASSERT_TRUE(waypoints::DeleteWaypoints(files, a, {0}, nullptr));
  TGpsWayPointFiles reread;
  reread.LoadWaypoints(dir.path());
  ASSERT_EQ(reread.Count(), 2);
  EXPECT_EQ(WaypointNames(reread[reread.FindFile("A")]), QStringList({"w2"}));
  EXPECT_EQ(WaypointNames(reread[reread.FindFile("B")]), QStringList({"w1", "w3"}));
  ASSERT_TRUE(waypoints::DeleteFolder(files, b, nullptr));
  EXPECT_FALSE(QFile::exists(dir.filePath("B.gpx")));
}

TEST(WaypointFolders, ImportAsksBeforeReplacingAndAFailedImportKeepsTheFolder) {
  QTemporaryDir dir, sources;
  const QString folder = dir.filePath("Waypoints");
  const QString real = QStringLiteral(ODYSSA_FIXTURES "/waypoints/real/");
  platform::ScriptedMessageBox box;

  // A GPX file is taken under its own name.
  const QString gpx = sources.filePath("Lakes.gpx");
  ASSERT_TRUE(QFile::copy(real + "gpxpy__cerknicko-jezero.gpx", gpx));
  EXPECT_EQ(waypoints::ImportWaypointFile(gpx, folder, box, NoProgress()), "Lakes");
  TGPSWayPointList lakes;
  ASSERT_TRUE(lakes.LoadFromFile(folder + "/Lakes.gpx"));
  const int count = lakes.Count();
  EXPECT_EQ(box.Messages().size(), 0);

  // The same name again: No keeps the folder, without a second question.
  const QString cup = sources.filePath("Lakes.cup");
  ASSERT_TRUE(QFile::copy(real + "xcsoar__waypoints.cup", cup));
  box.Answer(platform::mbNo);
  EXPECT_EQ(waypoints::ImportWaypointFile(cup, folder, box, NoProgress()), "");
  ASSERT_EQ(box.Messages().size(), 1);
  EXPECT_TRUE(box.Messages()[0].text.contains("Lakes"));
  lakes.Clear();
  ASSERT_TRUE(lakes.LoadFromFile(folder + "/Lakes.gpx"));
  EXPECT_EQ(lakes.Count(), count);

  // A file that is no waypoint file replaces nothing, even when the user said Yes.
  const QString broken = sources.filePath("Lakes.gpx");
  QFile::remove(broken);
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<gpx><wpt lat=\"x\" lon=\"1\"/></gpx>");
  f.close();
  box.Clear();
  box.Answer(platform::mbYes);
  EXPECT_EQ(waypoints::ImportWaypointFile(broken, folder, box, NoProgress()), "");
  EXPECT_EQ(box.Messages().size(), 2);  // the question and the reading error
  lakes.Clear();
  ASSERT_TRUE(lakes.LoadFromFile(folder + "/Lakes.gpx"));
  EXPECT_EQ(lakes.Count(), count);

  // Yes replaces it with the SeeYou file's points, converted by GPSBabel.
  box.Clear();
  box.Answer(platform::mbYes);
  EXPECT_EQ(waypoints::ImportWaypointFile(cup, folder, box, NoProgress()), "Lakes");
  lakes.Clear();
  ASSERT_TRUE(lakes.LoadFromFile(folder + "/Lakes.gpx"));
  EXPECT_GT(lakes.Count(), 0);
  EXPECT_NE(lakes.Count(), count);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"Lakes.gpx"}));

  // An extension of no format.
  box.Clear();
  EXPECT_EQ(
      waypoints::ImportWaypointFile(real + "xcsoar__waypoints.dat", folder, box, NoProgress()), "");
  ASSERT_EQ(box.Messages().size(), 1);
  EXPECT_EQ(box.Messages()[0].text, "Unknown waypoints file format");
}

TEST(ViewState, StoredPerProjectAndRestored) {
  project::TProjectViewState s;
  s.activeTab = 0;
  s.selectedRecord = ";2009-07-14;Grente";
  s.selectedTrack = "2009_07_14__10_02";
  s.colorBy = 3;
  s.trackGroupping = 2;
  s.recordsHeader = {{"Date", 80}, {"Site/Place", 4}};
  s.trackPropsHeader = {{"Value", 0}};
  project::SaveProjectViewState("Alps", s);

  project::TProjectViewState back = project::LoadProjectViewState("Alps");
  EXPECT_EQ(back.activeTab, 0);
  EXPECT_EQ(back.selectedRecord, s.selectedRecord);
  EXPECT_EQ(back.selectedTrack, s.selectedTrack);
  EXPECT_EQ(back.colorBy, 3);
  EXPECT_EQ(back.trackGroupping, 2);
  // Widths below 10 come back as 10, under a key a caption with "/" can be found by.
  EXPECT_EQ(back.recordsHeader.value("Date"), 80);
  EXPECT_EQ(back.recordsHeader.value(project::ColumnWidthKey("Site/Place")), 10);
  EXPECT_EQ(back.trackPropsHeader.value("Value"), 10);
  // Another project has its own state.
  EXPECT_EQ(project::LoadProjectViewState("Dolomites").selectedRecord, "");

  // On the tracks page the record selection stays as stored, the page of the lists is
  // written, and a track no longer selected is forgotten.
  s.activeTab = 1;
  s.trackListActive = 2;
  s.selectedRecord = ";other";
  s.selectedTrack.clear();
  project::SaveProjectViewState("Alps", s);
  back = project::LoadProjectViewState("Alps");
  EXPECT_EQ(back.activeTab, 1);
  EXPECT_EQ(back.trackListActive, 2);
  EXPECT_EQ(back.selectedRecord, ";2009-07-14;Grente");
  EXPECT_EQ(back.selectedTrack, "");
  EXPECT_FALSE(
      platform::SettingsStore("Odyssa", "Projects/Alps/Settings").Contains("SelectedTrack"));
  // Off the tracks page, TrackListActive keeps its last value.
  s.activeTab = 2;
  s.trackListActive = 0;
  project::SaveProjectViewState("Alps", s);
  EXPECT_EQ(project::LoadProjectViewState("Alps").trackListActive, 2);
}

TEST(ViewState, WindowSettingsKeepThePlaceOnlyOfANormalWindow) {
  project::TWindowSettings w;
  w.trackListWidth = 420;
  w.trackPropsHeight = 230;
  w.width = 1000;
  w.height = 700;
  w.left = 30;
  w.top = 40;
  project::SaveWindowSettings(w);
  project::TWindowSettings back = project::LoadWindowSettings();
  EXPECT_EQ(back.trackListWidth, 420);
  EXPECT_EQ(back.trackPropsHeight, 230);
  EXPECT_FALSE(back.maximized);
  EXPECT_EQ(back.width, 1000);
  EXPECT_EQ(back.top, 40);
  EXPECT_EQ(platform::SettingsStore("Odyssa", "FormSettings/Main").String("WindowWidth"), "1000");

  w.maximized = true;
  w.width = 1920;
  project::SaveWindowSettings(w);
  back = project::LoadWindowSettings();
  EXPECT_TRUE(back.maximized);
  EXPECT_EQ(back.width, 1000);  // the normal size to come back to
}
