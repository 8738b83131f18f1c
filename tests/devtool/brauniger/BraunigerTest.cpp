// The Brauniger/Flytec conversations against the simulated instrument: flights as IGC, the track
// list rules by model and software, waypoints both ways, airspaces up with their
// acknowledgements and back from the airspace list.

#include "tests/devtool/brauniger/BraunigerTestSupport.h"

#include "devtool/airspace/OpenAirFile.h"
#include "devtool/core/Notify.h"
#include "devtool/core/Semicircles.h"
#include "devtool/files/KmlTrackFile.h"
#include "devtool/protocols/brauniger/AirspaceTransfer.h"
#include "devtool/protocols/brauniger/TrackDownload.h"
#include "devtool/protocols/brauniger/WaypointTransfer.h"
#include "devtool/tracklog/IgcFile.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fstream>

namespace fn = access_function;

namespace {

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

TEST_F(BraunigerTest, FlightsDownloadAsTheInstrumentsSignedIgcAndItsPoints) {
  FastClock clock(25);
  BraunigerSetup setup = DemoBraunigerSetup({250, 40});
  setup.flowBytes = true;  // XON and XOFF inside the lines do not break them
  BraunigerDevice device(setup);
  brauniger::SetTrackChooser([](const std::vector<brauniger::ListedTrack>& listed) {
    EXPECT_EQ(listed.size(), 2u);
    return std::vector<int>{1, 0};
  });
  const BraunigerRun r = Run(device, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 1) << (r.boxes.empty() ? "" : r.boxes[0]);
  const TrackLog* log = Records<TrackLog>(r);
  ASSERT_NE(log, nullptr);
  // The older flight first, one segment: the two are merged in time order.
  ASSERT_EQ(log->points.size(), 290u);
  EXPECT_EQ(log->points[0].flags, kPointNewSegment);
  EXPECT_EQ(log->points[40].flags, 0);
  EXPECT_LT(log->points[39].time, log->points[40].time);
  EXPECT_EQ(log->points[40].pressureAltitude, 1000);
  EXPECT_EQ(log->points[40].gpsAltitude, 10100);
  // The kept file is the first downloaded flight's text as sent, without the flow bytes.
  EXPECT_EQ(log->signedIgc, setup.flights[0].igc);
  EXPECT_EQ(log->signedIgcSerial, "05A");
  EXPECT_EQ(r.description.origin, kOriginDownload);
  EXPECT_TRUE(r.description.utc);
  EXPECT_TRUE(r.description.pressureAltitude);
  EXPECT_EQ(r.description.makerName, "Compeo+");
  EXPECT_EQ(r.description.displayName, "Compeo+: 12345");
  EXPECT_EQ(r.product.back(), "COMPEO+, SN12345, SW1.25");
  EXPECT_NE(r.hostWritten.find("\x11$PBRTR,00*"), std::string::npos);
  EXPECT_NE(r.hostWritten.find("\x11$PBRTR,01*"), std::string::npos);
  EXPECT_TRUE(Contains(r.status, "Track position 101 (0m 0s)") ||
              std::any_of(r.status.begin(), r.status.end(),
                          [](const std::string& s) { return s.rfind("Track position 201 (", 0) == 0; }));
  EXPECT_TRUE(Contains(r.notes, "Progress 201/?"));

  // Written with the program's own security record it passes the check, and GPSBabel reads it.
  IgcWriteInput in;
  in.points = log->points;
  in.origin = r.description.origin;
  in.sign = true;
  in.productDescription = r.description.productDescription;
  std::string igc;
  bool signedOut = false;
  ASSERT_GT(WriteIgcText(in, igc, &signedOut), 0);
  EXPECT_TRUE(signedOut);
  EXPECT_EQ(CheckIgcSecurity(igc), IgcSecurityResult::Passed);
  if (QStandardPaths::findExecutable(QStringLiteral("gpsbabel")).isEmpty())
    GTEST_FAIL() << "gpsbabel is not installed (scripts/bootstrap installs it)";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("flight.igc"));
  std::ofstream(path.toStdString(), std::ios::binary) << igc;
  QProcess gpsbabel;
  gpsbabel.start(QStringLiteral("gpsbabel"),
                 {"-t", "-i", "igc", "-f", path, "-o", "unicsv,utc=0", "-F", "-"});
  ASSERT_TRUE(gpsbabel.waitForFinished(30000));
  EXPECT_EQ(gpsbabel.exitCode(), 0);
  const QList<QByteArray> rows = gpsbabel.readAllStandardOutput().trimmed().split('\n');
  // The header, then every point twice: GPSBabel makes a GNSS and a pressure altitude track.
  EXPECT_EQ(rows.size(), 1 + 2 * 290);
}

TEST_F(BraunigerTest, AllTracksGoIntoOneKmlFileTheUserNames) {
  FastClock clock(25);
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("season.kml")).toStdString();
  std::string proposed;
  brauniger::SetKmlFileChooser([&](const std::string& name) -> std::optional<std::string> {
    proposed = name;
    return path;
  });
  brauniger::SetTrackChooser(
      [](const std::vector<brauniger::ListedTrack>&) { return std::vector<int>{1, 0}; });
  BraunigerSetup setup = DemoBraunigerSetup({250, 40});
  // The older flight has one fix out of time order: the timestamp filter drops it.
  std::string& older = setup.flights[1].igc;
  const std::size_t b10 = older.find("\r\nB", older.find("\r\nB") + 300) + 2;
  const std::size_t b11 = older.find("\r\nB", b10) + 2;
  const std::string line10 = older.substr(b10, b11 - b10);
  older.erase(b10, line10.size());
  older.insert(older.find("\r\nB", b10) + 2, line10);
  SetSettingNumber(Setting::TimestampFilter, 1);
  {
    BraunigerDevice device(setup);
    const BraunigerRun r = Run(device, fn::kReadTrackLog, {}, {}, nullptr,
                               protocol_type::kBraunigerAllTracks);
    ASSERT_EQ(r.run.result, 2) << (r.boxes.empty() ? "" : r.boxes[0]);
    EXPECT_FALSE(r.run.data.has_value());  // the track log in the window stays as it was
    EXPECT_EQ(proposed, "2023-06-10.kml");
    for (const char* text : {"Reading track log 0", "Reading track log 1   (40)",
                             "Analysing track log 1", "Downloading completed", "File written"})
      EXPECT_TRUE(Contains(r.status, text)) << text;
    std::ifstream in(path, std::ios::binary);
    const std::string kml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kml.rfind(kKmlDocumentHeader, 0), 0u);
    EXPECT_EQ(kml.substr(kml.size() - std::strlen(kKmlDocumentFooter)), kKmlDocumentFooter);
    std::vector<KmlTrackText> tracks;
    std::string error;
    ASSERT_EQ(FindKmlTracks(kml, tracks, error), 2) << error;
    const std::size_t expected[] = {250, 39};  // ascending track numbers: the latest first
    for (std::size_t i = 0; i < 2; ++i) {
      TrackFileResult track;
      ASSERT_EQ(DecodeKmlTrack(tracks[i], track, error), static_cast<int>(expected[i])) << error;
      EXPECT_EQ(track.hashState, kHashVerified);
      EXPECT_TRUE(track.utc);
      EXPECT_TRUE(std::is_sorted(track.points.begin(), track.points.end(),
                                 [](const auto& a, const auto& b) { return a.time < b.time; }));
    }
  }
  {
    // An existing file is replaced only after "Yes" (the box goes unanswered here: "No").
    std::ofstream(path, std::ios::binary) << "kept";
    BraunigerDevice device(setup);
    const BraunigerRun r = Run(device, fn::kReadTrackLog, {}, {}, nullptr,
                               protocol_type::kBraunigerAllTracks);
    EXPECT_EQ(r.run.result, 0);
    EXPECT_TRUE(Contains(r.boxes, "Read GPS track logs: File already exists. Overwrite ?"));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "kept");
  }
  {
    // Choosing no flight ends the run before any flight is requested.
    brauniger::SetTrackChooser(
        [](const std::vector<brauniger::ListedTrack>&) { return std::vector<int>{}; });
    BraunigerDevice device(setup);
    const BraunigerRun r = Run(device, fn::kReadTrackLog, {}, {}, nullptr,
                               protocol_type::kBraunigerAllTracks);
    EXPECT_EQ(r.run.result, 0);
    EXPECT_EQ(r.hostWritten.find("$PBRTR,"), std::string::npos);
  }
}

TEST_F(BraunigerTest, TrackListRulesByModelAndSoftware) {
  FastClock clock(25);
  const struct {
    const char* model;
    const char* software;
    bool list;
  } cases[] = {
      {"COMPEO", "1.13", false},  {"COMPEO", "1.14", true},   {"5030", "1.13", false},
      {"GALILEO", "2.19", false}, {"GALILEO", "2.20", true},  {"6020", "0.01", true},
      {"IQ-ONE", "9.99", false},
  };
  for (const auto& c : cases) {
    BraunigerSetup setup = DemoBraunigerSetup({30});
    setup.model = c.model;
    setup.software = c.software;
    BraunigerDevice device(setup);
    const BraunigerRun r = Run(device, fn::kReadTrackLog);
    ASSERT_EQ(r.run.result, 1) << c.model << " " << c.software;
    EXPECT_EQ(r.hostWritten.find("$PBRTL,") != std::string::npos, c.list) << c.model;
    EXPECT_EQ(r.hostWritten.find("$PBRIGC,*21") != std::string::npos, !c.list) << c.model;
    EXPECT_EQ(Records<TrackLog>(r)->points.size(), 30u);
  }
}

TEST_F(BraunigerTest, RefusedAnswersAndFlights) {
  FastClock clock(25);
  {
    BraunigerSetup setup = DemoBraunigerSetup({30});
    setup.user = "";
    BraunigerDevice device(setup);
    const BraunigerRun r = Run(device, fn::kReadTrackLog);
    EXPECT_EQ(r.run.result, -1);
    EXPECT_EQ(r.boxes, (std::vector<std::string>{"Reading product data: Bad/missing user name"}));
  }
  {
    // A line that starts with a lower-case letter: answers are the product data, one list
    // sentence, then the IGC lines.
    BraunigerSetup setup = DemoBraunigerSetup({30});
    BraunigerFaults faults;
    faults.spoilAnswer = 2 + 3;  // the fourth IGC line (a B record)
    BraunigerDevice device(setup, faults);
    const BraunigerRun r = Run(device, fn::kReadTrackLog);
    EXPECT_EQ(r.run.result, -1);
    EXPECT_EQ(r.boxes, (std::vector<std::string>{"Read GPS track log: E205 Bad record type (68)"}));
    EXPECT_FALSE(r.run.data.has_value());
  }
  {
    BraunigerSetup setup = DemoBraunigerSetup({30});
    setup.flights[0].igc = DemoFlightIgc(setup.flights[0].start, 30, "05A", false);
    BraunigerDevice device(setup);
    const BraunigerRun r = Run(device, fn::kReadTrackLog);
    EXPECT_EQ(r.run.result, 0);
    EXPECT_EQ(r.boxes, (std::vector<std::string>{"Read GPS track log: No G-records found"}));
    EXPECT_EQ(r.description.origin, kOriginFile);
    ASSERT_NE(Records<TrackLog>(r), nullptr);
  }
  {
    BraunigerSetup setup = DemoBraunigerSetup({30, 30});
    setup.flights[1].start -= 5000;
    setup.flights[1].igc = DemoFlightIgc(setup.flights[1].start, 30);
    BraunigerDevice device(setup);
    brauniger::SetTrackChooser([](const auto&) { return std::vector<int>{0, 1}; });
    const BraunigerRun r = Run(device, fn::kReadTrackLog);
    EXPECT_EQ(r.boxes,
              (std::vector<std::string>{"Read GPS track log: Time gap between tracks greater than 3600 s"}));
  }
  // Lines of the IGC text that fail, with their numbers.
  const struct {
    const char* text;
    int status;
    int detail;
  } lines[] = {
      {"AFL\n", 3, 28},
      {"AFL-123\n", 3, 29},
      {"AFLY001\nHFDTE3201\n", 3, 23},
      {"AFLY001\nHFDTE320123\n", 3, 4},
      {"AFLY001\nB1100004630000N00730000EA0100001010\n", 3, 25},
      {"AFLY001\nHFDTEDATE:010123,01\nB1160004630000N00730000EA0100001010\n", 3, 8},
      {"AFLY001\nHFDTE010123\nB1100004630000X00730000EA0100001010\n", 3, 11},
      {"AFLY001\nHFDTE010123\nB110000463000\n", 3, 6},
      {"AFLY001\n1\n", 1, '1'},
      {"AFLY001\nLXXX0123456789012345678901234567890123456789012345678901234567890123456789012345678\n",
       2, 0},
  };
  for (const auto& l : lines) {
    brauniger::IgcLineHandler handler;
    EXPECT_EQ(static_cast<int>(handler.Feed(l.text)), l.status) << l.text;
    if (l.status != 2) {
      EXPECT_EQ(handler.Detail(), l.detail) << l.text;
    }
  }
}

TEST_F(BraunigerTest, WaypointsBothWays) {
  FastClock clock(25);
  BraunigerDevice device(DemoBraunigerSetup({10}));
  const BraunigerRun read = Run(device, fn::kReadWaypoints);
  ASSERT_EQ(read.run.result, 3) << (read.boxes.empty() ? "" : read.boxes[0]);
  const Waypoints* w = Records<Waypoints>(read);
  ASSERT_EQ(w->size(), 3u);
  EXPECT_EQ((*w)[0].identifier, "TAKEOF");
  EXPECT_EQ((*w)[0].comment, "TAKEOFF RIDGE");
  EXPECT_EQ((*w)[0].altitude, 1450);
  EXPECT_EQ((*w)[1].identifier, "LAND");
  EXPECT_EQ((*w)[2].identifier, "CERRO");
  EXPECT_NEAR(SemicirclesToRadians((*w)[2].latitude) * 180 / 3.141592653589793, -(33 + 30.123 / 60),
              1e-6);
  EXPECT_LT((*w)[2].longitude, 0);
  EXPECT_TRUE(Contains(read.status, "3 waypoints received"));

  Waypoints sent = *w;
  sent[0].comment = "A NAME LONGER THAN SEVENTEEN";
  sent[1].comment = "CO,MMA*STAR$";
  sent[1].altitude = 12000;
  sent[2].altitude = -5;
  BraunigerDevice target(DemoBraunigerSetup({10}));
  const BraunigerRun write = Run(target, fn::kWriteWaypoints, sent);
  ASSERT_EQ(write.run.result, 3);
  EXPECT_EQ(target.StoredWaypoints(),
            (std::vector<std::string>{
                "PBRWPR,4630.000,N,00730.000,E,,A NAME LONGER THA,1450",
                "PBRWPR,4628.500,N,00735.250,E,,CO MMA STAR      ,9999",
                "PBRWPR,3330.123,S,07020.456,W,,CERRO ALTO       ,0000"}));
  EXPECT_TRUE(Contains(write.notes, "Sent wpt 3/3"));
}

TEST_F(BraunigerTest, AirspacesGoUpAcknowledgedAndComeBackFromTheList) {
  FastClock clock(25);
  Airspaces list;
  std::string error;
  ASSERT_EQ(ParseOpenAirText("AC C\nAN Zurich, CTR*1\nAL GND\nAH FL95\nDP 47:30 N 8:30 E\n"
                             "DP 47:35 N 8:30 E\nDP 47:35 N 8:40 E\nDP 47:30 N 8:40 E\n"
                             "V D=-\nV X=47:32:30 N 8:35 E\nDB 47:30 N 8:40 E, 47:30 N 8:30 E\n\n"
                             "AC R\nAN Circle\nAL 1000ft\nV X=46 N 7 E\nDC 2km\n\n"
                             "AC D\nAN Bearing arc\nV X=46 N 7 E\nDA 1,0,90\n",
                             list, error),
            3)
      << error;
  // 4 points and one arc: 2 + 4 + 3 = 9 sentences.
  const std::vector<std::string> first = brauniger::AirspaceSentences(list[0]);
  ASSERT_EQ(first.size(), 9u);
  EXPECT_EQ(first[0], "PBRCTRW,009,000,Zurich  CTR 1    ,0200");
  EXPECT_EQ(first[1], "PBRCTRW,009,001,GND              ");
  EXPECT_EQ(first[2], "PBRCTRW,009,002,P,4730.000,N,00830.000,E");
  EXPECT_EQ(first[6], "PBRCTRW,009,006,X,4732.500,N,00835.000,E");
  EXPECT_EQ(first[8], "PBRCTRW,009,008,Z,4730.000,N,00830.000,E,-");
  EXPECT_EQ(brauniger::AirspaceSentences(list[1])[2], "PBRCTRW,003,002,C,4600.000,N,00700.000,E,02000");
  // The bearing arc's start is north of its centre (grid north of its UTM zone), 1 NM away.
  EXPECT_EQ(brauniger::AirspaceSentences(list[2])[3].substr(0, 28), "PBRCTRW,005,003,T,4601.000,N");

  BraunigerDevice device(DemoBraunigerSetup({10}));
  const BraunigerRun up = Run(device, fn::kUploadAirspaces, list);
  ASSERT_EQ(up.run.result, 3) << (up.boxes.empty() ? "" : up.boxes[0]);
  EXPECT_EQ(device.AcceptedAirspaces().size(), 3u);
  EXPECT_TRUE(Contains(up.status, "CTR transfer ok"));
  EXPECT_TRUE(Contains(up.status, "5 CTR segments sent"));

  // The instrument's list in the same layout reads back as the airspaces sent.
  BraunigerSetup holding = DemoBraunigerSetup({10});
  for (const std::string& body : device.StoredAirspaceSentences())
    holding.airspaceSentences.push_back(body.substr(std::string("PBRCTRW,").size()));
  BraunigerDevice listing(holding);
  const BraunigerRun back = Run(listing, fn::kReadAirspaceList);
  ASSERT_EQ(back.run.result, 3) << (back.boxes.empty() ? "" : back.boxes[0]);
  const Airspaces* got = Records<Airspaces>(back);
  EXPECT_EQ((*got)[0].name, "Zurich  CTR 1");
  EXPECT_EQ((*got)[0].floorText, "GND");
  ASSERT_EQ((*got)[0].segments.size(), 5u);
  EXPECT_EQ((*got)[0].segments[4].type, SegmentType::ArcPoints);
  EXPECT_EQ((*got)[0].segments[4].direction, '-');
  EXPECT_DOUBLE_EQ((*got)[1].segments[0].radius, 2000);
  EXPECT_TRUE(Contains(back.status, "3 CTR(s) received"));

  // A broken list is refused with the parser's number.
  holding.airspaceSentences.erase(holding.airspaceSentences.begin() + 3);
  BraunigerDevice broken(holding);
  const BraunigerRun bad = Run(broken, fn::kReadAirspaceList);
  EXPECT_EQ(bad.run.result, -1);
  EXPECT_EQ(bad.boxes, (std::vector<std::string>{"Read CTR list: E703 Format error 4"}));
}

TEST_F(BraunigerTest, AnAirspaceTheInstrumentRefusesFailsTheTransferWithItsName) {
  FastClock clock(25);
  Airspaces list(3);
  for (int i = 0; i < 3; ++i) {
    list[i].name = "CTR " + std::to_string(i + 1);
    AirspaceSegment p;
    p.latitude = 46 + i;
    list[i].segments = {p};
  }
  BraunigerSetup setup = DemoBraunigerSetup({10});
  setup.airspaceMemory = 1;
  BraunigerDevice device(setup);
  const BraunigerRun r = Run(device, fn::kUploadAirspaces, list);
  EXPECT_EQ(r.run.result, -1);
  EXPECT_EQ(r.boxes,
            (std::vector<std::string>{"CTR upload acknowledge status: No further memory: CTR 2"}));
  EXPECT_EQ(device.AcceptedAirspaces(), (std::vector<std::string>{"CTR 1            "}));
  // Nothing of the third was sent.
  EXPECT_EQ(r.hostWritten.find("CTR 3"), std::string::npos);
}
