// Competition mode: pilot numbers as waypoint positions and the waypoint check, the three pilot
// list formats with their errors and the CSV writer, and the competition log's files and names.

#include "devtool/access/GpsAccessBlock.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/TransferContext.h"
#include "devtool/services/CompetitionIds.h"
#include "devtool/services/CompetitionLog.h"
#include "devtool/services/CompetitionTimes.h"
#include "devtool/services/PilotList.h"
#include "devtool/tracklog/TrackLog.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

TEST(CompetitionIds, EncodeAndDecode) {
  double lat = 1, lon = 1;
  EncodeIdPosition(0, lat, lon);
  EXPECT_EQ(lat, 0);
  EXPECT_EQ(lon, 0);
  EXPECT_EQ(DecodeIdPosition(lat, lon), 0);
  EncodeIdPosition(12345, lat, lon);
  EXPECT_NEAR(lat / kArcSecond, 3 * 3600 + 4 * 60 + 5, 1e-6);
  EXPECT_NEAR(lon / kArcSecond, 1 * 60 + 2, 1e-6);
  EncodeIdPosition(17999999, lat, lon);
  EXPECT_NEAR(lat / kArcSecond, 9 * 3600 + 9 * 60 + 9, 1e-6);
  EXPECT_NEAR(lon / kArcSecond, 179 * 3600 + 9 * 60 + 9, 1e-6);
  // Through the semicircles a unit stores.
  for (int n : {0, 7, 42, 12345, 999999, 17999999}) {
    EncodeIdPosition(n, lat, lon);
    EXPECT_EQ(DecodeIdPosition(SemicirclesToRadians(RadiansToSemicircles(lat)),
                               SemicirclesToRadians(RadiansToSemicircles(lon))),
              n);
  }
  EXPECT_EQ(DecodeIdPosition(10 * kArcSecond, 0), -1);       // 10 seconds
  EXPECT_EQ(DecodeIdPosition(0, 10 * 60 * kArcSecond), -1);  // 10 minutes
  EXPECT_EQ(DecodeIdPosition(10 * kDegree, 0), -1);          // 10 degrees of latitude
  EXPECT_EQ(DecodeIdPosition(-kArcSecond, 0), -1);
  EXPECT_EQ(DecodeIdPosition(0, 180 * kDegree), -1);
  EXPECT_EQ(DecodeIdPosition(0, 179 * kDegree), 17900000);
}

TEST(CompetitionIds, TheWaypointCheck) {
  TransferRecorder lines;
  GpsAccessBlock block(&lines);
  double lat, lon;
  EncodeIdPosition(4711, lat, lon);
  CheckCompetitionWaypoint(block, "-042 PILOT", 0, 0, true);
  EXPECT_EQ(block.selection[0], 42);
  EXPECT_EQ(block.selection[1], -1);
  CheckCompetitionWaypoint(block, "-A", 0, 0, true);
  CheckCompetitionWaypoint(block, "COMPID COMPID 4711", lat, lon, true);  // not in special mode
  EXPECT_EQ(block.selection[0], 42);

  block.selection[0] = block.selection[1] = -1;
  CheckCompetitionWaypoint(block, "COMPID COMPID 4711", lat, lon, false);
  EncodeIdPosition(98765, lat, lon);
  CheckCompetitionWaypoint(block, "CIVLID CIVLID 98765", lat, lon, false);
  CheckCompetitionWaypoint(block, "CIVLID bad", -lat, lon, false);  // encodes none
  CheckCompetitionWaypoint(block, "TAKEOFF", lat, lon, false);
  // A unit holding both waypoints keeps both numbers.
  EXPECT_EQ(block.selection[0], 4711);
  EXPECT_EQ(block.selection[1], 98765);
  EXPECT_EQ(lines.Texts(TransferRecorder::Kind::Status),
            (std::vector<std::string>{"Comp ID = 42", "Comp ID = 4711",
                                      "Comp ID = 4711, CIVL ID = 98765"}));
}

TEST(CompetitionIds, PilotIdWaypoints) {
  const Waypoints w = PilotIdWaypoints(1234567, 55, true);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0].identifier, "COMPID");
  EXPECT_EQ(w[0].comment, "COMPID 1234567");
  EXPECT_EQ(
      DecodeIdPosition(SemicirclesToRadians(w[0].latitude), SemicirclesToRadians(w[0].longitude)),
      1234567);
  EXPECT_EQ(w[1].comment, "CIVLID 55");
  EXPECT_EQ(w[2].identifier, "-12345");
  EXPECT_EQ(w[2].comment, "-1234567");
  EXPECT_EQ(PilotIdWaypoints(-1, 55, true).size(), 1u);
}

struct ListCase {
  std::string text;
  int count;  // -1: refused with error (and caption)
  std::string error;
  std::string caption = "Decoding pilot list file";
};

TEST(PilotLists, Csv) {
  PilotList pilots;
  std::string error, caption;
  const std::string text =
      "name,compid,civlid\r\n"
      "\r\n"
      "  Anna   Berg , 12 , 3456,Garmin: 1,,,d4,with, comma\n"
      ",1,2\r"
      "Name,-5, +7\n"
      "J\xC3\xB6rg,,\n";
  ASSERT_EQ(ParsePilotList(text, pilots, error, caption), 3) << error;
  EXPECT_EQ(pilots[0].name, "Anna Berg");
  EXPECT_EQ(pilots[0].competitionId, 12);
  EXPECT_EQ(pilots[0].civlId, 3456);
  EXPECT_EQ(pilots[0].devices[0], "Garmin: 1");
  EXPECT_EQ(pilots[0].devices[3], "d4,with, comma");  // the seventh field takes the rest
  EXPECT_EQ(pilots[1].name, "Name");                  // a later "Name" is a pilot
  EXPECT_EQ(pilots[1].competitionId, -1);             // negative: none
  EXPECT_EQ(pilots[1].civlId, 7);
  EXPECT_EQ(pilots[2].name, "J\xC3\xB6rg");
  EXPECT_EQ(pilots[2].civlId, -1);

  const ListCase bad[] = {
      {"Anna,12x,1\r\n", -1, "Bad CompId number"},
      {"Anna,12,- 1\r\n", -1, "Bad CivlId number"},
      {"name,compid\r\n,,\r\n", -1, "No pilots found"},
      {"", -1, "Database file is empty", "Read pilot list file"},
  };
  for (const ListCase& c : bad) {
    EXPECT_EQ(ParsePilotList(c.text, pilots, error, caption), c.count) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(caption, c.caption) << c.text;
  }
}

TEST(PilotLists, TheCsvWriterReadsBackTheSameList) {
  PilotList list(3);
  list[0] = {"Berg, Anna \"Nina\"", 3456, 12, {"Garmin: 1", "", "a,b", ""}};
  list[1] = {" Ole  Olsen", -1, 7, {}};
  list[2] = {"Name", 5, -1, {"", "", "", "last"}};
  const std::string text = PilotListCsvText(list);
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "Name,CompId,CivlId,Device1,Device2,Device3,Device4\r\n");
  PilotList back;
  std::string error;
  ASSERT_EQ(ParsePilotCsv(text, back, error), 3) << error;
  EXPECT_EQ(back, list);
}

TEST(PilotLists, FsDatabase) {
  const std::string good =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<Fs><FsCompetition><FsParticipants>\r\n"
      "<FsParticipant id=\"12\" name=\"Anna &amp; Berg\" CIVLID=\"3456\"/>\r\n"
      "<FsParticipant id=\"13\" name=\"J&#246;rg\"><FsCivlPilot id=\"99\"/></FsParticipant>\r\n"
      "<FsParticipant name=\"No Number\"></FsParticipant>\r\n"
      "</FsParticipants><FsTasks><FsParticipant name=\"\"/></FsTasks></FsCompetition></Fs>";
  PilotList pilots;
  std::string error, caption;
  ASSERT_EQ(ParsePilotList(good, pilots, error, caption), 3) << error;
  EXPECT_EQ(pilots[0].name, "Anna & Berg");
  EXPECT_EQ(pilots[0].civlId, 3456);
  EXPECT_EQ(pilots[1].name, "J\xC3\xB6rg");
  EXPECT_EQ(pilots[1].civlId, 99);
  EXPECT_EQ(pilots[2].competitionId, -1);

  const std::string head = "<?xml version=\"1.0\"?><Fs><FsParticipants>";
  const std::string tail = "</FsParticipants></Fs>";
  const std::string ok = "<FsParticipant id=\"1\" name=\"A\"/>";
  const ListCase bad[] = {
      {head + ok + "<FsParticipant id=\"-5\" name=\"B\"/>" + tail, -1,
       "Bad/missing comp. ID for pilot 2 in list"},
      {head + ok + ok + "<FsParticipant id=\"3\" name=\" \"/>" + tail, -1,
       "Missing name for pilot 3 in list"},
      {head + "<FsParticipant/>" + tail, -1, "Missing data for pilot 1 in list"},
      {head + "<FsParticipant name=\"A\" CIVLID=\"x\"/>" + tail, -1,
       "Bad CIVL ID for pilot 1 in list"},
      {head + "<FsParticipant name=\"A\"><FsCivlPilot id=\"-1\"/></FsParticipant>" + tail, -1,
       "Bad CIVL ID for pilot 1 in list"},
      {head + ok + "</Fs>", -1, "Tag <FsParticipants> is terminated by </Fs>"},
      {head + tail, -1, "No pilots found"},
      {"x<?xml version=\"1.0\"?><Fs/>", -1, "Unknown BOM before opening tag '<?xml>'",
       "Read pilot list file"},
      {"<html></html>", -1, "Missing opening tag '<?xml>'", "Read pilot list file"},
  };
  for (const ListCase& c : bad) {
    EXPECT_EQ(ParsePilotList(c.text, pilots, error, caption), c.count) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(caption, c.caption) << c.text;
  }
}

TEST(PilotLists, RaceDatabase) {
  const std::string good =
      "<RACE><tblPilot/>"
      "<tblPilot pilFirstName=\"Anna\" pilLastName=\"Berg\" pilNumber=\"12\" pilIDGlobal=\"3456\"/>"
      "<tblPilot pilFirstName=\"Ole\" pilLastName=\"Olsen\"/>"
      "<tblPilot/><tblPilot pilFirstName=\"Not\" pilLastName=\"Listed\"/></RACE>";
  PilotList pilots;
  std::string error, caption;
  ASSERT_EQ(ParsePilotList(good, pilots, error, caption), 2) << error;
  EXPECT_EQ(pilots[0].name, "Anna Berg");
  EXPECT_EQ(pilots[0].competitionId, 12);
  EXPECT_EQ(pilots[0].civlId, 3456);
  EXPECT_EQ(pilots[1].civlId, -1);

  const std::string head = "<RACE><tblPilot/><tblPilot pilFirstName=\"A\" pilLastName=\"B\"/>";
  const ListCase bad[] = {
      {head + "<tblPilot pilFirstName=\"" + std::string(81, 'x') + "\"/></RACE>", -1,
       "Name too long for pilot 2 in list"},
      {head + "<tblPilot pilFirstName=\"\" pilLastName=\"\"/></RACE>", -1,
       "Missing name for pilot 2 in list"},
      {head + "<tblPilot pilFirstName=\"C\" pilNumber=\"x1\"/></RACE>", -1,
       "Bad/missing pilot ID for pilot 2 in list"},
      {head + "<tblPilot pilFirstName=\"C\" pilIDGlobal=\"-3\"/></RACE>", -1,
       "Bad/missing CIVL ID for pilot 2 in list"},
      {head + "<tblPilot other=\"1\"/></RACE>", -1, "Missing data for pilot 2 in list"},
      {head + "</RACE></RACE>", -1, "Terminating tag </RACE> encountered at root level"},
      {"\xEF\xBB\xBF \t<RACE></RACE>", -1, "Unknown BOM before opening tag '<RACE>'",
       "Read pilot list file"},
  };
  for (const ListCase& c : bad) {
    EXPECT_EQ(ParsePilotList(c.text, pilots, error, caption), c.count) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(caption, c.caption) << c.text;
  }
}

// A unit that received a pilot's IDs goes into the pilot's first empty device slot, once.
TEST(PilotLists, AUnitIsNotedInThePilotsFirstEmptySlotOnce) {
  PilotList list(2);
  list[0].name = "Anna Berg";
  list[0].devices = {"Old unit", "", "", ""};
  list[1].name = "Ben Cole";
  list[1].devices = {"a", "b", "c", "d"};
  EXPECT_TRUE(AddPilotDevice(list, "Anna Berg", "Garmin: 3421"));
  EXPECT_EQ(list[0].devices[1], "Garmin: 3421");
  EXPECT_FALSE(AddPilotDevice(list, "Anna Berg", "Garmin: 3421"));  // held already
  EXPECT_TRUE(AddPilotDevice(list, "Anna Berg", "Flymaster: 77"));
  EXPECT_EQ(list[0].devices[2], "Flymaster: 77");
  EXPECT_FALSE(AddPilotDevice(list, "Ben Cole", "Garmin: 3421"));   // no free slot
  EXPECT_FALSE(AddPilotDevice(list, "Cleo Dahl", "Garmin: 3421"));  // no such pilot
  EXPECT_FALSE(AddPilotDevice(list, "Anna Berg", ""));              // no unit name
  EXPECT_EQ(list[1].devices[3], "d");
  EXPECT_EQ(list[0].devices[3], "");
}

TEST(PilotLists, AReadThatFailsKeepsTheOldList) {
  QTemporaryDir dir;
  const std::string good = dir.filePath("good.csv").toStdString();
  const std::string bad = dir.filePath("bad.csv").toStdString();
  QFile g(QString::fromStdString(good));
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  g.write("Anna,1,2\r\nOle,3,4\r\n");
  g.close();
  QFile b(QString::fromStdString(bad));
  ASSERT_TRUE(b.open(QIODevice::WriteOnly));
  b.write("Anna,1,2\r\nOle,x,4\r\n");
  b.close();
  ScopedDriverUi ui;
  ASSERT_EQ(ReadPilotList(good, false), 2);
  EXPECT_EQ(ReadPilotList(bad, false), -1);
  EXPECT_EQ(CurrentPilotList().size(), 2u);
  EXPECT_EQ(ui->Texts(), std::vector<std::string>{"Bad CompId number"});
  ui->Answer(platform::mbCancel);
  EXPECT_EQ(ReadPilotList(good, true), -1);  // "Current list will be overwritten, continue ?"
  ASSERT_EQ(ui->Boxes().size(), 2u);
  EXPECT_EQ(ui->Boxes()[1].kind, BoxKind::Question);
  CurrentPilotList().clear();
}

class CompetitionLogSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    const GpsTime start = CalendarToGpsTime(MakeCalendarTime(2026, 7, 1, 12, 0, 0));
    for (int i = 0; i < 60; ++i) {
      TrackPointRecord p;
      p.time = start + static_cast<GpsTime>(i) * 5;
      p.latitude = RadiansToSemicircles((46.5 + i * 0.0003) * kDegree);
      p.longitude = RadiansToSemicircles((8.0 + i * 0.0002) * kDegree);
      p.gpsAltitude = 15000 + i * 10;
      log.points.push_back(p);
    }
    log.description.origin = kOriginDownload;
    log.description.utc = true;
    log.downloadTime = MakeCalendarTime(2026, 7, 1, 16, 0, 0);
    log.pilotName = u"Anna Berg";
    log.competitionId = 12;
    log.civlId = 3456;
    save.folder = dir.path().toStdString();
    save.commandLine = true;
    save.kml = true;
    save.lines = &lines;
  }

  std::string Base() const { return save.folder + "/Anna Berg.20260701-163005.3456.12"; }

  QTemporaryDir dir;
  TrackLog log;
  CompetitionSave save;
  TransferRecorder lines;
  ScopedDriverUi ui;
  const CalendarTime now = MakeCalendarTime(2026, 7, 1, 16, 30, 5);
};

TEST_F(CompetitionLogSave, WritesTheSignedIgcAndTheKmlUnderTheNames) {
  ASSERT_EQ(SaveCompetitionLog(log, save, now), 1) << (ui->Texts().empty() ? "" : ui->Texts()[0]);
  QFile igc(QString::fromStdString(Base() + ".igc"));
  ASSERT_TRUE(igc.open(QIODevice::ReadOnly));
  const QByteArray text = igc.readAll();
  EXPECT_TRUE(text.contains("HFPLTPILOT"));
  EXPECT_TRUE(text.contains("Anna Berg"));
  EXPECT_TRUE(text.contains("HFCIDCOMPETITIONID: 12\r\n"));
  EXPECT_EQ(text.count("\r\nB"), 60);
  EXPECT_TRUE(QByteArray(text).contains("\r\nG"));  // signed
  QFile kml(QString::fromStdString(Base() + ".kml"));
  ASSERT_TRUE(kml.open(QIODevice::ReadOnly));
  const QByteArray k = kml.readAll();
  EXPECT_TRUE(k.contains("civl_pilot_id=\"3456\""));
  EXPECT_TRUE(k.contains("comp_pilot_id=\"12\""));
  EXPECT_TRUE(k.contains("Tracklog from Navdrop competition mode"));
  EXPECT_EQ(lines.Texts(TransferRecorder::Kind::Product).back(), "File saved, signature OK");
  EXPECT_TRUE(ui->Texts().empty());

  // The same log again from a command line in the same second: already processed, unchanged.
  EXPECT_EQ(SaveCompetitionLog(log, save, now), 0);
  EXPECT_EQ(QFileInfo(QString::fromStdString(Base() + ".igc")).size(), text.size());
}

TEST_F(CompetitionLogSave, NamesOfUnknownPilotsAndUnsafeNames) {
  EXPECT_EQ(CompetitionBaseName("/c", "", now, -1, -1),
            "/c/[pilot name].20260701-163005.[CIVLID].[COMPID]");
  EXPECT_EQ(CompetitionBaseName("/c/", "../../etc/x", now, 1, 2),
            "/c/.._.._etc_x.20260701-163005.1.2");
  EXPECT_EQ(CompetitionNameComponent(".."), "_");
  EXPECT_EQ(CompetitionNameComponent("a\\b:c"), "a_b_c");
  log.pilotName = u"../escape";
  save.kml = false;
  ASSERT_EQ(SaveCompetitionLog(log, save, now), 1);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{".._escape.20260701-163005.3456.12.igc"});
}

TEST_F(CompetitionLogSave, Refusals) {
  save.folder.clear();
  EXPECT_EQ(SaveCompetitionLog(log, save, now), -1);
  save.folder = dir.path().toStdString();
  save.stop = log.points.front().time - 1;  // before all points
  log.points[3].time = 0;
  EXPECT_EQ(SaveCompetitionLog(log, save, now), -1);
  save.stop = 0;
  save.start = log.points[55].time;  // 5 left
  EXPECT_EQ(SaveCompetitionLog(log, save, now), -1);
  EXPECT_EQ(ui->Texts(), (std::vector<std::string>{
                             "No competition folder set",
                             "No positions found\r\nSome removed due to bad timestamp\r\nSome "
                             "removed due to time filtering",
                             "Too few positions for statistics analysis"}));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace

namespace {

TEST(CompetitionTimes, Fields) {
  const GpsTime noon = CalendarToGpsTime(MakeCalendarTime(2026, 7, 1, 12, 0, 0));
  EXPECT_EQ(FormatCompetitionTime(noon), "2026-07-01  12:00:00");
  EXPECT_EQ(FormatCompetitionTime(0), "");
  EXPECT_EQ(ParseCompetitionTime(" 2026-07-01 \t 12:00:00  "), noon);
  EXPECT_EQ(ParseCompetitionTime("   "), GpsTime{0});
  for (const char* bad : {"2026-07-01", "2026-13-01  12:00:00", "2026-07-32 12:00:00",
                          "2026-07-01 24:00:00", "2026-07-01 12:60:00", "2026-07-01 12:00:60",
                          "3000-01-01 00:00:00", "2026-07-01T12:00:00", "2026-07-01 12:00:00x"})
    EXPECT_FALSE(ParseCompetitionTime(bad)) << bad;
  GpsTime start = 1, stop = 1;
  EXPECT_EQ(ReadCompetitionTimes("2026-07-01 12:00:00", "2026-07-01 11:00:00", start, stop),
            "Stop time before start time");
  EXPECT_EQ(ReadCompetitionTimes("x", "", start, stop), "Bad start time");
  EXPECT_EQ(ReadCompetitionTimes("", "x", start, stop), "Bad stop time");
  EXPECT_EQ(ReadCompetitionTimes("", "2026-07-01 12:00:00", start, stop), "");
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(stop, noon);
}

}  // namespace
