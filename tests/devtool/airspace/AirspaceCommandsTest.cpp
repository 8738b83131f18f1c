// The CTR steps, the instrument name rule and the exports.

#include "devtool/airspace/AirspaceCommands.h"
#include "devtool/airspace/AirspaceExport.h"
#include "devtool/airspace/AirspaceNames.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/core/TransferContext.h"
#include "devtool/files/XmlScan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Builds a three-point triangle near 47 N 8 E, selected unless stated. The exports' bounds and
// outlines below follow from these corners.
Airspace Named(std::string name, bool selected = true) {
  Airspace a;
  a.name = std::move(name);
  a.selected = selected;
  AirspaceSegment p1, p2, p3;
  p1.latitude = 47;
  p1.longitude = 8;
  p2.latitude = 47.1;
  p2.longitude = 8;
  p3.latitude = 47.1;
  p3.longitude = 8.1;
  a.segments = {p1, p2, p3};
  return a;
}

class AirspaceCommands : public ::testing::Test {
 protected:
  void SetUp() override { ResetSettings(); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (std::filesystem::path(fDir) / name).string();
    // Written in binary mode so that the text reaches the file byte for byte.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  ScopedDriverUi fUi;
  std::string fDir = ::testing::TempDir();
};

}  // namespace

// Names are compared on their first 17 characters. "ABCDEFGHIJKLMNOPQ" is 17 letters, so the -1
// and -2 names clash only after that limit. "ABCDEFGHIJKLMNO-1" is 17 characters and still
// differs. An unselected twin causes no clash.
TEST_F(AirspaceCommands, NamesThatAgreeInTheirFirstSeventeenCharactersCannotBeUploaded) {
  const struct {
    const char* a;
    const char* b;
    bool bSelected;
    NameClash clash;
  } cases[] = {
      {"Zurich CTR", "Zurich TMA", true, NameClash::None},
      {"Zurich CTR", "Zurich CTR", true, NameClash::Equal},
      {"Zurich CTR", "Zurich CTR", false, NameClash::None},
      {"ABCDEFGHIJKLMNOPQ-1", "ABCDEFGHIJKLMNOPQ-2", true, NameClash::EqualAfterLimit},
      {"ABCDEFGHIJKLMNO-1", "ABCDEFGHIJKLMNO-2", true, NameClash::None},
  };
  for (const auto& c : cases) {
    Airspaces list = {Named(c.a), Named("other"), Named(c.b, c.bSelected)};
    EXPECT_EQ(FindNameClash(list), c.clash) << c.a << " / " << c.b;
  }
  Airspaces list = {Named("ABCDEFGHIJKLMNOPQ-1"), Named("ABCDEFGHIJKLMNOPQ-2"),
                    Named("ABCDEFGHIJKLMNOPQ-3"), Named("ABCDEFGHIJKLMN(2)")};
  // Each check shows an OK box and then asks a question. Answering No leaves the clash, while Yes
  // renames the clashing names.
  fUi->Answer(platform::mbOK);
  fUi->Answer(platform::mbNo);
  EXPECT_EQ(CheckInstrumentNames(list), NameClash::EqualAfterLimit);
  fUi->Answer(platform::mbOK);
  fUi->Answer(platform::mbYes);
  EXPECT_EQ(CheckInstrumentNames(list), NameClash::None);
  EXPECT_EQ(list[0].name, "ABCDEFGHIJKLMNOPQ-1");
  // The renamed names are 14 letters plus a number in brackets, 17 characters in all. The
  // numbering skips (2), which list[3] already uses, so the two renamed names get (3) and (4).
  EXPECT_EQ(list[1].name, "ABCDEFGHIJKLMN(3)");
  EXPECT_EQ(list[2].name, "ABCDEFGHIJKLMN(4)");
  const auto boxes = fUi->Boxes();
  // Two boxes for each of the two checks.
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text,
            "One or more of the selected CTRs have equal\r\nnames after limiting the length to "
            "fit the GPS");
  EXPECT_EQ(boxes[1].caption, "Equal CTR name(s)");
}

TEST_F(AirspaceCommands, ReadKeepsOrReplacesTheListAndFailuresKeepIt) {
  const std::string path = Write("a.txt", "AC C\nAN One\nDP 47 N 8 E\n\nAC D\nAN Two\nDP 46 N 7 E\n");
  Airspaces list;
  TransferRecorder status;
  // The list starts empty. Both airspaces are read, the status text counts them, and the new
  // entries are selected.
  ASSERT_EQ(ReadAirspaceFile(path, list, &status, {}, true), 2);
  EXPECT_EQ(status.Texts(TransferRecorder::Kind::Status).back(), "2 CTRs read");
  EXPECT_TRUE(list[1].selected);
  fUi->Answer(platform::mbYes);
  // Yes adds the file's two airspaces to the list, unselected; the No that follows replaces the
  // list with them.
  ASSERT_EQ(ReadAirspaceFile(path, list, nullptr), 2);
  EXPECT_EQ(list.size(), 4u);
  EXPECT_FALSE(list[3].selected);
  fUi->Answer(platform::mbNo);
  ASSERT_EQ(ReadAirspaceFile(path, list, nullptr), 2);
  EXPECT_EQ(list.size(), 2u);
  fUi->Clear();
  EXPECT_EQ(ReadAirspaceFile(Write("b.txt", ""), list, nullptr), -1);
  EXPECT_EQ(ReadAirspaceFile(Write("c.txt", "AC C\nAN X\nDP 91 N 1 E\n"), list, nullptr), -1);
  EXPECT_EQ(ReadAirspaceFile(fDir + "/missing.txt", list, nullptr), -1);
  // An empty file, a latitude of 91 and a missing file each fail with their own text and leave the
  // list as it was.
  EXPECT_EQ(list.size(), 2u);
  const auto texts = fUi->Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "File is empty");
  EXPECT_EQ(texts[1], "Bad position format on line 3");
  EXPECT_EQ(texts[2].rfind("Error opening CTR file: ", 0), 0u);
}

TEST_F(AirspaceCommands, EditNewDeleteAndAccuracy) {
  Airspaces list = {Named("One"), Named("Two", false)};
  const std::string text = AirspaceEditText(list[0]);
  EXPECT_NE(text.find("AN One\r\n"), std::string::npos);
  // Rejected in turn: empty text, blank distance, a distance with a letter, and a position line
  // with no longitude. Each gives one text.
  EXPECT_EQ(ApplyAirspaceEdit(list, 0, "", "200"), -1);
  EXPECT_EQ(ApplyAirspaceEdit(list, 0, text, " "), -1);
  EXPECT_EQ(ApplyAirspaceEdit(list, 0, text, "12a"), -1);
  EXPECT_EQ(ApplyAirspaceEdit(list, 0, "AC C\nAN X\nDP 1 N\n", "100"), -1);
  EXPECT_EQ(fUi->Texts(), (std::vector<std::string>{"Missing text", "Missing warning distance input",
                                                    "Bad warning distance format",
                                                    "Bad position format on line 3"}));
  std::string edited = text;
  edited.replace(edited.find("AN One"), 6, "AN Uno");
  ASSERT_EQ(ApplyAirspaceEdit(list, 0, edited, "350"), 1);
  EXPECT_EQ(list[0].name, "Uno");
  EXPECT_EQ(list[0].warningDistance, 350);
  EXPECT_TRUE(list[0].selected);
  // Index -1 appends a new airspace instead of editing one.
  ASSERT_EQ(ApplyAirspaceEdit(list, -1, "AN New\nDP 1 N 1 E\n", "0"), 1);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].name, "New");
  // Row 7 does not exist, so rows 0 and 2 are selected and deleted, leaving "Two".
  SelectAirspaceRows(list, std::vector<int>{0, 2, 7});
  EXPECT_TRUE(RequireSelectedAirspaces(list, "Delete CTR"));
  EXPECT_EQ(DeleteSelectedAirspaces(list), 2);
  EXPECT_EQ(list[0].name, "Two");
  fUi->Clear();
  EXPECT_FALSE(RequireSelectedAirspaces(list, "Edit CTR", true));
  EXPECT_FALSE(RequireSelectedAirspaces({}, "Edit CTR"));
  EXPECT_EQ(fUi->Texts(), (std::vector<std::string>{"No CTR selected", "No CTR in list"}));
  EXPECT_EQ(AirspaceAccuracy(), 10);
  EXPECT_EQ(SetAirspaceAccuracy("0"), -1);
  EXPECT_EQ(SetAirspaceAccuracy("x"), -1);
  EXPECT_EQ(SetAirspaceAccuracy(""), -1);
  // Surrounding spaces are accepted, while zero, letters and empty text fail and keep the previous
  // accuracy.
  EXPECT_EQ(SetAirspaceAccuracy(" 25 "), 25);
  EXPECT_EQ(AirspaceAccuracy(), 25);
  Waypoints waypoints(1);
  TrackPoints outline;
  list[0].selected = true;
  // The one waypoint already in the list is kept, so four points from the triangle give five
  // waypoints, and the outline gets the same four.
  EXPECT_EQ(AirspacesAsWaypoints(list, 50, waypoints, outline), 4);
  EXPECT_EQ(waypoints.size(), 5u);
  EXPECT_EQ(outline.size(), 4u);
  // Named sets no warning distance, yet the row shows 200. The last column is 3, the triangle's
  // three segments.
  EXPECT_EQ(AirspaceRow(list[0]), (std::vector<std::string>{"Two", "", "", "200", "3"}));
}

TEST_F(AirspaceCommands, ExportsEscapeNamesAndEncodeTheBoundary) {
  // The published example of the polyline encoding.
  EXPECT_EQ(EncodePolyline({{38.5, -120.2}, {40.7, -120.95}, {43.252, -126.453}}),
            "_p~iF~ps|U_ulLnnqC_mqNvxq`@");
  // The name covers &, <, >, both quotes and a backslash. The second airspace is unselected and
  // must appear in neither export.
  Airspaces list = {Named("A&B <'x'> \"y\" \\"), Named("Hidden", false)};
  list[0].classText = "CTR";
  list[0].classCode = 9;
  list[0].floor = 300;
  list[0].ceilingText = "FL95";
  const std::string gpx = AirspacesGpxText(list, 10, CalendarTime{2024, 5, 6, 1, 7, 8, 9, 0}, 123);
  EXPECT_NE(gpx.find("<name>A&amp;B &lt;'x'&gt; &quot;y&quot; \\</name>"), std::string::npos);
  EXPECT_EQ(gpx.find("Hidden"), std::string::npos);
  EXPECT_NE(gpx.find("<gpxx:DisplayColor>Transparent</gpxx:DisplayColor>"), std::string::npos);
  // The bounds are the triangle's corners, and the floor of 300 is written as the elevation.
  EXPECT_NE(gpx.find("<bounds minlat=\"47.000000\" minlon=\"8.000000\" maxlat=\"47.100000\" "
                     "maxlon=\"8.100000\"/>"),
            std::string::npos);
  EXPECT_NE(gpx.find("<ele>300.0</ele>"), std::string::npos);
  const std::string map = AirspacesWebMapText(list, 10);
  EXPECT_EQ(map.substr(0, 80),
            "// Airspace A:   Fillcolor #00FF00, strokeColor #FF0000, fillOpacity: 0.10\r\n// A");
  EXPECT_NE(map.find("// Airspace ?:   Fillcolor #00FF0C, strokeColor #FF000C, fillOpacity: "
                     "0.22\r\n\r\n"),
            std::string::npos);
  // The map text also escapes the single quote as &#39; and doubles the backslash, since the name
  // sits inside a quoted script string.
  EXPECT_NE(map.find("attachPolygonInfoBox(polygon, 'A&amp;B &lt;&#39;x&#39;&gt; &quot;y&quot; "
                     "\\\\<br />Class CTR<br />Upper:&nbsp; FL95<br />Lower:&nbsp; ');\r\n"),
            std::string::npos);
  EXPECT_NE(map.find("fillColor: '#00FF09', fillOpacity: 0.19});"), std::string::npos);
  EXPECT_NE(map.find("polygon.altLow  = 300;\r\npolygon.altHigh = 0;\r\n"), std::string::npos);
  EXPECT_EQ(map.find("Hidden"), std::string::npos);
}
