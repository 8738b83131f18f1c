// The command line read option by option and checked as a whole, and the "$date"/"$time"
// expansion of output file names.

#include "devtool/access/AccessTypes.h"
#include "devtool/commands/BatchRun.h"
#include "devtool/commands/CommandLine.h"
#include "devtool/core/GpsTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  std::vector<std::string> args;
  std::string error;  // empty: accepted
};

TEST(CommandLine, RefusesWhatItCannotRunWithTheOptionsText) {
  const std::vector<Case> cases = {
      {{"/gps=NoSuchUnit", "/ozi_log=/tmp/t.plt"}, "Bad GPS type"},
      {{"/gps=garmin", "/ozi_log=/tmp/t.plt", "/exit"}, ""},
      {{"/frobnicate"}, "Unrecognized command"},
      // An argument whose name part holds another slash is a path, not an option.
      {{"/exit", "/Exit/overwrite"}, "Error at position 7"},
      {{"/Exit/overwrite"}, "Missing track log file extension"},
      {{"/logs/flight.igc"}, ""},
      {{"/logs/flight.IGC"}, "Unsupported track log file extension"},
      {{"/logs/flight.txt"}, "Unsupported track log file extension"},
      {{"/com=0", "/ozi_log=x"}, "Bad COM port"},
      {{"/com=3a", "/ozi_log=x"}, "Bad COM port"},
      {{"/win=3"}, "Bad window size"},
      {{"/ozi_log="}, "Missing log file name"},
      {{"/igc_log="}, "Missing log file directory name"},
      {{"/timeout=abc"}, "Bad TIMEOUT value"},
      {{"/filter=2024010112000"}, "Bad track log start filter time"},
      {{"/filter=20240230120000", "/ozi_log=x"}, ""},  // days 1-31 pass in every month
      {{"/filter=20240101120000", "/filterend=20240101110000"}, "Comp. start time after end time"},
      {{"/filterend=20240101110000", "/filter=20240101120000"},
       "Comp. stop time before start time"},
      {{"/filter=20241301120000"}, "Bad track log start filter time"},
      {{"/track="}, "Missing TRACK list"},
      {{"/track=1,255"}, "Bad TRACK value"},
      {{"/session="}, "Missing session number"},
      {{"/session=4x"}, "Bad session number"},
      {{"/sendlog=-1"}, "Bad SENDLOG value"},
      {{"/posx=12345678901"}, "Bad POSX value"},
      {{"/posy=up"}, "Bad POSY value"},
      {{"/notify="}, "Missing window class name"},
      {{"/comp_log=txt"}, "Bad competition fle type"},
      {{"/wptsrc=/tmp/a.wpt"}, "Missing file name(s) for waypoint file conversion"},
      {{"/wptdest=/tmp/b.gpx", "/wptsrc=/tmp/a.wpt"}, ""},
      // Families whose conversation is not built are refused as a missing type would be.
      {{"/gps=mlrc", "/ozi_log=x"}, "Unsupported GPS for track log download"},
      {{"/gps=dsx", "/ozi_log=x"}, ""},
      {{"/gps=dsx", "/igc_log=/tmp/"}, ""},
      {{"/gps=flymaster", "/ozi_log=x"}, ""},
      {{"/gps=flymasterold", "/username=Ann"}, ""},
      {{"/gps=magellan", "/rd_wpt=x"}, "Unsupported GPS for waypoint download"},
      {{"/gps=graviter", "/wr_wpt=x"}, "Unsupported GPS for waypoint upload"},
      {{"/gps=garmin", "/wr_wpt2=x"}, ""},
      {{"/gps=mlr", "/usb", "/rd_wpt=x"}, "USB is not supported"},
      {{"/gps=iqcompeo", "/usb", "/rd_wpt=x"}, "No USB serial port found"},
      {{"/gps=garmin", "/usb", "/rd_wpt=x"}, ""},
      {{"/gps=garmin", "/unknown", "/rd_wpt=x"}, ""},
      {{"/gps=garmin", "/igc_log=/tmp/"}, ""},
      {{"/gps=topnav", "/igc_log=/tmp/"}, "Unsupported GPS for IGC track log download"},
      {{"/dat2kml=/tmp/flight"}, ""},
      {{"/gps=garmin", "/wr_ctr=/tmp/zones.txt"}, ""},
      {{"/gps=iqcompeo", "/wr_ctr=/tmp/zones.txt"}, ""},
      {{"/gps=mlr", "/wr_ctr=/tmp/zones.txt"}, "Unsupported GPS for CTR upload"},
      {{"/gps=iqcompeo", "/usb", "/flightlist", "/notify=/tmp/list.txt"}, ""},
      {{"/gps=iqcompeo", "/flightlist"}, "Missing notify window for flightlist download"},
      {{"/gps=garmin", "/flightlist", "/notify=/tmp/list.txt"},
       "Unsupported GPS for flightlist download"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    const CommandLineResult result = ParseCommandLine(c.args, {});
    EXPECT_EQ(result.error, c.error) << line;
    EXPECT_TRUE(result.command) << line;
  }
  EXPECT_FALSE(ParseCommandLine({}, {}).command) << "no arguments: the interactive window";
}

TEST(CommandLine, TakesTheValuesTheActionsRead) {
  auto parse = [](std::vector<std::string> args) {
    CommandLineResult r = ParseCommandLine(args, {"/dev/ttyS0", "/dev/ttyUSB1"});
    EXPECT_EQ(r.error, "");
    return std::move(r.command);
  };
  auto c = parse({"/gps=Garmin", "/COM=12", "/OZI_LOG=\"/tmp/my logs/t.plt", "/rd_wpt=/tmp/w",
                  "/ozi_log=\"/tmp/a b.plt\"", "/timeout=-5", "/win=0", "/Exit", "/session=42"});
  EXPECT_EQ(c->portName, "\\\\.\\COM12");
  EXPECT_EQ(c->action, BatchAction::OziLog) << "the last action wins";
  EXPECT_EQ(c->fileName, "/tmp/a b.plt") << "a quoted value keeps its blank";
  EXPECT_EQ(c->timeout, 0);
  EXPECT_EQ(c->windowState, WindowState::Hidden);
  EXPECT_TRUE(c->exitWhenDone);
  EXPECT_EQ(NotificationTag(*c), 42u);

  EXPECT_EQ(parse({"/ozi_log=\"/tmp/open b.plt"})->fileName, "/tmp/open b.plt")
      << "a quote never closed ends with the argument";
  EXPECT_EQ(parse({"/com=3", "/ozi_log=x"})->portName, "COM3");
  EXPECT_EQ(parse({"/com=/dev/serial/by-id/usb-x", "/ozi_log=x"})->portName,
            "/dev/serial/by-id/usb-x");
  EXPECT_EQ(parse({"/timeout=100000"})->timeout, 86400);
  auto t = parse({"/track= 3, 7 ,254"});
  EXPECT_EQ(t->tracks[0], 3);
  EXPECT_EQ(t->tracks[2], 254);
  EXPECT_EQ(t->tracks[3], -1);
  EXPECT_EQ(parse({"/notify=/tmp/flights.txt"})->notifyPath, "/tmp/flights.txt");

  // "/usb" names the Garmin USB link for a Garmin, the first USB serial adapter for the
  // instruments that sit behind one.
  int type = -1, sub = -1;
  auto usb = parse({"/gps=garmin", "/usb", "/ozi_log=x"});
  ASSERT_TRUE(ActionProtocol(*usb, type, sub));
  EXPECT_EQ(type, protocol_type::kGarminUsb);
  auto serial = parse({"/gps=garmin", "/ozi_log=x"});
  ASSERT_TRUE(ActionProtocol(*serial, type, sub));
  EXPECT_EQ(type, protocol_type::kGarminSerial);
  CommandLineResult flymaster =
      ParseCommandLine({"/gps=flymaster", "/usb", "/ozi_log=x"}, {"/dev/ttyS0", "/dev/ttyUSB1"});
  EXPECT_EQ(flymaster.command->portName, "/dev/ttyUSB1");
  EXPECT_FALSE(flymaster.command->usb);
  ASSERT_TRUE(ActionProtocol(*flymaster.command, type, sub));
  EXPECT_EQ(type, protocol_type::kFlymaster);
  EXPECT_EQ(sub, 1);
}

TEST(CommandLine, ExpandsDateAndTimeOfTheFirstPoint) {
  const GpsTime first = CalendarToGpsTime(MakeCalendarTime(2021, 7, 4, 9, 5, 3));
  EXPECT_EQ(SubstituteDateTime("/t/$date-$time.plt", first), "/t/20210704-090503.plt");
  EXPECT_EQ(SubstituteDateTime("/t/$DATE$date$dat.plt", first), "/t/$DATE20210704$dat.plt");
}

}  // namespace
