// The FTP dialog's "&Get file" types: the filter list, the filter it starts at, and what a
// chosen name becomes (extension added, length refused, folder and type stored).

#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/services/FtpFileChoice.h"

#include <gtest/gtest.h>

namespace {

TEST(FtpFileChoice, FiltersFollowTheTypeOrderWithTheFormatTableNames) {
  const std::vector<FtpFileFilter> filters = FtpFileFilters();
  ASSERT_EQ(filters.size(), 18u);
  const char* extensions[] = {".kml", ".plt", ".dat", ".tnc", ".mps",
                              ".log", ".igc", ".gpx", ".csv"};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(filters[i].extension, extensions[i]) << i;
    EXPECT_TRUE(filters[i].text.ends_with(std::string(" files (*") + extensions[i] + ")"))
        << filters[i].text;
    EXPECT_EQ(filters[i + 9].extension, "") << i;
    // The "*" entry of a type carries the same name.
    const std::string name = filters[i].text.substr(0, filters[i].text.find(" files ("));
    EXPECT_EQ(filters[i + 9].text, name + " files (*)");
  }
  EXPECT_EQ(filters[0].text, "KML track files (*.kml)");
  EXPECT_EQ(filters[2].text, "Flight-log service track files (*.dat)");  // not the waypoint .dat
  EXPECT_EQ(filters[4].text, "MapSource files (*.mps)");
  EXPECT_EQ(filters[6].text, "IGC files (*.igc)");
  EXPECT_EQ(filters[17].text, "CSV track files (*)");

  const std::pair<unsigned, int> starts[] = {{0, 1},  {1, 1},  {7, 7},          {9, 9},
                                             {10, 1}, {18, 1}, {0xFFFFFFFFu, 1}};
  for (const auto& [stored, start] : starts)
    EXPECT_EQ(FtpStartFilter(stored), start) << stored;
}

TEST(FtpFileChoice, ChosenNameGetsTheTypeExtensionAndStoresFolderAndType) {
  const std::string a251(251, 'a');
  std::string e250;
  for (int i = 0; i < 250; ++i)
    e250 += "\xC3\xA9";  // é: 500 bytes, 250 characters
  struct Case {
    int filter;
    std::string path, expected;  // expected empty: refused
    std::uint32_t type;
    std::string folder;
  };
  const Case cases[] = {
      {7, "/data/flight", "/data/flight.igc", 7, "/data"},
      {7, "/data/flight.txt", "/data/flight.txt", 7, "/data"},       // has an extension
      {16, "/data/flight", "/data/flight", 7, "/data"},              // IGC "*": nothing added
      {1, "/my.data/flight", "/my.data/flight.kml", 1, "/my.data"},  // a dot in the folder
      {18, "/data/x.csv", "/data/x.csv", 9, "/data"},
      {9, "/flight", "/flight.csv", 9, "/"},
      {9, "/" + a251, "/" + a251 + ".csv", 9, "/"},             // 256 characters
      {9, "/" + a251 + "b", "", 0, ""},                         // 257: too long
      {9, "/" + e250, "/" + e250 + ".csv", 9, "/"},             // 255 characters in 505 bytes
      {9, "/" + a251 + "b.igc", "/" + a251 + "b.igc", 9, "/"},  // nothing added, not checked
  };
  for (const Case& c : cases) {
    ResetSettings();
    SetSettingNumber(Setting::FtpLocalFileExt, 0);
    SetSettingText(Setting::FtpLocalFolder, "");
    ScopedDriverUi ui;
    std::string path = c.path;
    const int rc = TakeFtpLocalFile(c.filter, path);
    if (c.expected.empty()) {
      EXPECT_EQ(rc, -1) << c.path;
      ASSERT_EQ(ui->Boxes().size(), 1u);
      EXPECT_EQ(ui->Boxes()[0].caption, "Error opening file");
      EXPECT_EQ(ui->Boxes()[0].text, "Too long file name");
    } else {
      EXPECT_EQ(rc, 0) << c.path;
      EXPECT_EQ(path, c.expected);
      EXPECT_TRUE(ui->Boxes().empty());
    }
    EXPECT_EQ(SettingNumber(Setting::FtpLocalFileExt), c.type) << c.path;
    EXPECT_EQ(SettingText(Setting::FtpLocalFolder), c.folder) << c.path;
  }
  ResetSettings();
}

}  // namespace
