/*
 * Checks the import format table through its two public views: the file dialog's filter string, in
 * which the NMEA entry is told apart from the catch-all, and the lookup from a file extension plus
 * an NMEA flag to a reader kind and, where a reader converts externally, a format name.
 */
#include "album/project/ImportFormats.h"

#include <gtest/gtest.h>

TEST(ImportFormats, TheDialogFilterListsEveryFormat) {
  EXPECT_EQ(ImportFilter(),
            "Tracks (*.gpx *.igc *.trk *.xml *.plt);;GPS Exchange Format (*.gpx);;FAI/IGC Flight "
            "Recorder Data Format (*.igc);;CompeGPS (*.trk);;Garmin Logbook XML (*.xml);;"
            "OziExplorer (*.plt);;Cetus For Palm (*.pdb);;MapSource (*.mps);;NMEA Logs (*);;All "
            "Files (*)");
  EXPECT_TRUE(IsNmeaFilter("NMEA Logs (*)"));
  EXPECT_FALSE(IsNmeaFilter("All Files (*)"));
}

TEST(ImportFormats, FindsTheReaderOfAnExtension) {
  struct Case {
    const char* extension;
    bool nmea;
    TImportReader reader;
    const char* gpsbabel;  // null: no format
  };
  const Case cases[] = {
      {"gpx", false, irOwnGpx, nullptr},  {"GPX", false, irOwnGpx, nullptr},
      {"igc", false, irIgc, "igc"},       {"pdb", false, irIgcViaGpsBabel, "cetus"},
      {"Trk", false, irGpsBabel, "compegps"}, {"mps", false, irGpsBabel, "mapsource"},
      {"log", true, irGpsBabel, "nmea"},  {"gpx", true, irOwnGpx, nullptr},
  };
  for (const Case& c : cases) {
    // Extensions match without regard to case, and the NMEA flag does not take over an extension
    // that has its own reader: gpx stays with the own reader either way.
    const TImportFormat* format = FindImportFormat(QString::fromLatin1(c.extension), c.nmea);
    ASSERT_NE(format, nullptr) << c.extension;
    EXPECT_EQ(format->reader, c.reader) << c.extension;
    if (c.gpsbabel) {
      EXPECT_STREQ(format->gpsbabelFormat, c.gpsbabel) << c.extension;
    }
  }
  // Without the NMEA flag, log has no format, and an empty extension matches none.
  EXPECT_EQ(FindImportFormat(u"log", false), nullptr);
  EXPECT_EQ(FindImportFormat(u"", false), nullptr);
}
