/*
 * Tests the point and track model: which fields Assign copies, the map projection of a point, time
 * texts, a name built from the date, the defaults of a new track, appending one track to another,
 * ownership in point and track lists, and lookup by name. FillPoint gives every point field a
 * value of its own, so any field that Assign copies or drops shows up. AddFix from the support
 * header adds the points used throughout.
 */
#include "TrackTestSupport.h"
#include "album/common/DateTime.h"
#include "album/track/GpsPoint.h"
#include "album/track/GpsTrack.h"
#include "album/track/GpsTrackList.h"
#include "album/track/MapProjection.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

// Readable QStrings in failure messages.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

using tracktest::AddFix;

namespace {

// A point with every field set to a value of its own.
void FillPoint(TGpsPoint& p) {
  p.name = QStringLiteral("P1");
  p.longitude = 7.25;
  p.latitude = 46.5;
  p.altitude = 1234;
  p.pressAltitude = 1220.5;
  p.time = 1279289109;
  p.datetime = 40375.5;
  // Indices 1 through LinPoints are filled, and the Assign test checks the same range.
  for (int i = 1; i <= LinPoints; ++i) {
    p.linGlideAngle[static_cast<std::size_t>(i)] = 0.01 * i;
    p.linDist[static_cast<std::size_t>(i)] = 10.0 * i;
  }
  p.startDistance = 5000;
  p.dpth = 1;
  p.distance = 4321;
  p.ptType = ptThermal;
  p.calcAltitude = 1234.7;
  p.calcVertSpeed = 1.5;
  p.calcHorizSpeed = 9.5;
  p.calcDistToPrev = 9.4;
  p.heading = 0.7;
  p.distanceToPrev = 9.3;
  p.gliderBank = -0.3;
  p.tilt = 0.2;
  p.calcX = 0.52;
  p.calcY = 0.35;
  p.NewTrackPoint = true;
  p.ElevationMarked = true;
  p.color = 0x00FF8040;
  p.idx = 17;
}

}  // namespace

// The copy starts as a newly built point, so a field reading zero afterward was not carried over
// by Assign.
TEST(TrackModel, AssignLeavesOutTheValuesOfThePlaceInTheTrack) {
  TGpsPoint source, copy;
  FillPoint(source);
  copy.Assign(source);
  EXPECT_EQ(copy.name, source.name);
  EXPECT_EQ(copy.longitude, source.longitude);
  EXPECT_EQ(copy.latitude, source.latitude);
  EXPECT_EQ(copy.altitude, source.altitude);
  EXPECT_EQ(copy.pressAltitude, source.pressAltitude);
  EXPECT_EQ(copy.time, source.time);
  EXPECT_EQ(copy.datetime, source.datetime);
  EXPECT_EQ(copy.dpth, source.dpth);
  EXPECT_EQ(copy.distance, source.distance);
  EXPECT_EQ(copy.ptType, source.ptType);
  EXPECT_EQ(copy.calcAltitude, source.calcAltitude);
  EXPECT_EQ(copy.calcVertSpeed, source.calcVertSpeed);
  EXPECT_EQ(copy.calcHorizSpeed, source.calcHorizSpeed);
  EXPECT_EQ(copy.heading, source.heading);
  EXPECT_EQ(copy.gliderBank, source.gliderBank);
  EXPECT_EQ(copy.calcX, source.calcX);
  EXPECT_EQ(copy.calcY, source.calcY);
  EXPECT_EQ(copy.NewTrackPoint, source.NewTrackPoint);
  EXPECT_EQ(copy.ElevationMarked, source.ElevationMarked);
  EXPECT_EQ(copy.color, source.color);
  EXPECT_EQ(copy.idx, source.idx);
  // Left out: values that belong to the point's place in its own track.
  for (int i = 1; i <= LinPoints; ++i) {
    EXPECT_EQ(copy.linGlideAngle[static_cast<std::size_t>(i)], 0);
    EXPECT_EQ(copy.linDist[static_cast<std::size_t>(i)], 0);
  }
  EXPECT_EQ(copy.startDistance, 0);
  EXPECT_EQ(copy.calcDistToPrev, 0);
  EXPECT_EQ(copy.distanceToPrev, 0);
  EXPECT_EQ(copy.tilt, 0);
}

// CalcXY stores exactly what LonToX and LatToY return, with no extra scaling.
TEST(TrackModel, CalcXYUsesTheMapProjection) {
  TGpsPoint p;
  p.longitude = 8.54;
  p.latitude = 47.37;
  p.CalcXY();
  EXPECT_EQ(p.calcX, LonToX(8.54));
  EXPECT_EQ(p.calcY, LatToY(47.37));
}

// TimeStr shows the time of day, that is time modulo 86400: 90061 is 86400 + 3661, which gives
// 01:01:01, and the largest quint32 leaves 23295 s, which gives 06:28:15.
TEST(TrackModel, TimeTexts) {
  struct Case {
    quint32 time;
    const char* timeStr;
  };
  const Case cases[] = {{90061, "01:01:01"},
                        {0, "00:00:00"},
                        {86399, "23:59:59"},
                        {1279289109, "14:05:09"},
                        {4294967295u, "06:28:15"}};
  for (const Case& c : cases) {
    TGpsPoint p;
    p.time = c.time;
    EXPECT_EQ(p.TimeStr(), QString::fromLatin1(c.timeStr)) << c.time;
  }

  TGpsPoint p;
  // The 400 ms are dropped, and a Z marks the time as UTC.
  p.datetime = EncodeDateTime(2010, 7, 16, 14, 5, 9, 400);
  EXPECT_EQ(p.GetGPXTime(), QStringLiteral("2010-07-16T14:05:09Z"));
  p.datetime = UnixToDateTime(0);
  EXPECT_EQ(p.GetGPXTime(), QStringLiteral("1970-01-01T00:00:00Z"));
}

// With no points, the name stays as it is.
TEST(TrackModel, NameFromTheFirstPointsDate) {
  TGpsTrack track;
  track.Name = QStringLiteral("kept");
  track.GenerateNameFromDate();
  EXPECT_EQ(track.Name, QStringLiteral("kept"));

  AddFix(track, 46, 7, 500, 0).datetime = EncodeDateTime(2010, 7, 16, 14, 5, 59);
  AddFix(track, 46, 7, 500, 0).datetime = EncodeDateTime(2011, 1, 1, 0, 0, 0);
  // The non-empty name is replaced anyway, using only the first point. Seconds are cut off, not
  // rounded, so 14:05:59 gives 14_05.
  track.GenerateNameFromDate();
  EXPECT_EQ(track.Name, QStringLiteral("2010_07_16__14_05"));
}

// An index of -1 means no index has been set yet, and the list of points owns its entries.
TEST(TrackModel, NewTrackDefaults) {
  const TGpsTrack track;
  EXPECT_TRUE(track.Points.IsEmpty());
  EXPECT_TRUE(track.Points.OwnsObjects());
  EXPECT_EQ(track.MarkedStartPoint, 0);
  EXPECT_EQ(track.MarkedEndPoint, 0);
  EXPECT_EQ(track.PicPoints, nullptr);
  EXPECT_EQ(track.FirstPreBackIdx, -1);
  EXPECT_EQ(track.RouteStartIdx, -1);
  EXPECT_EQ(track.RouteEndIdx, -1);
  EXPECT_EQ(track.Route, nullptr);
  EXPECT_EQ(track.RouteInfo.RouteType, rtNone);
}

// Appended points are new objects built through Assign: idx 17 from FillPoint comes across, while
// startDistance is back at 0.
TEST(TrackModel, AddTrackAppendsCopies) {
  TGpsTrack a, b;
  AddFix(a, 46, 7, 500, 100);
  FillPoint(AddFix(b, 0, 0, 0, 0));
  AddFix(b, 46.1, 7.1, 600, 200);
  a.addTrack(b);
  ASSERT_EQ(a.Points.Count(), 3);
  EXPECT_NE(&a.Points[1], &b.Points[0]);
  EXPECT_EQ(a.Points[1].idx, 17);
  EXPECT_EQ(a.Points[1].startDistance, 0);  // copied by Assign
  EXPECT_EQ(a.Points[2].time, 200u);

  // Only the three points present before the call are copied, so the count goes from 3 to 6
  // instead of growing without end.
  a.addTrack(a);  // onto itself: the points it had are copied once
  ASSERT_EQ(a.Points.Count(), 6);
  EXPECT_EQ(a.Points[5].time, 200u);
}

TEST(TrackModel, ListsOwnOrOnlyReferToTheirObjects) {
  // Run under AddressSanitizer: a double free or a leak fails the test.
  auto track = std::make_unique<TGpsTrack>();
  AddFix(*track, 46, 7, 500, 1);
  AddFix(*track, 46, 7, 500, 2);
  track->Route = std::make_unique<TGpsTrack>();
  AddFix(*track->Route, 46, 7, 0, 0);
  {
    TGpsPointList area(false);  // refers to the track's points
    for (TGpsPoint& p : track->Points)
      area.Add(&p);
    EXPECT_EQ(area.IndexOf(&track->Points[1]), 1);
    area.Delete(0);
    EXPECT_EQ(area.Count(), 1);
  }
  EXPECT_EQ(track->Points[0].time, 1u);

  // Extract removes the point without freeing it, so the unique_ptr becomes its owner.
  std::unique_ptr<TGpsPoint> taken(track->Points.Extract(0));
  EXPECT_EQ(track->Points.Count(), 1);
  EXPECT_EQ(taken->time, 1u);
  // Indexing past the end or below zero throws std::out_of_range, and so does Delete.
  EXPECT_THROW(track->Points[1], std::out_of_range);
  EXPECT_THROW(track->Points[-1], std::out_of_range);
  EXPECT_THROW(track->Points.Delete(1), std::out_of_range);

  TGpsTrackList owning;
  owning.Add(track.release());
  // After the move the source list is empty, so the track is freed only once.
  TGpsTrackList moved = std::move(owning);
  EXPECT_EQ(owning.Count(), 0);
  EXPECT_EQ(moved.Count(), 1);
}

// Lookup is case sensitive and returns the first match among duplicates. An unknown or empty name
// gives nullptr.
TEST(TrackModel, GetTrackByNameIsExact) {
  TGpsTrackList list;
  for (const char* name : {"Alps", "alps", "Jura", "Alps"}) {
    auto track = std::make_unique<TGpsTrack>();
    track->Name = QString::fromLatin1(name);
    list.Add(std::move(track));
  }
  EXPECT_EQ(list.GetTrackByName(QStringLiteral("Alps")), list.Item(0));
  EXPECT_EQ(list.GetTrackByName(QStringLiteral("alps")), list.Item(1));
  EXPECT_EQ(list.GetTrackByName(QStringLiteral("JURA")), nullptr);
  EXPECT_EQ(list.GetTrackByName(QString()), nullptr);
}
