// The one table of file formats: look-up by extension and by the ending of a file name, over
// the track and the waypoint files.

#include "devtool/files/FileFormats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(FileFormats, FindsFormatsByExtensionAndFileName) {
  EXPECT_STREQ(FindFileFormat("plt", kContentTrackLog)->name, "OziExplorer track");
  EXPECT_STREQ(FindFileFormat(".GPX", kContentTrackLog)->extension, "gpx");
  EXPECT_STREQ(FindFileFormat("gpx", kContentWaypoints)->name, "GPX waypoints");
  EXPECT_EQ(FindFileFormat("plt", kContentWaypoints), nullptr);
  EXPECT_EQ(FindFileFormat("igc2", kContentTrackLog), nullptr);
  struct {
    const char* path;
    FileContent content;
    const char* name;  // null: none
  } cases[] = {
      {"/logs/a.b/Flight.Kml", kContentTrackLog, "KML track"},
      {"/logs/a.b/flight", kContentTrackLog, nullptr},
      {"/logs/a.kml/flight", kContentTrackLog, nullptr},
      {"turnpoints.GEO.wpt", kContentWaypoints, "CompeGPS GEO waypoints"},
      {"turnpoints.utm.wpt", kContentWaypoints, "CompeGPS UTM waypoints"},
      {"turnpoints.wpt", kContentWaypoints, nullptr},
      {".cup", kContentWaypoints, nullptr},
      {"C:\\tasks\\alps.cup", kContentWaypoints, "SeeYou waypoints"},
      {"both.mps", kContentTrackLog, "MapSource"},
      {"both.mps", kContentWaypoints, "MapSource"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const FileFormat* format = FindFileFormatOfPath(c.path, c.content);
    if (!c.name) {
      EXPECT_EQ(format, nullptr);
      continue;
    }
    ASSERT_NE(format, nullptr);
    EXPECT_STREQ(format->name, c.name);
  }
  // Every format is listed once, with its extension in its filter.
  std::set<std::string> names;
  for (const FileFormat& format : FileFormats()) {
    EXPECT_TRUE(names.insert(format.name).second) << format.name;
    EXPECT_NE(std::string(format.filter).find(std::string("(*.") + format.extension + ")"),
              std::string::npos)
        << format.name;
  }
}
