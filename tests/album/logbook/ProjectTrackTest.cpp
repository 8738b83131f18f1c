/*
 * Checks LoadTrack, which reads a GPX file named by a project entry from the project folder and
 * picks its track. It computes derived values such as distances, phases and height extremes. It
 * restores a stored route and start time from a TTrackFiles registry and reports failures through
 * the message box. LoadFirstPointTrack returns a track holding only the first point.
 * ScopedMessageBox lets each test read the messages shown during the load.
 */
#include "LogBookTestSupport.h"

#include "album/common/Progress.h"
#include "album/logbook/ProjectTrack.h"
#include "album/track/GpsTrack.h"
#include "album/track/GpsTrackList.h"
#include "platform/ScriptedMessageBox.h"

#include <cmath>
#include <vector>

namespace {

// The first track, "Track", has one point at (1, 1). The second, named by name, has 30 points one
// minute apart from 10:00, each 0.001 degrees (about 111 m) further north and 10 m higher, ending
// about 3.2 km north at 1790 m.
QByteArray Flight(const char* name, double lat0) {
  QByteArray text = "<?xml version=\"1.0\"?><gpx><trk><name>Track</name><trkseg>"
                    "<trkpt lat=\"1\" lon=\"1\"/></trkseg></trk><trk><name>";
  text += name;
  text += "</name><trkseg>";
  for (int i = 0; i < 30; ++i)
    text += QStringLiteral("<trkpt lat=\"%1\" lon=\"7.5\"><ele>%2</ele><time>2024-06-01T10:%3:00Z</time></trkpt>")
                .arg(lat0 + i * 0.001)
                .arg(1500 + i * 10)
                .arg(i, 2, 10, QChar('0'))
                .toUtf8();
  return text + "</trkseg></trk></gpx>";
}

}  // namespace

TEST_F(LogBookTest, LoadTrackChoosesComputesAndRestoresTheRoute) {
  WriteBytes(TempFile("My flight.gpx"), Flight("GNSSALTTRK", 46.0));
  TTrackFiles registry;
  // The registry says "my flight.GPX" while the file is "My flight.gpx"; the route below is still
  // restored, so the entry matches without letter case.
  registry.AddTrack("my flight.GPX", 0, {}, {}, 2024, 6, 7.5, 46, rtNone, 0);
  TGpsPointList route;
  // Three points 0.01 degrees apart, about 1112 m each, at track indexes 0, 10 and 20; their two
  // legs give the 2224.4 stored as the route distance.
  for (int i = 0; i < 3; ++i) {
    auto p = std::make_unique<TGpsPoint>();
    p->latitude = 46 + i * 0.01;
    p->longitude = 7.5;
    p->idx = i * 10;
    route.Add(std::move(p));
  }
  registry[0].SetRoute({rtOD, 2224.4}, &route);
  registry[0].RouteStartTime = 1717236300;  // 10:05, the sixth point

  int checked = 0;
  // The callback counts its calls and checks that the route is already attached with its three
  // points when it runs.
  TProjectTrackSource source{dir.path(), &registry, true, [&](TGpsTrack& t) {
                               ++checked;
                               EXPECT_EQ(t.Route->Points.Count(), 3);
                             }};
  TGpsTrackList loaded;
  platform::ScopedMessageBox box;
  TGpsTrack* track = LoadTrack(source, "My flight", loaded, NoProgress());
  ASSERT_NE(track, nullptr);
  EXPECT_TRUE(box->Messages().empty());
  EXPECT_EQ(loaded.Count(), 1);
  EXPECT_EQ(track->Name, QString("My flight"));
  // The 30-point GNSSALTTRK track is chosen over the one-point first track.
  EXPECT_EQ(track->Points.Count(), 30);  // the GNSSALTTRK track
  EXPECT_GT(track->ProjectedDistance, 3000);
  ASSERT_TRUE(track->Route);
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtOD);
  // The stored 2224.4 comes back as 2224.
  EXPECT_EQ(track->Route->RouteInfo.Distance, 2224);
  EXPECT_EQ(track->RouteStartTime, 1717236300);
  // The stored start decides the phases: the route starts at its point, not before.
  EXPECT_EQ(track->Points[5].ptType, ptStart);
  for (int i = 0; i < 5; ++i) EXPECT_NE(track->Points[i].ptType, ptStart) << i;
  // The loaded list's extremes include the track just loaded.
  EXPECT_EQ(loaded.MaxHeight, track->MaxHeight);
  // The highest point is 1500 + 29 * 10 = 1790 m.
  EXPECT_GT(loaded.MaxHeight, 1700);
  EXPECT_EQ(track->Route->Points[2].idx, 20);
  EXPECT_GT(track->Route->ProjectedDistance, 2000);
  EXPECT_EQ(checked, 1);

  // The first point comes from the chosen track at latitude 46.0, not from "Track" at latitude 1.
  std::unique_ptr<TGpsTrack> first = LoadFirstPointTrack(dir.path(), "My flight");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Points.Count(), 1);
  EXPECT_EQ(first->Points[0].latitude, 46.0);
}

TEST_F(LogBookTest, LoadTrackProgressRunsFromStartToEndOfItsHundredSteps) {
  class TRecorder : public IProgress {
   public:
    void Start(const QString&, int steps) override { total = steps; }
    void Position(int done) override { positions.push_back(done); }
    void Finish() override {}
    int total = 0;
    std::vector<int> positions;
  } progress;
  QByteArray text = "<gpx><trk><trkseg>";
  // 1000 points on one parallel, each 0.0001 degrees further east.
  for (int i = 0; i < 1000; ++i)
    text += QStringLiteral("<trkpt lat=\"46\" lon=\"%1\"/>").arg(7 + i * 0.0001).toUtf8();
  WriteBytes(TempFile("long.gpx"), text + "</trkseg></trk></gpx>");
  TProjectTrackSource source{dir.path(), nullptr, true, {}};
  TGpsTrackList loaded;
  ASSERT_TRUE(LoadTrack(source, "long", loaded, progress));
  ASSERT_EQ(progress.positions.size(), 5u);  // every 200 points
  for (int p : progress.positions) EXPECT_LE(p, progress.total);
  // Five reports over a hundred steps; the last must reach at least 80.
  EXPECT_GE(progress.positions.back(), 80);
}

TEST_F(LogBookTest, LoadTrackFailuresAreShownAndAddNothing) {
  WriteBytes(TempFile("waypoints.gpx"), "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>");
  WriteBytes(TempFile("broken.gpx"), "<gpx><trk><trkseg><trkpt lat=\"x\" lon=\"1\"/></trkseg></trk></gpx>");
  WriteBytes(TempFile("empty.gpx"), "<gpx><trk><name>no points</name></trk></gpx>");
  WriteBytes(TempFile("garbage.gpx"), "\x01\x02 not xml");
  WriteBytes(TempFile("zero.gpx"), "");
  WriteBytes(TempFile("truncated.gpx"), "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"1\"><ele>1</e");
  WriteBytes(TempFile("sky.gpx"), "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"1\"><ele>1e300</ele></trkpt></trkseg></trk></gpx>");
  struct Case {
    const char* name;
    const char* message;
  };
  // Each file fails differently: no file, only waypoints, a latitude that is no number, no XML,
  // zero bytes, a cut-off element and an altitude of 1e300. The track without points adds nothing
  // yet shows no message.
  for (Case c : {Case{"missing", "not found on disk."}, Case{"waypoints", "is not a track file."},
                 Case{"broken", "of point 1"}, Case{"garbage", "is not a track file."},
                 Case{"zero", "is not a track file."}, Case{"truncated", "is not a track file."},
                 Case{"sky", "not a valid altitude"},
                 Case{"empty", nullptr}}) {
    TProjectTrackSource source{dir.path(), nullptr, false, {}};
    TGpsTrackList loaded;
    platform::ScopedMessageBox box;
    EXPECT_EQ(LoadTrack(source, c.name, loaded, NoProgress()), nullptr) << c.name;
    EXPECT_EQ(loaded.Count(), 0) << c.name;
    if (c.message) {
      ASSERT_EQ(box->Messages().size(), 1) << c.name;
      EXPECT_TRUE(box->Messages()[0].text.contains(c.message)) << box->Messages()[0].text.toStdString();
      EXPECT_TRUE(box->Messages()[0].text.contains(c.name));
    } else {
      EXPECT_TRUE(box->Messages().empty());
    }
    // A file LoadTrack refuses gives no first-point track either.
    EXPECT_FALSE(LoadFirstPointTrack(dir.path(), c.name));
  }
}

TEST_F(LogBookTest, LoadTrackTakesOddButValidFiles) {
  // A byte-order mark, absurd coordinates, and a file with a great many "trk" elements.
  QByteArray odd = "\xEF\xBB\xBF<gpx><trk><trkseg>"
                   "<trkpt lat=\"95\" lon=\"720\"><time>2020-01-01T00:00:00Z</time></trkpt>"
                   "<trkpt lat=\"-1e9\" lon=\"1e9\"><time>2020-01-01T00:00:01Z</time></trkpt>"
                   "<trkpt lat=\"0\" lon=\"0\"><ele>-500</ele><time>2020-01-01T00:00:01Z</time></trkpt>"
                   "</trkseg></trk>";
  for (int i = 0; i < 100000; ++i) odd += "<trk/>";
  WriteBytes(TempFile("odd.gpx"), odd + "</gpx>");
  TProjectTrackSource source{dir.path(), nullptr, true, {}};
  TGpsTrackList loaded;
  platform::ScopedMessageBox box;
  TGpsTrack* track = LoadTrack(source, "odd", loaded, NoProgress());
  ASSERT_NE(track, nullptr);
  EXPECT_TRUE(box->Messages().empty());
  EXPECT_EQ(track->Points.Count(), 3);
  for (const TGpsPoint& p : track->Points) {
    EXPECT_TRUE(std::isfinite(p.calcX) && std::isfinite(p.calcY));
    // The zero-second gap between the last two points must still give finite speeds.
    EXPECT_TRUE(std::isfinite(p.calcVertSpeed) && std::isfinite(p.calcHorizSpeed));
  }
  EXPECT_TRUE(std::isfinite(track->ProjectedDistance));
}
