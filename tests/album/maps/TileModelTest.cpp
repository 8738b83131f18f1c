// Tile arithmetic, URL patterns, cache folders, tile servers as data.

#include "album/maps/TileDownloader.h"
#include "album/maps/TileMath.h"
#include "album/maps/TileServer.h"
#include "album/maps/TileStore.h"
#include "platform/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace maps;

// TileUrl accepts four placeholder styles, ${z}, {z}, [z] and <z>, and the letter may be upper
// case, as {Z} shows. The styles can be mixed in one pattern, and each of these patterns yields
// the same URL for x=65, y=43, z=7.
TEST(TileMath, EveryPlaceholderFormGivesTheSameUrl) {
  const QString expected = QStringLiteral("https://t.example.org/7/65/43.png");
  for (const char* pattern :
       {"https://t.example.org/${z}/${x}/${y}.png", "https://t.example.org/{z}/{x}/{y}.png",
        "https://t.example.org/[z]/[x]/[y].png", "https://t.example.org/<z>/<x>/<y>.png",
        "https://t.example.org/{Z}/[x]/<y>.png"})
    EXPECT_EQ(TileUrl(QString::fromLatin1(pattern), 65, 43, 7), expected) << pattern;
  // Every occurrence of a placeholder is replaced, so {x} is filled twice here. Query-string text
  // such as "lyrs=y&" passes through unchanged.
  EXPECT_EQ(TileUrl(QStringLiteral("/vt/lyrs=y&x=${x}&y=${y}&z=${z}&x2={x}"), 1, 2, 3),
            QStringLiteral("/vt/lyrs=y&x=1&y=2&z=3&x2=1"));
}

// Points a hair either side of 0/0 land in different tiles at zoom 1, at (1,0) and (0,1). So y
// counts southward from the top row, and x counts eastward from -180.
TEST(TileMath, TileOfAPositionAndItsEdges) {
  struct Case {
    double lon, lat;
    int z, x, y;
  } cases[] = {
      {0.0001, 0.0001, 1, 1, 0},  {-180, 85, 0, 0, 0},     {179.9999, -85, 2, 3, 3},
      {8.5, 47.3, 10, 536, 358},  {-0.0001, -0.0001, 1, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TileX(c.lon, c.z), c.x) << c.lon;
    EXPECT_EQ(TileY(c.lat, c.z), c.y) << c.lat;
    // The tile's edges enclose the position.
    EXPECT_LE(TileLon(c.x, c.z), c.lon);
    // The east edge of column x is the west edge of column x+1. Latitude edges fall as y grows, so
    // TileLat(y) >= lat > TileLat(y+1).
    EXPECT_GT(TileLon(c.x + 1, c.z), c.lon);
    EXPECT_GE(TileLat(c.y, c.z), c.lat);
    EXPECT_LT(TileLat(c.y + 1, c.z), c.lat);
  }
  // At zoom 2 the world has 4 x 4 tiles, so valid indices are 0..3. Column 4 and row -1 lie
  // outside.
  EXPECT_TRUE(TileInWorld(3, 3, 2));
  EXPECT_FALSE(TileInWorld(4, 0, 2));
  EXPECT_FALSE(TileInWorld(0, -1, 2));
  // World width is 256 * 2^z pixels: 256 * 4 = 1024 at zoom 2.
  EXPECT_DOUBLE_EQ(WorldWidth(2), 1024);
}

// The first argument is the longitude span between the corners, and the second is the pixel width.
// The wanted world width is pixels * 360 / |span|, and the zoom whose WorldWidth lies nearest to
// it wins.
TEST(TileMath, ZoomClosestToTheRequestedScale) {
  EXPECT_EQ(ChooseZoom(360, 1000), 2);        // world 1024 px
  EXPECT_EQ(ChooseZoom(-360, 1000), 2);       // corners in either order
  // 360 degrees in 768 px asks for a 768 px world, which is 256 px from both 512 and 1024. The tie
  // goes to the lower zoom.
  EXPECT_EQ(ChooseZoom(360, 768), 1);         // 512 and 1024 equally near: the smaller
  // 0.001 degrees in 100000 px asks for a world of 3.6e10 px, beyond every zoom's width. Zoom 20
  // is returned.
  EXPECT_EQ(ChooseZoom(0.001, 100000), 20);   // beyond the table: the last
  // The optional third argument caps the result at the server's maximum zoom.
  EXPECT_EQ(ChooseZoom(0.01, 1000, 17), 17);  // the server's highest zoom
  // A zero-width request gives nothing to draw instead of a division by zero.
  EXPECT_EQ(ChooseZoom(0, 1000), -1);
  // A zero pixel width also yields -1.
  EXPECT_EQ(ChooseZoom(10, 0), -1);
}

TEST(TileMath, WorkListNearestToTheCentreHorizontalFirst) {
  // The corners are inclusive, so columns 10..12 by rows 20..22 give 9 tiles around the centre
  // tile (11,21).
  const std::vector<TTileKey> tiles = TileWorkList(10, 20, 12, 22, 5);
  ASSERT_EQ(tiles.size(), 9u);
  // Centre, then the vertical neighbours (priority 1), then the horizontal ones (2), then the
  // rows above and below them (3).
  const std::vector<TTileKey> expected = {{11, 21, 5}, {11, 20, 5}, {11, 22, 5},
                                          {10, 21, 5}, {12, 21, 5}, {10, 20, 5},
                                          {10, 22, 5}, {12, 20, 5}, {12, 22, 5}};
  EXPECT_EQ(tiles, expected);
  // A range whose first column lies past its last, 3 to 2, yields an empty list. The range is
  // neither swapped nor wrapped.
  EXPECT_TRUE(TileWorkList(3, 0, 2, 0, 1).empty());
}

TEST(TileMath, CacheFolderAndImageTypeFromThePattern) {
  struct Case {
    const char *pattern, *folder, *type;
  } cases[] = {
      {"http://tile.example.org/cycle/[z]/[x]/[y].png", "tile_example_org_cycle_png", "png"},
      {"https://tile.example.org/cycle/{z}/{x}/{y}.png", "tile_example_org_cycle_png", "png"},
      {"http://a.example.com/tiles/1.0.0/map/${z}/${x}/${y}.JPG", "a_example_com_tiles_1_0_0_map_jpg",
       "jpg"},
      {"http://127.0.0.1:8080/png/<z>/<x>/<y>.png", "127_0_0_18080_png_png", "png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CacheFolderName(QString::fromLatin1(c.pattern)), QLatin1String(c.folder));
    EXPECT_EQ(ImageTypeOfPattern(QString::fromLatin1(c.pattern)), QLatin1String(c.type));
  }
}

TEST(TileServers, XmlRoundTripKeepsEveryFieldAndQueryStrings) {
  TTileServerList list;
  TTileServer& s = list.AddNew();
  s.Name = QStringLiteral("Hybrid <test> \"quoted\"");
  s.UrlPattern = QStringLiteral("https://mt.example.org/vt/lyrs=y&hl=en&x=${x}&y=${y}&z=${z}");
  s.UserAgent = QStringLiteral("agent/1");
  s.Referer = QStringLiteral("https://example.org/");
  s.Attribution = QStringLiteral("\u00A9 Example");
  s.Active = false;
  s.DownloadInterval = 1200;
  s.MaxZoom = 16;
  s.WaypointsColor = 0xEAF7FF;
  list.AddNew().Name = QStringLiteral("second");

  TTileServerList back;
  // ToXML output is fed straight back, so writer and reader must agree on every element and
  // attribute name.
  back.LoadFromXML(list.ToXML());
  ASSERT_EQ(back.Count(), 2);
  const TTileServer& b = back[0];
  EXPECT_EQ(b.Name, s.Name);
  EXPECT_EQ(b.UrlPattern, s.UrlPattern);
  EXPECT_EQ(b.UserAgent, s.UserAgent);
  EXPECT_EQ(b.Referer, s.Referer);
  EXPECT_EQ(b.Attribution, s.Attribution);
  EXPECT_FALSE(b.Active);
  EXPECT_EQ(b.DownloadInterval, 1200);
  EXPECT_EQ(b.MaxZoom, 16);
  EXPECT_EQ(b.WaypointsColor, 0xEAF7FFu);
  EXPECT_EQ(back[1].Name, QStringLiteral("second"));
}

TEST(TileServers, ReadingTakesEveryServerAndFillsDefaults) {
  TTileServerList list;
  // mapServer elements are found inside a nested group as well as at the top level. Attributes
  // absent from the XML take defaults.
  list.LoadFromXML(QStringLiteral(
      "<root><group><mapServer><name>A</name><urlPattern>http://a/{z}/{x}/{y}.png</urlPattern>"
      "</mapServer></group><mapServer active=\"false\" downloadInterval=\"750\" "
      "waypointsColor=\"clNavy\"><name>B</name></mapServer></root>"));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0].Name, QStringLiteral("A"));
  EXPECT_TRUE(list[0].Active);
  EXPECT_EQ(list[0].DownloadInterval, 500);
  EXPECT_EQ(list[0].WaypointsColor, 0x808080u);  // clGray when missing
  EXPECT_FALSE(list[1].Active);
  EXPECT_EQ(list[1].DownloadInterval, 750);
  // clNavy reads as 0x800000, with the blue value in the top byte of this colour layout.
  EXPECT_EQ(list[1].WaypointsColor, 0x800000u);

  TTileServerList broken;
  broken.AddNew();
  // Malformed XML clears the list and adds nothing, so the earlier entry is lost.
  broken.LoadFromXML(QStringLiteral("<mapServers><mapServer>"));
  EXPECT_EQ(broken.Count(), 0);
  TTileServerList untouched;
  untouched.AddNew();
  // An empty string leaves the list as it was.
  untouched.LoadFromXML(QString());
  EXPECT_EQ(untouched.Count(), 1);
}

TEST(TileServers, ColourNamesAndHexValues) {
  struct Case {
    const char* text;
    TColor color;
  } cases[] = {{"clGray", 0x808080}, {"clnavy", 0x800000}, {"$EAF7FF", 0xEAF7FF},
               {"$00FF0000", 0xFF0000}, {"0x0000ff", 0x0000FF}, {"nonsense", 0x123456},
               {"$", 0x123456},        {"", 0x123456}};
  for (const Case& c : cases)
    EXPECT_EQ(ColorFromName(QString::fromLatin1(c.text), 0x123456), c.color) << c.text;
  // A colour with a known name is written by name, and any other as "$" plus six hex digits.
  EXPECT_EQ(ColorToName(0x808080), QStringLiteral("clGray"));
  EXPECT_EQ(ColorToName(0xEAF7FF), QStringLiteral("$EAF7FF"));
}

TEST(TileServers, EmptyStoreGivesThePublicDefaultsAndTheSelectionIsKept) {
  TTileServerList servers;
  LoadTileServers(servers);
  ASSERT_GE(servers.Count(), 2);
  for (int i = 0; i < servers.Count(); ++i) {
    EXPECT_TRUE(servers[i].UrlPattern.startsWith(QLatin1String("https://"))) << i;
    EXPECT_FALSE(servers[i].Attribution.isEmpty()) << i;
    EXPECT_TRUE(servers[i].EffectiveUserAgent().startsWith(QLatin1String("odyssa/"))) << i;
  }
  servers[0].Name = QStringLiteral("Renamed");
  // Saving and loading again must return the edited name rather than the defaults.
  SaveTileServers(servers);
  TTileServerList again;
  LoadTileServers(again);
  EXPECT_EQ(again[0].Name, QStringLiteral("Renamed"));
  const int before = LoadCurrentTileServer();
  SaveCurrentTileServer(1);
  EXPECT_EQ(LoadCurrentTileServer(), 1);
  // Restores the stored selection so later tests see it as it was.
  SaveCurrentTileServer(before);
}

TEST(TileDownloads, CacheHeadersLongerThanThirtyDaysExtendTheTile) {
  const qint64 now = 1'700'000'000;
  const qint64 day = 24 * 3600;
  // Only lifetime past 30 days counts, and a shorter one yields 0 rather than a negative value.
  // For example, max-age=5184000 is 60 days, which gives 30 days extra.
  EXPECT_EQ(CacheLifetimeBeyond30Days("max-age=604800", "", now), 0);  // 7 days
  EXPECT_EQ(CacheLifetimeBeyond30Days("public, max-age=5184000", "", now), 30 * day);
  EXPECT_EQ(CacheLifetimeBeyond30Days("", "", now), 0);
  EXPECT_EQ(CacheLifetimeBeyond30Days("no-cache", "Tue, 14 Nov 2023 22:13:20 GMT", now), 0);
  const QByteArray in90 =
      QDateTime::fromSecsSinceEpoch(now + 90 * day, Qt::UTC).toString(Qt::RFC2822Date).toLatin1();
  // An Expires date 90 days after now gives 60 days extra. The 2 s tolerance covers the
  // seconds-only precision of the RFC 2822 date.
  EXPECT_NEAR(double(CacheLifetimeBeyond30Days("", in90, now)), 60.0 * day, 2);
}

TEST(TileStore, DecodesEitherTypeKeepsItsBoundAndRemembersFailures) {
  QTemporaryDir dir;
  // The third argument bounds how many decoded tiles stay in memory.
  TTileStore store(dir.path(), QStringLiteral("https://t.example.org/{z}/{x}/{y}.png"), 2);
  EXPECT_EQ(store.CacheDir(), dir.path() + QStringLiteral("/t_example_org_png"));
  // File paths run z/x/y, while the arguments run x, y, z.
  EXPECT_EQ(store.GetTileFile(3, 4, 5), store.CacheDir() + QStringLiteral("/5/3/4.png"));
  QImage tile(256, 256, QImage::Format_RGB32);
  tile.fill(QColor(10, 200, 30));
  for (int x = 0; x < 4; ++x) {
    QDir().mkpath(store.GetTileDir(x, 0, 2));
    // Tile 1 is JPEG content under the ".png" name, as a server may send it.
    ASSERT_TRUE(tile.save(store.GetTileFile(x, 0, 2), x == 1 ? "JPG" : "PNG"));
  }
  EXPECT_FALSE(store.GetTile(0, 0, 2).isNull());
  EXPECT_FALSE(store.GetTile(1, 0, 2).isNull());
  // A successful JPEG decode switches ImgType, so the next tile is tried as JPEG first.
  EXPECT_EQ(store.ImgType(), QStringLiteral("jpg"));  // the type that worked is tried first
  EXPECT_FALSE(store.GetTile(2, 0, 2).isNull());
  EXPECT_FALSE(store.GetTile(3, 0, 2).isNull());
  // Four tiles were decoded, but the bound of 2 keeps at most two in memory.
  EXPECT_LE(store.MemoryCount(), 2);
  // Outside the world, missing or undecodable: nothing, and nothing remembered.
  EXPECT_TRUE(store.GetTile(4, 0, 2).isNull());
  EXPECT_TRUE(store.GetTile(0, 1, 2).isNull());
  QFile junk(store.GetTileFile(0, 2, 2));
  QDir().mkpath(store.GetTileDir(0, 2, 2));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("<html>not a tile</html>");
  junk.close();
  // A file that decodes as neither type yields a null image without being marked as an error.
  EXPECT_TRUE(store.GetTile(0, 2, 2).isNull());
  // A failed tile stays failed even when its file is there.
  store.SetError(2, 0, 2);
  EXPECT_TRUE(store.IsError(2, 0, 2));
  EXPECT_TRUE(store.GetTile(2, 0, 2).isNull());
  // The error image is 30 x 30 px, red, with a white letter drawn on it.
  const QImage& e = TileErrorImage();
  EXPECT_EQ(e.size(), QSize(30, 30));
  EXPECT_EQ(e.pixelColor(20, 25), QColor(255, 0, 0));
  EXPECT_EQ(e.pixelColor(4, 4), QColor(255, 255, 255));  // the letter
}
