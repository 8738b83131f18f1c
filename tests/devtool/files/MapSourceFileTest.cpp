// MapSource track and waypoint files: sizes, round trips, the versions of the waypoint record
// and every way a file can be cut or broken.

#include "tests/devtool/files/WaypointTestSupport.h"

#include "devtool/core/DriverUi.h"
#include "devtool/files/MapSourceFile.h"

#include <gtest/gtest.h>

namespace {

TrackPoints SampleTrack(int count) {
  TrackPoints points;
  const GpsTime start = CalendarToGpsTime(MakeCalendarTime(2023, 7, 16, 10, 0, 0));
  for (int i = 0; i < count; ++i) {
    TrackPointRecord p;
    p.flags = i == 0 ? kPointNewSegment : 0;
    p.time = start + static_cast<GpsTime>(2 * i);
    p.latitude = DegreesToSemicircles(46.5 - 0.0003 * i);
    p.longitude = DegreesToSemicircles(-7.5 + 0.0002 * i);
    p.gpsAltitude = 12000 - 37 * i;  // [dm], below sea level at the end
    points.push_back(p);
  }
  return points;
}

WaypointReadContext Context() {
  WaypointReadContext context;
  context.now = 12345;
  return context;
}

}  // namespace

TEST(MapSourceFile, TrackFileSizeAndRoundTrip) {
  for (int count : {0, 1, 400}) {
    const TrackPoints points = SampleTrack(count);
    const std::string file = BuildMapSourceTrack(points);
    EXPECT_EQ(file.size(), 94u + 31u * count);
    TrackPoints read;
    std::string error;
    ASSERT_EQ(ParseMapSourceTrack(file, read, error), count) << error;
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(read[i].latitude, points[i].latitude);
      EXPECT_EQ(read[i].longitude, points[i].longitude);
      EXPECT_EQ(read[i].gpsAltitude, points[i].gpsAltitude);
      EXPECT_EQ(read[i].time, points[i].time);
      EXPECT_EQ(read[i].flags, points[i].flags);
    }
  }
  ExpectWaypointGolden("golden/track.mps", BuildMapSourceTrack(SampleTrack(3)));
}

TEST(MapSourceFile, EachTrackRecordStartsASegment) {
  // Two files' track records in one file: the second track's first point starts a segment too.
  const std::string a = BuildMapSourceTrack(SampleTrack(3));
  const std::size_t head = 45, end = 7;
  const std::string record = a.substr(head, a.size() - head - end);
  const std::string file = a.substr(0, head) + record + record + a.substr(a.size() - end);
  TrackPoints read;
  std::string error;
  ASSERT_EQ(ParseMapSourceTrack(file, read, error), 6) << error;
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(read[i].flags, i % 3 == 0 ? kPointNewSegment : 0) << i;
}

TEST(MapSourceFile, WaypointVersionsAndAltitudes) {
  WaypointRecord w = MakeWaypoint("LONGNAME", -33.5, 151.25, 812, "Comment");
  w.identifier = "LONGNAME";  // the file holds any name; the reader keeps six characters
  const std::string file = BuildMapSourceWaypoints(Waypoints{w});
  Waypoints read;
  std::string error;
  ASSERT_EQ(ParseMapSourceWaypoints(file, Context(), read, error), 1) << error;
  EXPECT_EQ(read[0].identifier, "LONGNA");
  EXPECT_EQ(read[0].comment, "Comment");
  EXPECT_EQ(read[0].latitude, w.latitude);
  EXPECT_EQ(read[0].longitude, w.longitude);
  EXPECT_EQ(read[0].altitude, 812);
  EXPECT_EQ(read[0].time, 12345u);

  // The same record as older versions hold it: 17 ("d") or 18 ("e".."h") bytes before the
  // position instead of 22. The record starts at offset 45; its name is 9 bytes with the NUL.
  for (const auto& [version, gap] : {std::pair{'d', 17}, std::pair{'e', 18}, std::pair{'h', 18}}) {
    std::string old = file;
    old[11] = version;
    old.erase(45 + 5 + 9 + 5 + static_cast<std::size_t>(gap), 22 - static_cast<std::size_t>(gap));
    const std::uint32_t length = static_cast<std::uint32_t>(file[45]) - (22 - gap);
    old[45] = static_cast<char>(length);
    Waypoints older;
    ASSERT_EQ(ParseMapSourceWaypoints(old, Context(), older, error), 1) << version << error;
    EXPECT_EQ(older[0].latitude, w.latitude) << version;
    EXPECT_EQ(older[0].altitude, 812) << version;
  }

  // No altitude (flag 0) and the "unknown" marker 1e25 read as 0.
  std::string flagged = file;
  const std::size_t flag = 45 + 5 + 9 + 4 + 1 + 22 + 8;
  ASSERT_EQ(flagged[flag], 1);
  flagged[flag] = 0;
  ASSERT_EQ(ParseMapSourceWaypoints(flagged, Context(), read, error), 1);
  EXPECT_EQ(read[0].altitude, 0);
  WaypointRecord high = w;
  high.altitude = 2000000000;
  ASSERT_EQ(
      ParseMapSourceWaypoints(BuildMapSourceWaypoints(Waypoints{high}), Context(), read, error), 1);
  EXPECT_EQ(read[0].altitude, 0);
}

TEST(MapSourceFile, BrokenFilesGiveTheirErrorNeverACrash) {
  const std::string file = BuildMapSourceWaypoints(SampleWaypoints());
  Waypoints waypoints;
  TrackPoints points;
  std::string error;
  // Every cut of the file fails (the end record is missing or cut), with an offset inside it.
  for (std::size_t size = 0; size < file.size(); ++size) {
    const std::string_view cut(file.data(), size);
    EXPECT_EQ(ParseMapSourceWaypoints(cut, Context(), waypoints, error), -1) << size;
    EXPECT_EQ(ParseMapSourceTrack(cut, points, error), -1) << size;
    if (size >= 6 + 7) {
      EXPECT_TRUE(error.starts_with("File format error at 000")) << error;
    }
  }
  const struct {
    std::string data;
    const char* error;
  } cases[] = {
      {"MsRcf" + file.substr(5), "Not a MapSource file"},
      {file.substr(0, 11) + "j" + file.substr(12), "Unsupported MapSource version"},
      {file.substr(0, 10) + "A" + file.substr(11), "Unsupported MapSource version"},
      {file + "x", "File format error at 00000319h"},
      {file.substr(0, file.size() - 7) + file.substr(45, 20), "File format error at 00000312h"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseMapSourceWaypoints(c.data, Context(), waypoints, error), -1) << c.error;
    EXPECT_EQ(error, c.error);
  }
  // A track record whose count does not fit its length.
  std::string track = BuildMapSourceTrack(SampleTrack(2));
  track[45 + 5 + 28 + 5] = 3;
  EXPECT_EQ(ParseMapSourceTrack(track, points, error), -1);
  EXPECT_EQ(error, "File format error at 0000002dh");

  ScopedDriverUi ui;
  TrackFileResult result;
  EXPECT_EQ(ReadMapSourceTrack(track, result), 0);
  ASSERT_EQ(ui->Boxes().size(), 1u);
  EXPECT_EQ(ui->Boxes()[0].caption, "Decoding MapSource file");
}
