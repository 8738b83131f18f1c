#include "TrackTestSupport.h"
#include "album/track/GpsTrack.h"

#include <gtest/gtest.h>
#include <QFile>

#include <cmath>
#include <memory>
#include <string>

using tracktest::AddFix;

namespace {

// A track of points one second apart whose speeds, headings and altitudes are set directly,
// as CalculateValues would leave them.
class TFlight {
 public:
  // count points at speed [m/s] and vario [m/s] (which also moves the raw altitude), the heading
  // starting at headingDeg and changing by turnRate [deg/s].
  TFlight& Add(int count, double speed, double vario, double headingDeg = 0, double turnRate = 0) {
    for (int i = 0; i < count; ++i) {
      TGpsPoint& p = AddFix(track, 46, 7, fAltitude, fTime++);
      fAltitude += vario;
      p.calcHorizSpeed = speed;
      p.calcVertSpeed = vario;
      p.heading = (headingDeg + i * turnRate) * std::numbers::pi / 180;
    }
    return *this;
  }
  TFlight& Stand(int count) { return Add(count, 0, 0); }
  int Count() const { return track.Points.Count(); }

  TGpsTrack track;

 private:
  double fAltitude = 500;
  quint32 fTime = 43200;
};

// The phases as runs, e.g. "s30 A1 w599 t20 L1 s5": s stopped, w towing, A start, t thermal,
// g transition (gliding), L landing, ? none.
std::string Runs(const TGpsTrack& track) {
  std::string out;
  char current = 0;
  int count = 0;
  auto flush = [&] {
    if (count == 0) return;
    if (!out.empty()) out += ' ';
    out += current + std::to_string(count);
  };
  for (const TGpsPoint& p : track.Points) {
    const char c = "?swAtgL"[p.ptType];
    if (c != current) {
      flush();
      current = c;
      count = 0;
    }
    ++count;
  }
  flush();
  return out;
}

}  // namespace

TEST(PointTypes, NeverMovingTrackIsStoppedThroughout) {
  TFlight f;
  f.Stand(10).Add(20, 2.9, 0.4).Stand(10);
  f.track.DetectPointTypes(true);
  EXPECT_EQ(Runs(f.track), "s40");
  EXPECT_EQ(f.track.RouteStartIdx, 0);
  EXPECT_EQ(f.track.RouteEndIdx, 39);
}

TEST(PointTypes, WalkingSpeedCountsOnTheGroundOnly) {
  TFlight f;
  f.Stand(20).Add(100, 1.2, 0).Stand(20);
  f.track.DetectPointTypes(false);
  EXPECT_EQ(Runs(f.track), "s20 A1 t98 L1 s20");
  EXPECT_EQ(f.track.RouteStartIdx, 20);
  EXPECT_EQ(f.track.RouteEndIdx, 119);
  f.track.DetectPointTypes(true);
  EXPECT_EQ(Runs(f.track), "s140");
}

TEST(PointTypes, StartAndLandingNeedMoreThanThirtySecondsOfMovement) {
  struct Case {
    const char* what;
    int firstMove;  // points of a first movement before a pause of 10 s
    std::string runs;
  };
  const Case cases[] = {
      {"a few steps", 5, "s25 A1 t58 g40 L1 s10"},
      {"31 points: 30 s", 31, "s51 A1 t58 g40 L1 s10"},
      // The pause after the first movement now lies inside the flight.
      {"32 points: 31 s", 32, "s10 A1 t100 g40 L1 s10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFlight f;
    f.Stand(10).Add(c.firstMove, 10, 0).Stand(10).Add(59, 10, 0.5).Add(41, 10, -1).Stand(10);
    f.track.DetectPointTypes(true);
    EXPECT_EQ(Runs(f.track), c.runs);
  }
  // A hop of a few seconds after the landing (carrying the glider) is no flight.
  TFlight f;
  f.Stand(10).Add(100, 10, 0).Stand(10).Add(8, 5, 0).Stand(10);
  f.track.DetectPointTypes(true);
  EXPECT_EQ(Runs(f.track), "s10 A1 t98 L1 s28");
  EXPECT_EQ(f.track.RouteEndIdx, 109);
}

TEST(PointTypes, TowEndsAtASinkingRunOfTenSeconds) {
  struct Case {
    const char* what;
    int towSeconds, towClimb, sinkingPoints;
    std::string runs;
  };
  // The flights end without a glide: a glide of 10 s would end the tow there.
  const Case cases[] = {
      // 12:00:00 to 12:00:09 sinking: not yet a run of 10 s, the climb goes on without a tow.
      {"sinking for 9 s", 600, 1, 10, "s10 A1 t599 g10 t99 L1 s10"},
      {"aerotow of 10 minutes, 600 m", 600, 1, 11, "s10 w600 A1 g10 t99 L1 s10"},
      {"winch launch of 40 s", 40, 8, 11, "s10 A1 t39 g11 t99 L1 s10"},
      {"tow gaining only 50 m", 100, 0, 11, "s10 A1 t99 g11 t99 L1 s10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFlight f;
    f.Stand(10)
        .Add(c.towSeconds, 30, c.towClimb)
        .Add(c.sinkingPoints, 25, -1)
        .Add(100, 20, 0.2)
        .Stand(10);
    if (c.towClimb == 0)  // 50 m above the start, but not more
      for (int i = 11; i < f.Count(); ++i)
        f.track.Points[i].altitude += 50;
    f.track.DetectPointTypes(true);
    EXPECT_EQ(Runs(f.track), c.runs);
  }
}

TEST(PointTypes, TowEndsAtAQuickHalfTurn) {
  // Tow north for 120 s, climbing 2 m/s; then a turn to the left.
  struct Case {
    const char* what;
    double turnRate;  // [deg/s]
    int turnSeconds;
    std::string runs;
  };
  const Case cases[] = {
      // The fifth heading change brings the sum over 90 degrees within 5 s: the tow ended where
      // the turn began.
      {"120 degrees in 6 s", -20, 6, "s10 w120 A1 t108 L1 s10"},
      {"120 degrees in 24 s", -5, 24, "s10 A1 t228 L1 s10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFlight f;
    f.Stand(10)
        .Add(120, 30, 2)
        .Add(c.turnSeconds, 25, 1, c.turnRate, c.turnRate)
        .Add(110 - c.turnSeconds, 20, 1, c.turnRate * c.turnSeconds)
        .Stand(10);
    f.track.DetectPointTypes(true);
    EXPECT_EQ(Runs(f.track), c.runs);
  }
}

TEST(PointTypes, TurnTestLooksPastATimeThatJumpsBack) {
  // The point before the turn carries a time 5 s before the fifth turning point: measured
  // against it, the turn took less than 15 s, although the points between span 20 s.
  TFlight f;
  f.Stand(10).Add(120, 30, 2).Add(24, 25, 1, -5, -5).Add(86, 20, 1, -120).Stand(10);
  const int turnStart = 130;
  f.track.Points[turnStart - 1].time = f.track.Points[turnStart + 19].time - 5;
  f.track.DetectPointTypes(true);
  EXPECT_EQ(f.track.RouteStartIdx, turnStart);
  EXPECT_EQ(f.track.Points[turnStart - 1].ptType, ptTowing);
}

TEST(PointTypes, StartChosenByTheUser) {
  TFlight f;
  f.Stand(10).Add(100, 30, 1).Add(50, 20, -1).Stand(10);
  f.track.RouteStartTime = f.track.Points[40].time;
  f.track.DetectPointTypes(true);
  EXPECT_EQ(Runs(f.track), "s10 w30 A1 t69 g49 L1 s10");
  EXPECT_EQ(f.track.RouteStartIdx, 40);
  EXPECT_EQ(f.track.RouteEndIdx, 159);

  // Before the detected start: from there on the points are in the air.
  f.track.RouteStartTime = f.track.Points[5].time;
  f.track.DetectPointTypes(true);
  EXPECT_EQ(Runs(f.track), "s5 A1 t104 g49 L1 s10");
  EXPECT_EQ(f.track.RouteStartIdx, 5);
}

TEST(PointTypes, StartChosenByTheUserOnATrackWithoutLanding) {
  // The movement begins at the last point: no landing. The walk toward a chosen start that
  // lies after the last point ends there.
  TFlight f;
  f.Stand(60).Add(1, 30, 1);
  f.track.DetectPointTypes(true);
  EXPECT_EQ(Runs(f.track), "s60 A1");
  f.track.RouteStartTime = f.track.Points[60].time + 100;
  f.track.DetectPointTypes(true);
  EXPECT_EQ(Runs(f.track), "s60 w1");
  EXPECT_EQ(f.track.RouteStartIdx, 0);
  EXPECT_EQ(f.track.RouteEndIdx, 60);
}

TEST(PointTypes, FlightBuiltFromPositions) {
  // Positions and whole-metre altitudes only, every value computed: aerotow of 10 minutes at
  // 30 m/s gaining 600 m, release into a sinking glide, a thermal, a final glide, landing.
  TGpsTrack track;
  tracktest::TPath path(track, 46.7, 7.4, 600, 1278000000);
  path.Stand(60)
      .Move(600, 30, 20, 1)
      .Move(20, 22, 60, -1.2)
      .Turn(300, 12, 60, 18, 2)
      .Move(900, 20, 200, -1.1)
      .Move(15, 8, 200, -1)
      .Stand(120);
  tracktest::Compute(track, true);
  tracktest::ExpectAllFinite(track);
  // The start is the release, a second or two after the end of the tow.
  EXPECT_NEAR(track.RouteStartIdx, 660, 2);
  EXPECT_EQ(track.Points[60].ptType, ptTowing);
  EXPECT_EQ(track.Points[59].ptType, ptStopped);
  EXPECT_NEAR(track.RouteEndIdx, track.Points.Count() - 121, 10);
  EXPECT_EQ(track.Points.Last().ptType, ptStopped);
  int thermal = 0, glide = 0;
  for (const TGpsPoint& p : track.Points) {
    thermal += p.ptType == ptThermal;
    glide += p.ptType == ptTransition;
  }
  EXPECT_GT(thermal, 250);
  EXPECT_GT(glide, 850);
}

namespace {

// The B records of an IGC file: time, position and GPS altitude; the date from HFDTE.
std::unique_ptr<TGpsTrack> ReadIgcFixes(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  auto track = std::make_unique<TGpsTrack>();
  TDateTime date = 0;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine().trimmed();
    if (line.startsWith("HFDTE")) {
      const QByteArray ddmmyy = line.right(6);
      date = EncodeDate(2000 + ddmmyy.mid(4, 2).toInt(), ddmmyy.mid(2, 2).toInt(),
                        ddmmyy.left(2).toInt());
    } else if (line.startsWith('B') && line.size() >= 35) {
      const TDateTime at = date + EncodeTime(line.mid(1, 2).toInt(), line.mid(3, 2).toInt(),
                                             line.mid(5, 2).toInt(), 0);
      double lat = line.mid(7, 2).toInt() + line.mid(9, 5).toInt() / 60000.0;
      double lon = line.mid(15, 3).toInt() + line.mid(18, 5).toInt() / 60000.0;
      if (line[14] == 'S') lat = -lat;
      if (line[23] == 'W') lon = -lon;
      AddFix(*track, lat, lon, line.mid(30, 5).toInt(),
             static_cast<quint32>(std::llround(DateTimeToUnix(at))))
          .datetime = at;
    }
  }
  return track;
}

}  // namespace

TEST(PointTypes, RealShortFlight) {
  // A paraglider flight of two minutes: 20 s on the launch, a glide of 130 m down, the landing
  // at 10:35:5x, then the pilot walks off at about 1 m/s.
  auto track = ReadIgcFixes(QStringLiteral(ODYSSA_FIXTURES "/igc/xcscore__marcourt.igc"));
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->Points.Count(), 221);
  tracktest::Compute(*track, true);
  tracktest::ExpectAllFinite(*track);
  EXPECT_EQ(track->Points[track->RouteStartIdx].TimeStr(), QStringLiteral("10:34:25"));
  EXPECT_EQ(track->Points[track->RouteEndIdx].TimeStr(), QStringLiteral("10:35:52"));
  EXPECT_EQ(track->RouteEndIdx, 101);
  EXPECT_EQ(Runs(*track).substr(0, 7), "s14 A1 ");
  EXPECT_EQ(track->Points.Last().ptType, ptStopped);
  EXPECT_NEAR(track->LinearDistance, 615, 1);
  EXPECT_NEAR(track->HeightDiff, 137, 1);
  EXPECT_GT(track->MaxSpeed, 8);
  EXPECT_LT(track->MaxSpeed, 15);
  // On the ground the walk is part of the trip: it ends at the last point.
  track->DetectPointTypes(false);
  EXPECT_EQ(track->RouteStartIdx, 13);
  EXPECT_EQ(track->RouteEndIdx, 220);
}
