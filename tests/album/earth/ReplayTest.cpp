/*
 * Tests the track smoother and synthetic track generator, the replay player's shared timeline, and
 * the loopback HTTP server that feeds KML to Google Earth. The helpers build straight test
 * flights, send parallel GET requests through a Qt event loop, and parse the answers with pugixml.
 * Each player is filled with AddTrack and then Initialise, before Tick, Seek, StepPoint or Answer
 * are used. In the server tests a TReplayServer wraps the player, and the chosen port is copied
 * into player.Port so the link document can name it.
 */
#include "album/earth/ReplayPlayer.h"
#include "album/earth/ReplayServer.h"
#include "album/earth/SmoothTrack.h"

#include "TrackTestSupport.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>
#include <pugixml.hpp>

#include <memory>

using tracktest::AddFix;
using tracktest::TPath;

namespace {

// Builds a computed test track at longitude 8.5 and altitude 1000 that starts at Unix time start.
// The tests rely on it ending at start + seconds: for example, Flight(1700003600, 50) makes the
// player's MaxTime 1700003650, and after the flight ends its last index is 50.
std::unique_ptr<TGpsTrack> Flight(quint32 start, int seconds, double lat = 47) {
  auto track = std::make_unique<TGpsTrack>();
  TPath(*track, lat, 8.5, 1000, start).Move(seconds, 10, 90, 1);
  tracktest::Compute(*track);
  return track;
}

// One answer: its body, and the milliseconds from the start of the batch until it finished.
struct TReply {
  QByteArray body;
  qint64 ms;
};

// GETs the URLs at once and waits for every answer.
std::vector<TReply> Get(const QStringList& urls) {
  QNetworkAccessManager manager;
  // There is one slot per URL, and each handler writes its own index, so answers may finish in any
  // order.
  std::vector<TReply> replies(std::size_t(urls.size()));
  int pending = static_cast<int>(urls.size());
  QEventLoop loop;
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < urls.size(); ++i) {
    QNetworkReply* r = manager.get(QNetworkRequest(QUrl(urls[i])));
    // The captures by reference point to locals that live until loop.exec() returns.
    QObject::connect(r, &QNetworkReply::finished, [&, r, i] {
      replies[std::size_t(i)] = {r->readAll(), clock.elapsed()};
      // The reply is deleted later rather than inside its own finished signal.
      r->deleteLater();
      if (--pending == 0) loop.quit();
    });
  }
  // If an answer never comes, the loop ends after 10 s instead of hanging, and the check below
  // reports how many are still pending.
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(pending, 0);
  return replies;
}

// The body is printed if parsing fails; the document is still returned, so later select_node calls
// simply find nothing.
pugi::xml_document ParseKml(const QByteArray& body) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_buffer(body.constData(), std::size_t(body.size()))) << body.constData();
  return doc;
}

}  // namespace

// Gaps of 5 s, 1 s and 300 s get 4, 0 and 100 inserted points, which with the 4 fixes makes 108.
// Between the first two fixes the altitude climbs 10 m in 5 s, so inserted point k is at 1000 +
// 2k.
TEST(SmoothTrack, FillsGapsSecondBySecondUpToTheLimit) {
  TGpsTrack track;
  AddFix(track, 47, 8, 1000, 100);
  AddFix(track, 47.001, 8, 1010, 105);      // 5 s: 4 points between
  AddFix(track, 47.002, 8.001, 1010, 106);  // 1 s: none
  AddFix(track, 47.003, 8.002, 1000, 406);  // 300 s: at most 100
  track.CalculateDistToPrev();
  const auto smooth = GenerateSmoothTrack(track);
  ASSERT_EQ(smooth->Points.Count(), 4 + 4 + 100);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(smooth->Points[k].time, 100u + k);
    EXPECT_NEAR(smooth->Points[k].altitude, 1000 + 2 * k, 1e-4);
    EXPECT_NEAR(smooth->Points[k].datetime, UnixToDateTime(100 + k), 1e-9);
  }
  // Times must rise strictly across the whole smoothed track. The latitude band 47.0015 ± 0.002
  // covers every fix from 47 to 47.003.
  for (int k = 1; k < smooth->Points.Count(); ++k) {
    EXPECT_GT(smooth->Points[k].time, smooth->Points[k - 1].time);
    // Never far off the straight line between the fixes.
    EXPECT_NEAR(smooth->Points[k].latitude, 47.0015, 0.002);
  }
}

TEST(SmoothTrack, CurvesFollowTheTurnAndStayBetweenTheFixes) {
  TGpsTrack track;
  TPath(track, 47, 8, 1000, 100).Move(3, 20, 0).Move(1, 0, 0);
  // A fix 10 s later to the east: the arc leaves heading north and bends right.
  AddFix(track, track.Points.Last().latitude + 0.001, 8.002, 1000, track.Points.Last().time + 10);
  track.CalculateDistToPrev();
  // Forces a north heading at the fix the arc leaves from, so the direction of the first inserted
  // point is known.
  track.Points[track.Points.Count() - 2].heading = 0;
  const auto smooth = GenerateSmoothTrack(track);
  const TGpsPoint& from = track.Points[track.Points.Count() - 2];
  // A 10 s gap gives 9 inserted points plus the final fix, so these last 10 points are the arc.
  const int first = smooth->Points.Count() - 10;
  EXPECT_GT(smooth->Points[first].latitude, from.latitude);  // first goes north
  // The loop stops before the final fix, which lies exactly at 8.002 and would fail the strict
  // check.
  for (int k = first; k < smooth->Points.Count() - 1; ++k) {
    EXPECT_GT(smooth->Points[k].longitude, from.longitude);
    EXPECT_LT(smooth->Points[k].longitude, 8.002);
  }
}

// The synthetic track must start at the source's time, have strictly rising times, and span 0.8 to
// 1.19 times the source's 600 s (±1 s). It must also start within 0.0021° of latitude and 161 m of
// altitude.
TEST(SmoothTrack, SyntheticTracksAndTheirCount) {
  const auto source = Flight(1700000000, 600);
  QRandomGenerator random(7);
  const auto made = GenerateSyntheticTrack(*source, random);
  ASSERT_GE(made->Points.Count(), source->Points.Count());
  EXPECT_EQ(made->Points[0].time, source->Points[0].time);
  for (int k = 1; k < made->Points.Count(); ++k)
    ASSERT_GT(made->Points[k].time, made->Points[k - 1].time) << k;
  const quint32 span = made->Points.Last().time - made->Points[0].time;
  EXPECT_GE(span, 600 * 0.8 - 1);
  EXPECT_LE(span, 600 * 1.19 + 1);
  EXPECT_LT(std::abs(made->Points[0].latitude - source->Points[0].latitude), 0.0021);
  EXPECT_LT(std::abs(made->Points[0].altitude - source->Points[0].altitude), 161);

  // Non-numbers and negative counts give 1; counts that are too large are clamped to
  // MaxGeneratedTracks.
  EXPECT_EQ(GeneratedTrackCount("10"), 10);
  EXPECT_EQ(GeneratedTrackCount("ten"), 1);
  EXPECT_EQ(GeneratedTrackCount("-4"), 1);
  EXPECT_EQ(GeneratedTrackCount("100000000"), MaxGeneratedTracks);
}

TEST(ReplayPlayer, CommonTimeAndTracksThatCannotBeAnimated) {
  TReplayPlayer player;
  EXPECT_FALSE(player.Initialise());  // nothing to animate: no point is read
  player.AddTrack(Flight(1700000000, 50), "one", "glider");
  player.AddTrack(Flight(1700003600, 50, 47.2), "two", "");
  auto untimed = Flight(1, 20);
  for (TGpsPoint& p : untimed->Points)
    p.time = 0;
  player.AddTrack(std::move(untimed), "no times", "");
  player.AddTrack(std::make_unique<TGpsTrack>(), "empty", "");
  // The untimed and empty tracks are dropped, so Count is 2. ProgressStep is the span of 3650 s
  // divided by 100, with the remainder dropped: 36.
  ASSERT_TRUE(player.Initialise());
  EXPECT_EQ(player.Count(), 2);
  EXPECT_EQ(player.MinTime, 1700000000u);
  EXPECT_EQ(player.MaxTime, 1700003650u);
  EXPECT_EQ(player.ProgressStep, 36u);
  EXPECT_EQ(player.PlayState, gestPaused);

  // Half an hour on, the second model still stands at its first point.
  for (int i = 0; i < 1800; ++i)
    player.Tick();
  // current is read after Answer(). Tick moves the clock even though PlayState is still
  // gestPaused.
  player.Answer();
  EXPECT_EQ(player.Track(0).current, 50);
  EXPECT_EQ(player.Track(1).current, 0);
  // 1800 s past MinTime divided by a step of 36 gives position 50.
  EXPECT_EQ(player.ProgressPosition(), 50);
  // Position 100 × 36 s lands at MinTime + 3600, the start of the second track.
  player.Seek(100);
  EXPECT_EQ(player.CurrentTime, 1700003600u);
  for (int i = 0; i < 10; ++i)
    player.Tick();
  player.Answer();
  EXPECT_EQ(player.Track(1).current, 10);
  // After 10 ticks the time is 1700003610; stepping back one point gives 1700003609.
  player.StepPoint(-1);
  EXPECT_EQ(player.CurrentTime, 1700003609u);
  player.Seek(0);
  player.StepPoint(1);
  EXPECT_EQ(player.CurrentTime, 1700000001u);

  // A replay shorter than 100 s.
  TReplayPlayer shortOne;
  shortOne.AddTrack(Flight(1700000000, 40), "s", "");
  ASSERT_TRUE(shortOne.Initialise());
  // A 40 s span divided by 100 is 0, so the step is raised to 1.
  EXPECT_EQ(shortOne.ProgressStep, 1u);
  for (int i = 0; i < 20; ++i)
    shortOne.Tick();
  EXPECT_EQ(shortOne.ProgressPosition(), 20);
  // Tick returns false once the replay is at its end, and the clock then stays at MaxTime.
  while (shortOne.Tick()) {
  }
  EXPECT_EQ(shortOne.CurrentTime, shortOne.MaxTime);

  EXPECT_EQ(ReplaySpeedInterval(7), 1);
  EXPECT_EQ(ReplaySpeedInterval(9), 100);
  EXPECT_EQ(ReplayModelScale(5), 10);
  // A negative scale setting gives 1.
  EXPECT_EQ(ReplayModelScale(-1), 1);
}

TEST(ReplayServer, AnswersAsGoogleEarthAsksOnLoopbackOnly) {
  TReplayPlayer player;
  player.ModelsPath = "/models/";
  player.AddTrack(Flight(1700000000, 100), "Anna", "glider");
  player.AddTrack(Flight(1700000000, 100, 47.1), "Ben", "");
  ASSERT_TRUE(player.Initialise());
  TReplayServer server(player);
  QString error;
  // Port 0 lets the system choose a free port, which Port() then reports.
  ASSERT_TRUE(server.Listen(0, &error)) << error.toStdString();
  // LinkDocument builds its href from player.Port, so the port must be copied before the document
  // is asked for.
  player.Port = server.Port();
  const QString url = QStringLiteral("http://127.0.0.1:%1/kml.php").arg(server.Port());

  // The network link document points at the server.
  pugi::xml_document link = ParseKml(player.LinkDocument().toUtf8());
  EXPECT_EQ(QString::fromUtf8(link.select_node("//NetworkLink/Link/href").node().text().get()),
            QStringLiteral("http://127.0.0.1:%1/kml.php").arg(server.Port()));

  // First the full document.
  TReply first = Get({url})[0];
  // The first answer is held back for at least AnswerDelay ms.
  EXPECT_GE(first.ms, TReplayServer::AnswerDelay);
  pugi::xml_document doc = ParseKml(first.body);
  // Placemark ids follow the order of AddTrack: Ben was added second, so he is mPM1 and lPM1. A
  // model href is ModelsPath, then the model name, then ".dae".
  EXPECT_STREQ(doc.select_node("/kml/Document/Folder[name='Models']/Placemark[@id='mPM1']/name")
                   .node()
                   .text()
                   .get(),
               "Ben");
  EXPECT_STREQ(doc.select_node("//Placemark[@id='mPM0']/Model/Link/href").node().text().get(),
               "/models/glider.dae");
  EXPECT_TRUE(doc.select_node("/kml/Document/Folder[name='Labels']/Placemark[@id='lPM0']/Point"));

  // Then changes; two requests at once: one waits as the empty update.
  player.PlayState = gestPlaying;
  for (int i = 0; i < 30; ++i)
    player.Tick();
  // Of two requests made at the same time, only one gets the Change update; the other gets an
  // update with no changes. Neither carries minRefreshPeriod.
  const std::vector<TReply> two = Get({url, url});
  int updates = 0, empty = 0;
  for (const TReply& r : two) {
    pugi::xml_document u = ParseKml(r.body);
    ASSERT_TRUE(u.select_node("/kml/NetworkLinkControl/Update/targetHref")) << r.body.constData();
    EXPECT_FALSE(u.select_node("//minRefreshPeriod"));
    if (u.select_node("//Change")) {
      ++updates;
      EXPECT_TRUE(u.select_node("//Change/Placemark[@targetId='mPM1']/Model/Location"));
      EXPECT_TRUE(u.select_node("//Change/Placemark[@targetId='lPM0']/Point/coordinates"));
    } else {
      ++empty;
    }
  }
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(empty, 1);
  // After the 30 ticks and the answers, the first model stands at point 30.
  EXPECT_EQ(player.Track(0).current, 30);

  // The window closes: the final answer asks Google Earth to stop polling.
  player.WinState = gewsClosed;
  // With the window closed, MayClose stays false until the answer with minRefreshPeriod 36000 has
  // been sent and ForeverExpiresSent is set.
  EXPECT_FALSE(player.MayClose());
  pugi::xml_document last = ParseKml(Get({url})[0].body);
  EXPECT_STREQ(last.select_node("/kml/NetworkLinkControl/minRefreshPeriod").node().text().get(),
               "36000");
  EXPECT_TRUE(player.ForeverExpiresSent);
  EXPECT_TRUE(player.MayClose());

  // Another server cannot take the port; the message names it.
  TReplayPlayer other;
  TReplayServer second(other);
  // The port is already taken by the first server, so Listen fails and its error text includes the
  // port number.
  EXPECT_FALSE(second.Listen(server.Port(), &error));
  EXPECT_TRUE(error.contains(QString::number(server.Port()))) << error.toStdString();
}

TEST(ReplayServer, ListensOnLoopbackOnly) {
  TReplayPlayer player;
  TReplayServer server(player);
  ASSERT_TRUE(server.Listen(0, nullptr));
  EXPECT_EQ(server.Addresses(), QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)});
  // From another address of this machine the port is closed.
  for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
    if (a.isLoopback() || a.protocol() != QAbstractSocket::IPv4Protocol) continue;
    QTcpSocket probe;
    probe.connectToHost(a, server.Port());
    EXPECT_FALSE(probe.waitForConnected(2000)) << a.toString().toStdString();
  }
}
