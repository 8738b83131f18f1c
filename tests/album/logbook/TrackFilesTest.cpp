/*
 * Tests how the track and route registry is read from project.tra into def.Tracks and def.Routes,
 * including the defaults for missing attributes. It checks how tracks are linked to table records
 * by their file name without letter case, and how the tracks named by no record are listed. It
 * also checks that SetRoute stores copies of the route points and a rounded length, and that
 * ProjectTrackDistance picks a distance according to the project type.
 */
#include "LogBookTestSupport.h"

TEST_F(LogBookTest, RegistryEntriesAndTheirDefaults) {
  Load(LogBookFixtures() + "/project.tra");
  ASSERT_EQ(def.Tracks.Count(), 3);
  const TTrackFilesData& first = def.Tracks[0];
  EXPECT_EQ(first.FileName, QString("Flight 1.gpx"));
  EXPECT_EQ(first.Length, 42195);
  EXPECT_EQ(first.RouteType, rtTriFAI);
  EXPECT_EQ(first.TrackLabel, QString("Lbl \"x\""));
  EXPECT_EQ(first.Year, 2008);
  EXPECT_DOUBLE_EQ(first.StartLat, 46.5);
  EXPECT_EQ(first.RouteStartTime, 1205577600);
  EXPECT_FALSE(first.visible);
  ASSERT_TRUE(first.routePoints);
  // The fixture's route holds three elements, but the <wpt> one is not taken as a route point.
  ASSERT_EQ(first.routePoints->Count(), 2);  // the <wpt> is skipped
  // An idx of -1 marks a route point tied to no track point.
  EXPECT_EQ((*first.routePoints)[1].idx, -1);
  EXPECT_FLOAT_EQ((*first.routePoints)[1].altitude, 1543.5f);

  const TTrackFilesData& bare = def.Tracks[1];
  // An entry without a start position gets -1000 for both coordinates, is visible and has a length
  // of 0.
  EXPECT_EQ(bare.StartLon, -1000);
  EXPECT_EQ(bare.StartLat, -1000);
  EXPECT_TRUE(bare.visible);
  EXPECT_EQ(bare.Length, 0);
  ASSERT_TRUE(bare.routePoints);  // always a list when read from a file
  EXPECT_EQ(bare.routePoints->Count(), 0);
  EXPECT_EQ(def.Tracks[2].RouteType, rtNone);  // "Triangle" is no known name

  ASSERT_EQ(def.Routes.Count(), 1);
  EXPECT_EQ(def.Routes[0].RouteType, rtOD);
  EXPECT_EQ(def.Routes[0].TrackLabel, QString("Planned"));
}

TEST_F(LogBookTest, TracksAreLinkedToTheRecordsNamingThem) {
  Load(LogBookFixtures() + "/project.tra");
  // Row 0 names "Flight 1", row 1 "flight 2"; "FLIGHT 2.GPX" links without letter case.
  EXPECT_EQ(def.Tracks[0].RecordID, 0);
  EXPECT_EQ(def.Tracks[1].RecordID, 1);
  EXPECT_EQ(def.Tracks[2].RecordID, -1);
  QStringList free;
  def.FillWithFreeTracks(free);
  EXPECT_EQ(free, QStringList({"free"}));  // without letter case, like the links
}

TEST_F(LogBookTest, OnlyTheFirstOfTwoSpellingsIsLinked) {
  Load({});
  TTableData& data = def.tables[0].Data;
  const int trackField = def.tables[0].GetFieldIndex("trackname");
  // Appends a row and fills its trackname cell in one step.
  data.Row(data.Append())[trackField] = QString("a");
  data.Row(data.Append())[trackField] = QString("x");
  def.Tracks.AddTrack("A.gpx", 0, {}, {}, 0, 0, -1000, -1000, rtNone, 0);
  def.Tracks.AddTrack("a.GPX", 0, {}, {}, 0, 0, -1000, -1000, rtNone, 0);
  def.Tracks.AddTrack("x.gpx.gpx", 0, {}, {}, 0, 0, -1000, -1000, rtNone, 0);
  def.LinkTracksToRecords();
  // "A.gpx" and "a.GPX" share the key "a", so only the first of them gets the row; the second
  // stays at -1.
  EXPECT_EQ(def.Tracks[0].RecordID, 0);
  EXPECT_EQ(def.Tracks[1].RecordID, -1);
  EXPECT_EQ(def.Tracks[2].RecordID, 1);  // key "x"
  // FindTrack ignores letter case and returns the first match.
  EXPECT_EQ(def.Tracks.FindTrack("A.GPX"), 0);
  QStringList names;
  def.Tracks.FillTrackNames(names);
  // The listed names lose only one extension, so "x.gpx.gpx" lists as "x.gpx".
  EXPECT_EQ(names, QStringList({"A", "a", "x.gpx"}));
  QStringList free;
  def.FillWithFreeTracks(free);
  // No row is named "x.gpx", so that track counts as free even though linking gave it record 1
  // under the key "x".
  EXPECT_EQ(free, QStringList({"x.gpx"}));
}

TEST_F(LogBookTest, SetRouteStoresCopiesAndTheRoundedDistance) {
  TTrackFiles files;
  files.AddTrack("t.gpx", 100, {}, {}, 0, 0, 1, 2, rtNone, 0);
  TTrackFilesData& e = files[0];
  TGpsPointList points;
  for (int i = 0; i < 3; ++i) {
    auto p = std::make_unique<TGpsPoint>();
    p->longitude = i;
    p->idx = i * 10;
    points.Add(std::move(p));
  }
  // The stored points are new objects, as the differing addresses show, and 1234.5 rounds to 1235.
  e.SetRoute({rtTriFAI, 1234.5}, &points);
  EXPECT_EQ(e.RouteType, rtTriFAI);
  EXPECT_EQ(e.Length, 1235);
  ASSERT_EQ(e.routePoints->Count(), 3);
  EXPECT_NE(&(*e.routePoints)[0], &points[0]);
  EXPECT_EQ((*e.routePoints)[2].idx, 20);
  TGpsPointList none;
  // An empty point list leaves no list at all, and 99.4 rounds down to 99.
  e.SetRoute({rtOD, 99.4}, &none);
  EXPECT_FALSE(e.routePoints);
  EXPECT_EQ(e.Length, 99);
}

TEST_F(LogBookTest, ProjectTrackDistanceFollowsTheProjectType) {
  TGpsTrack track;
  track.ProjectedDistance = 12000;
  track.LinearDistance = 7000;
  TLogBookDef ground;
  // A default definition uses ProjectedDistance. An air project uses LinearDistance, or the
  // route's distance once the track has a route; the ground project ignores the route.
  EXPECT_EQ(ground.ProjectTrackDistance(track), 12000);
  TLogBookDef air;
  air.SetProjectType(projectAir);
  EXPECT_EQ(air.ProjectTrackDistance(track), 7000);
  track.Route = std::make_unique<TGpsTrack>();
  track.Route->RouteInfo = {rtTriFAI, 31500};
  EXPECT_EQ(air.ProjectTrackDistance(track), 31500);
  EXPECT_EQ(ground.ProjectTrackDistance(track), 12000);
}
