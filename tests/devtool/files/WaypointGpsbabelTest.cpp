// GPSBabel as a second reader and writer of our waypoint files, started as a real child process:
// it must find the same waypoints (names, positions, altitudes) in the OziExplorer, SeeYou,
// WinPilot, GPX and KML files we write, and we must read the files it writes in those formats.

#include "tests/devtool/files/WaypointTestSupport.h"

#include "devtool/files/GpxWaypointFile.h"
#include "devtool/files/KmlWaypointFile.h"
#include "devtool/files/OziWaypointFile.h"
#include "devtool/files/SeeYouWaypointFile.h"
#include "devtool/files/WaypointFile.h"
#include "devtool/files/WinPilotWaypointFile.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

const CalendarTime kNow = MakeCalendarTime(2024, 3, 9, 14, 5, 7);

struct Place {
  std::string name;
  double latitude = 0, longitude = 0, altitude = 0;  // [deg], [m]
};

// Splits a line of GPSBabel's "unicsv" output at commas outside double quotes, quotes removed.
std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"')
      quoted = !quoted;
    else if (c == ',' && !quoted)
      fields.emplace_back();
    else if (c != '\r')
      fields.back() += c;
  }
  return fields;
}

// The waypoints of a "unicsv" file, by its heading.
std::vector<Place> ReadUnicsv(const std::string& text) {
  std::vector<Place> places;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> heading = CsvFields(line);
  std::map<std::string, std::size_t> column;
  for (std::size_t i = 0; i < heading.size(); ++i)
    column[heading[i]] = i;
  EXPECT_TRUE(column.count("Latitude") && column.count("Longitude") && column.count("Name"))
      << line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = CsvFields(line);
    if (f.size() < heading.size()) continue;
    Place p;
    p.name = f[column["Name"]];
    p.latitude = std::stod(f[column["Latitude"]]);
    p.longitude = std::stod(f[column["Longitude"]]);
    if (column.count("Altitude") && !f[column["Altitude"]].empty())
      p.altitude = std::stod(f[column["Altitude"]]);
    places.push_back(p);
  }
  return places;
}

// The sample and its mirror in the other hemispheres.
Waypoints Sample() {
  Waypoints waypoints = SampleWaypoints();
  for (const WaypointRecord& w : SampleWaypoints()) {
    WaypointRecord m = w;
    m.identifier = "M" + w.identifier.substr(0, 5);
    m.latitude = -w.latitude;
    m.longitude = -w.longitude;
    waypoints.push_back(m);
  }
  return waypoints;
}

struct Exchange {
  const char* babel;      // GPSBabel's name of the format
  const char* extension;  // of our file
  std::function<std::string(std::span<const WaypointRecord>)> build;
  double position;     // [deg] how exactly the format holds a position
  double altitude;     // [m] how exactly it holds an altitude
  bool nameIsComment;  // our reader gives the name as the comment (WinPilot)
};

std::vector<Exchange> Exchanges() {
  return {
      {"ozi", "ozi.wpt", BuildOziWaypointText, 1e-6, 0.2, false},
      {"cup", "cup", BuildSeeYouWaypointText, 1e-5, 0, false},
      {"cambridge", "dat", BuildWinPilotWaypointText, 1e-5, 0, true},
      {"gpx", "gpx", [](auto w) { return BuildGpxWaypointText(w, kNow); }, 1e-6, 0, false},
      {"kml", "kml", BuildKmlWaypointText, 1e-6, 0, false},
  };
}

class WaypointGpsbabel : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("gpsbabel"))
      GTEST_FAIL() << "gpsbabel is not installed (scripts/bootstrap installs it)";
    ASSERT_TRUE(fFolder.isValid());
  }
  std::string Path(const std::string& name) const {
    return fFolder.filePath(QString::fromStdString(name)).toStdString();
  }
  void Convert(const char* input, const std::string& in, const char* output,
               const std::string& out) {
    std::string errors;
    ASSERT_EQ(RunProgram("gpsbabel",
                         {"-w", "-i", input, "-f", QString::fromStdString(in), "-o", output, "-F",
                          QString::fromStdString(out)},
                         &errors),
              0)
        << errors;
  }

  QTemporaryDir fFolder;
};

}  // namespace

TEST_F(WaypointGpsbabel, ReadsOurFilesWithTheSameWaypoints) {
  const Waypoints sample = Sample();
  for (const Exchange& e : Exchanges()) {
    const std::string text = e.build(sample);
    // What our own reader finds in our file is the reference: the formats round positions and
    // altitudes.
    Waypoints ours;
    WaypointFileError error;
    ASSERT_EQ(ParseWaypointFile(text, {}, ours, error), static_cast<int>(sample.size()))
        << e.babel << ": " << error.text;
    const std::string file = Path(std::string("ours.") + e.extension);
    WriteBytes(file, text);
    Convert(e.babel, file, "unicsv", Path("theirs.csv"));
    const std::vector<Place> theirs = ReadUnicsv(ReadBytes(Path("theirs.csv")));
    ASSERT_EQ(theirs.size(), sample.size()) << e.babel;
    for (std::size_t i = 0; i < sample.size(); ++i) {
      const std::string at = std::string(e.babel) + " " + sample[i].identifier;
      EXPECT_EQ(theirs[i].name, sample[i].identifier) << at;
      EXPECT_NEAR(theirs[i].latitude, SemicirclesToDegrees(ours[i].latitude), 1e-6) << at;
      EXPECT_NEAR(theirs[i].longitude, SemicirclesToDegrees(ours[i].longitude), 1e-6) << at;
      EXPECT_NEAR(theirs[i].altitude, sample[i].altitude, e.altitude + 1e-9) << at;
    }
  }
}

TEST_F(WaypointGpsbabel, EscapedTextsReachOtherReadersWhole) {
  if (!HaveProgram("xmllint")) GTEST_FAIL() << "xmllint is not installed (libxml2-utils)";
  // Texts that broke the files before they were escaped: an ampersand, angle brackets, double
  // quotes and commas.
  const std::string comment = "Tom & Jerry, \"<b>\" 5";
  const Waypoints tricky = {MakeWaypoint("TOM", 46.5, 7.5, 1200, comment.c_str()),
                            MakeWaypoint("BERN", 46.9, 7.4, 510, "Bern, Belp")};
  const struct {
    const char* babel;
    const char* extension;
    std::string text;
    bool xml;
  } files[] = {
      {"gpx", "gpx", BuildGpxWaypointText(tricky, kNow), true},
      {"kml", "kml", BuildKmlWaypointText(tricky), true},
      {"ozi", "ozi.wpt", BuildOziWaypointText(tricky), false},
  };
  for (const auto& f : files) {
    const std::string file = Path(std::string("tricky.") + f.extension);
    WriteBytes(file, f.text);
    if (f.xml) {
      std::string errors;
      EXPECT_EQ(RunProgram("xmllint", {"--noout", QString::fromStdString(file)}, &errors), 0)
          << f.babel << ": " << errors;
    }
    Convert(f.babel, file, "unicsv", Path("tricky.csv"));
    const std::string csv = ReadBytes(Path("tricky.csv"));
    const std::vector<Place> places = ReadUnicsv(csv);
    ASSERT_EQ(places.size(), 2u) << f.babel << csv;
    EXPECT_EQ(places[0].name, "TOM") << f.babel;
    EXPECT_NEAR(places[1].altitude, 510, 0.2) << f.babel;
    // XML files keep the texts; OziExplorer fields cannot hold a comma, so the comment rule
    // made them safe.
    const std::string expected = f.xml ? comment : "Tom - Jerry- --b-- 5";
    EXPECT_NE(csv.find(f.xml ? "\"Tom & Jerry, \"\"<b>\"\" 5\"" : expected.c_str()),
              std::string::npos)
        << f.babel << "\n"
        << csv;
  }
}

TEST_F(WaypointGpsbabel, WeReadTheFilesItWrites) {
  const Waypoints sample = Sample();
  WriteBytes(Path("source.gpx"), BuildGpxWaypointText(sample, kNow));
  for (const Exchange& e : Exchanges()) {
    const std::string file = Path(std::string("theirs.") + e.extension);
    Convert("gpx", Path("source.gpx"), e.babel, file);
    Waypoints read;
    WaypointFileError error;
    ASSERT_EQ(ParseWaypointFile(ReadBytes(file), {}, read, error), static_cast<int>(sample.size()))
        << e.babel << ": " << error.caption << ": " << error.text;
    for (std::size_t i = 0; i < sample.size(); ++i) {
      const std::string at = std::string(e.babel) + " " + sample[i].identifier;
      EXPECT_EQ(e.nameIsComment ? read[i].comment : read[i].identifier, sample[i].identifier) << at;
      EXPECT_NEAR(SemicirclesToDegrees(read[i].latitude), SemicirclesToDegrees(sample[i].latitude),
                  e.position)
          << at;
      EXPECT_NEAR(SemicirclesToDegrees(read[i].longitude),
                  SemicirclesToDegrees(sample[i].longitude), e.position)
          << at;
      // OziExplorer waypoints below sea level read as 0 m.
      const int expected =
          e.babel == std::string("ozi") ? std::max(sample[i].altitude, 0) : sample[i].altitude;
      EXPECT_EQ(read[i].altitude, expected) << at;
    }
  }
}
