/*
 * Tests the OLC route search and the claim file built from its result. A synthetic closed triangle
 * flight is scored by RunOlcSearch and by the threaded StartOlcSearch/EndOlcSearch pair.
 * ChooseOlcBest and OlcBestText are checked on a table of scores, and GatherOlcPoints on its
 * message boxes. The claim fields are validated, built into percent-escaped claim text and written
 * to a file. OlcProgress carries the halt flag into a search and the unit counts out of it, while
 * OlcCallbacks receives the status texts and triangle improvements. ScopedDriverUi records the
 * boxes and texts the code shows, so tests can compare them in order.
 */
#include "devtool/analysis/OlcClaim.h"
#include "devtool/analysis/OlcStatistics.h"
#include "tests/devtool/IgcFixture.h"
#include "tests/support/FileTestSupport.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/Semicircles.h"
#include "devtool/tracklog/IgcFile.h"
#include "devtool/tracklog/IgcSteps.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <thread>

namespace {

// An FAI triangle of about 3 x 20 km flown at 1 point a second for count points, with a
// wobble so that no two points are alike.
TrackPoints TriangleFlight(int count) {
  // The fourth corner repeats the first, so the path closes where it began. At 46° N each of the
  // three legs is roughly 20 km, which the first test expects as a perimeter of about 60 km.
  const double corners[4][2] = {{46.0, 7.0}, {46.0, 7.26}, {46.155, 7.13}, {46.0, 7.0}};
  TrackPoints points;
  for (int i = 0; i < count; ++i) {
    // s runs from 0 at the first point to exactly 3 at the last. For count 2400, i = 800 gives s ≈
    // 1.0004, early in the second leg. count must be at least 2, or this divides by zero.
    const double s = 3.0 * i / (count - 1);
    // min keeps the last point (s = 3) on leg 2 with f = 1, so it lands on the closing corner
    // instead of reading past the corner array.
    const int leg = std::min(2, static_cast<int>(s));
    const double f = s - leg;
    // The sine wobble of 0.002° of latitude moves each point off its straight leg, so no two
    // points coincide, even where the legs meet.
    const double lat =
        corners[leg][0] + (corners[leg + 1][0] - corners[leg][0]) * f + 0.002 * std::sin(i * 0.7);
    const double lon = corners[leg][1] + (corners[leg + 1][1] - corners[leg][1]) * f;
    TrackPointRecord p;
    // Fixes are one second apart from an arbitrary start time.
    p.time = 1000000 + i;
    p.latitude = DegreesToSemicircles(lat);
    p.longitude = DegreesToSemicircles(lon);
    points.push_back(p);
  }
  return points;
}

}  // namespace

TEST(OlcStatistics, FindsAndScoresTheRoutesOfATriangleFlight) {
  // The flight has 2400 points, more than the 2000 that the expected unit total below is computed
  // for.
  const TrackPoints points = TriangleFlight(2400);
  OlcProgress progress;
  OlcResult result;
  std::vector<std::string> status;
  std::vector<double> improvements;
  OlcCallbacks callbacks;
  callbacks.status = [&status](std::string_view text) { status.emplace_back(text); };
  callbacks.triangleImproved = [&improvements](bool fai, double km) {
    if (fai) improvements.push_back(km);
  };
  // 0 means the search ran to its end, and the status callback then receives exactly one text.
  ASSERT_EQ(RunOlcSearch(points, progress, result, callbacks), 0);
  EXPECT_EQ(status, std::vector<std::string>{"Optimization completed"});
  // When the search is not halted, the done and total counters end equal.
  EXPECT_EQ(progress.unitsDone.load(), progress.unitsTotal.load());
  // The total is sized for 2000 points although 2400 were passed, so the test expects the work to
  // be counted on 2000 points.
  EXPECT_EQ(progress.unitsTotal.load(), TableUnits(2000) + TripleUnits(2000));

  // Each of the three routes found has 5 points.
  ASSERT_EQ(result.faiTriangle.count, 5);
  ASSERT_EQ(result.freeTriangle.count, 5);
  ASSERT_EQ(result.freeDistance.count, 5);
  // The FAI perimeter is the sum of its three legs in metres, about 60 km for this flight.
  const double perimeter =
      result.faiTriangle.legs[0] + result.faiTriangle.legs[1] + result.faiTriangle.legs[2];
  EXPECT_NEAR(perimeter / 1000, 60, 3);
  EXPECT_LT(result.faiTriangle.closing, 400);  // the flight closes where it started
  for (int i = 0; i < 3; ++i)
    EXPECT_GE(result.faiTriangle.legs[i], 0.28 * perimeter);
  // The scored distance is the perimeter less the gap between start and end: 60000 − 300 gives
  // 59700 m.
  EXPECT_DOUBLE_EQ(result.faiTriangle.distance, perimeter - result.faiTriangle.closing);
  // Points per km are 2.0 for the FAI triangle, 1.75 for the free triangle and 1.5 for free
  // distance. So 59.7 km of FAI triangle gives 119.4 points.
  EXPECT_DOUBLE_EQ(result.faiTriangleScore, result.faiTriangle.distance / 1000 * 2.0);
  EXPECT_DOUBLE_EQ(result.freeTriangleScore, result.freeTriangle.distance / 1000 * 1.75);
  EXPECT_DOUBLE_EQ(result.freeDistanceScore, result.freeDistance.distance / 1000 * 1.5);
  // On this closed triangle the FAI triangle outscores both other routes.
  EXPECT_EQ(result.best, OlcBest::FaiTriangle);
  EXPECT_DOUBLE_EQ(result.bestScore, result.faiTriangleScore);
  // Updates came whenever the best grew by more than a sixteenth, and at most that often.
  ASSERT_FALSE(improvements.empty());
  // Each reported FAI length must pass the previous one by a sixteenth, with 0.001 km of slack for
  // rounding. After 40 km, the next report must exceed 42.5 km.
  for (std::size_t i = 1; i < improvements.size(); ++i)
    EXPECT_GT(improvements[i], improvements[i - 1] * 17 / 16 - 0.001);
  // An out-and-return is also found, and it too closes within 400 m.
  EXPECT_GT(result.outAndReturn.count, 0);
  EXPECT_LT(result.outAndReturn.closing, 400);
}

TEST(OlcStatistics, TheBestResultRule) {
  struct Case {
    double freeDistance, freeTriangle, fai;
    OlcBest best;
  };
  // Ties go to the later kind: free triangle over free distance (5, 5, 0), and FAI over both (10,
  // 5, 10 and 5, 8, 8). Only a strictly higher score wins otherwise. All zero still picks the FAI
  // triangle.
  const Case cases[] = {
      {10, 5, 10, OlcBest::FaiTriangle},  // equal points: the FAI triangle
      {10, 5, 9.99, OlcBest::FreeDistance}, {5, 10, 8, OlcBest::FreeTriangle},
      {5, 8, 8, OlcBest::FaiTriangle},      {5, 5, 0, OlcBest::FreeTriangle},
      {0, 0, 0, OlcBest::FaiTriangle},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseOlcBest(c.freeDistance, c.freeTriangle, c.fai), c.best)
        << c.freeDistance << " " << c.freeTriangle << " " << c.fai;
  // The score is printed with two decimals, so 123.456 rounds to 123.46 and 1 becomes 1.00.
  EXPECT_EQ(OlcBestText(OlcBest::FreeDistance, 123.456),
            "Best result is free distance with 123.46 points");
  EXPECT_EQ(OlcBestText(OlcBest::FreeTriangle, 1), "Best result is free triangle with 1.00 points");
  EXPECT_EQ(OlcBestText(OlcBest::FaiTriangle, 0), "Best result is FAI triangle with 0.00 points");
}

TEST(OlcStatistics, HaltingEndsTheSearchWithoutAResult) {
  const TrackPoints points = TriangleFlight(2400);
  {  // halted before the table is done
    OlcProgress progress;
    // With halt set before the call, the search stops before the table is done. It returns -1 with
    // the halted status, and the result keeps a route count of 0.
    progress.halt = true;
    OlcResult result;
    std::string status;
    OlcCallbacks callbacks;
    callbacks.status = [&status](std::string_view text) { status = text; };
    EXPECT_EQ(RunOlcSearch(points, progress, result, callbacks), -1);
    EXPECT_EQ(status, "Computation halted");
    EXPECT_EQ(result.faiTriangle.count, 0);
  }
  // Halted from the dialog while the triangle search runs on its thread: no final result, and
  // the save buttons (which ask OlcSearchCompleted) do nothing.
  OlcSearch search;
  // The first triangle improvement halts the search from inside the callback, which runs on the
  // search's own thread.
  search.callbacks.triangleImproved = [&search](bool, double) { HaltOlcSearch(search); };
  ASSERT_EQ(StartOlcSearch(search, points), 0);
  // finished is polled every 10 ms, so EndOlcSearch is called only after the worker has ended.
  while (!search.finished)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EndOlcSearch(search);
  EXPECT_EQ(OlcStatusText(search), "Triangle search aborted");
  std::string final;
  // A halted search reports itself not completed and leaves the final text untouched. A null
  // result pointer is accepted here.
  EXPECT_FALSE(OlcSearchCompleted(search, nullptr, &final));
  EXPECT_TRUE(final.empty());
  EXPECT_LT(OlcPercentDone(search), 100);

  // Started again without a halt, it completes.
  search.callbacks = {};
  // With the halting callback cleared, the same OlcSearch object is reused for a fresh run on 300
  // points.
  ASSERT_EQ(StartOlcSearch(search, TriangleFlight(300)), 0);
  // Joining the thread directly is the other way to wait for the end before asking for the result.
  search.thread.join();
  OlcResult result;
  ASSERT_TRUE(OlcSearchCompleted(search, &result, &final));
  EXPECT_EQ(final, OlcBestText(result.best, result.bestScore));
  // After a completed search, the progress text is the bare label with no number.
  EXPECT_EQ(OlcProgressText(search), "Done:");
  EXPECT_EQ(OlcStatusText(search), "Optimization completed");
}

TEST(OlcStatistics, GathersFiveOrMorePoints) {
  // Records every message box, so the three failures below can be matched to their captions and
  // texts in order.
  ScopedDriverUi ui;
  TrackLog log;
  TrackPoints points;
  // With the second argument 1 and no IGC read into the log, the call fails and shows the first
  // box.
  EXPECT_EQ(GatherOlcPoints(log, 1, {}, points), -1);
  log.points = TriangleFlight(10);
  const int four[] = {0, 1, 2, 3}, five[] = {0, 2, 4, 6, 8};
  // Four selected indexes are too few, which gives the second box.
  EXPECT_EQ(GatherOlcPoints(log, 0, four, points), -1);
  // An empty selection with the second argument 0 gives the third box.
  EXPECT_EQ(GatherOlcPoints(log, 0, {}, points), -1);
  // Only the selected indexes are copied, in order, so gathered point 1 is log point 2.
  EXPECT_EQ(GatherOlcPoints(log, 0, five, points), 5);
  EXPECT_EQ(points[1].time, log.points[2].time);
  ASSERT_EQ(ReadIgcFile(Fixture("xcscore__marcourt.igc"), log), 221);
  // Once an IGC file has been read, argument 1 takes all 221 fixes without a box.
  EXPECT_EQ(GatherOlcPoints(log, 1, {}, points), 221);
  const std::vector<RecordingDriverUi::Box> boxes = ui->Boxes();
  // Exactly three boxes appear, because the two successful gathers show none.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].caption, "OLC statistics");
  EXPECT_EQ(boxes[0].text, "No raw IGC buffer stored");
  EXPECT_EQ(boxes[1].caption, "Initialize OLC statistics dialog box");
  EXPECT_EQ(boxes[1].text, "Number of positions must be 5 or more");
  EXPECT_EQ(boxes[2].text, "No position(s) selected");
}

TEST(OlcClaim, ChecksTheFieldsInTheDialogsOrder) {
  OlcClaimFields good;
  good.firstName = "Ann";
  good.lastName = "Example";
  good.birthDate = "01.02.1980";
  good.gliderType = "Wing";
  good.startPlace = "Hill";
  good.flightNumber = "3";
  struct Case {
    void (*change)(OlcClaimFields&);
    const char* error;
  };
  // The first case leaves the good fields unchanged and passes. Each other case breaks one field,
  // and the message shows which check reports it. A first name of only a space counts as missing.
  // The birth date must be dd.mm.yyyy with a real day. The flight number must be digits, and 0 and
  // 36 are out of range.
  const Case cases[] = {
      {[](OlcClaimFields&) {}, ""},
      {[](OlcClaimFields& f) { f.firstName = " "; }, "Missing first name"},
      {[](OlcClaimFields& f) { f.lastName.clear(); }, "Missing last name"},
      {[](OlcClaimFields& f) { f.birthDate.clear(); }, "Missing birth date"},
      {[](OlcClaimFields& f) { f.birthDate = "1980-02-01"; }, "Bad birth date format"},
      {[](OlcClaimFields& f) { f.birthDate = "32.01.1980"; }, "Bad birth date format"},
      {[](OlcClaimFields& f) { f.gliderType.clear(); }, "Missing glider type"},
      {[](OlcClaimFields& f) { f.startPlace.clear(); }, "Missing start place"},
      {[](OlcClaimFields& f) { f.flightNumber.clear(); }, "Missing flight number"},
      {[](OlcClaimFields& f) { f.flightNumber = "2a"; }, "Bad flight number input"},
      {[](OlcClaimFields& f) { f.flightNumber = "36"; }, "Flight number out of range"},
      {[](OlcClaimFields& f) { f.flightNumber = "0"; }, "Flight number out of range"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy of the good fields, so only its own change applies.
    OlcClaimFields fields = good;
    c.change(fields);
    int number = -1;
    std::string error;
    // An empty expected error means success (0); any other expected error means -1.
    EXPECT_EQ(CheckOlcClaimFields(fields, number, error), *c.error ? -1 : 0) << c.error;
    EXPECT_EQ(error, c.error);
    if (!*c.error) {
      // On success the parsed flight number comes back, so "3" becomes 3.
      EXPECT_EQ(number, 3);
    }
  }
}

TEST(OlcClaim, WritesEscapedFieldsAndTheFivePoints) {
  const GpsTime date = CalendarToGpsTime(MakeCalendarTime(2021, 11, 25, 0, 0, 0));
  // The long form carries the two-digit flight number, so 3 becomes 03. The short form for 35 is
  // compared verbatim.
  EXPECT_EQ(OlcIgcFileName(date, 3, true), "2021-11-25-XQV-000-03");
  EXPECT_EQ(OlcIgcFileName(date, 35, false), "1BPX000Z");

  OlcClaimFields fields;
  // The & and = in the first name, and the 0xFC byte in the last name, exercise the
  // percent-escaping of the claim text.
  fields.firstName = "Ann&na=Eve";
  fields.lastName = "M\xFCller";
  fields.birthDate = "01.02.1980";
  fields.gliderType = "Wing 2";
  fields.startPlace = "Hill";
  fields.region = "Alps";
  fields.callSign = "D-1";
  fields.gliderClass = 2;
  TrackPoints points = TriangleFlight(10);
  // This sets 46° 01.234' south: 46 × 60000 + 1234 milli-minutes, negated. It comes back in the w0
  // fields as S, 46, 01 and 234.
  points[0].latitude = RoundToSemicircles(-(46 * 60000 + 1234) * kSemicirclesPerMilliMinute);
  // A time 10 h 5 s after the claim date's midnight is written as s0=100005.
  points[0].time = date + 10 * 3600 + 5;
  OptimisedRoute route;
  route.count = 5;
  // The five route indexes pick track points 0, 2, 4, 6 and 9 as the w0 to w4 fields.
  route.index = {0, 2, 4, 6, 9};
  const std::string text =
      BuildOlcClaimText(fields, 3, points, route, OlcIgcFileName(date, 3, true), "AXQV\r\nB...");
  // First and last name are joined by an escaped space into na. The start point's longitude 7.0 is
  // written as E, 7, 00 and 000.
  const std::string start =
      "OLCvnolc=&na=Ann%26na%3DEve%20M%FCller&geb=01.02.1980&gty=Wing%202&sta=Hill"
      "&region=Alps&gid=D-1&klasse=2&igcfn=2021-11-25-XQV-000-03&flugzeug=1&ft=3&s0=100005"
      "&w0bh=S&w0bg=46&w0bm=01&w0bmd=234&w0lh=E&w0lg=7&w0lm=00&w0lmd=000&w1bh=N";
  EXPECT_EQ(text.substr(0, start.size()), start);
  EXPECT_NE(text.find("&w4lh=E"), std::string::npos);
  EXPECT_NE(text.find("&software=Navdrop"), std::string::npos);
  // The IGC text closes the claim after the &IGCigcIGC= key. Its 11 characters plus the 10 of the
  // IGC text make the 21 compared.
  EXPECT_EQ(text.substr(text.size() - 21), "&IGCigcIGC=AXQV\r\nB...");

  ScopedDriverUi ui;
  QTemporaryDir folder;
  const std::string path = folder.path().toStdString() + "/claim.olc";
  // These four calls give the four texts below, in order: with IGC text, without it, into a
  // missing folder, and with a 300-character name.
  EXPECT_EQ(WriteOlcClaimFile(path, text, "AXQV\r\nB..."), 0);
  EXPECT_EQ(WriteOlcClaimFile(path, text, ""), 0);
  EXPECT_EQ(WriteOlcClaimFile(folder.path().toStdString() + "/no/such/claim.olc", text, ""), -1);
  EXPECT_EQ(WriteOlcClaimFile(std::string(300, 'x'), text, ""), -1);
  EXPECT_EQ(ui->Texts(),
            (std::vector<std::string>{"File written. NO security record", "File written",
                                      "Error opening file", "Too long file name"}));
  std::string written;
  ASSERT_EQ(ReadWholeFile(path, written), 0);
  EXPECT_EQ(written, text);

  // A write that fails half-way (the disk full) keeps the claim it was to replace.
  {
    // Caps the file size at 100 bytes for this scope, so the longer write fails part way.
    FileSizeLimit limit(100);
    ASSERT_TRUE(limit.Set());
    EXPECT_EQ(WriteOlcClaimFile(path, text + std::string(1000, 'x'), ""), -1);
  }
  // The failed write shows its own text, and the claim written earlier still reads back unchanged.
  EXPECT_EQ(ui->Texts().back(), "File write error");
  ASSERT_EQ(ReadWholeFile(path, written), 0);
  EXPECT_EQ(written, text);
}
