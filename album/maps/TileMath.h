#pragma once
// Web-map tile arithmetic: square tiles of 256 x 256 pixels in the spherical-Mercator tiling (at
// zoom z the world is 2^z x 2^z tiles, x from the west, y from the north), the URLs of tiles
// from a server's pattern, the cache folder of a server, the zoom chosen for a map request and
// the order in which the tiles of a view are fetched.

#include <QString>

#include <vector>

namespace maps {

constexpr int kTileSize = 256;  // [px]
constexpr int kMaxZoom = 20;

// 256 * 2^z [px]: the width of the whole world at zoom z.
double WorldWidth(int z);

// Tile column of a longitude and row of a latitude at zoom z (not limited to the world).
int TileX(double longitude, int z);
int TileY(double latitude, int z);
// Longitude of the west edge of column x and latitude of the north edge of row y [deg].
double TileLon(int x, int z);
double TileLat(int y, int z);
// Whether x and y lie within 0 .. 2^z - 1.
bool TileInWorld(int x, int y, int z);

// The pattern with every placeholder of z, x and y replaced by the numbers: ${z}, {z}, [z] and
// <z> alike (and so for x and y).
QString TileUrl(const QString& urlPattern, int x, int y, int z);
// "jpg" when the pattern ends in "jpg" (any letter case), else "png".
QString ImageTypeOfPattern(const QString& urlPattern);
// The name of a server's cache folder, from its pattern: lower case, the scheme and every
// placeholder removed, "/." made "/", "//" removed; then letters and digits kept, "/" and "."
// made "_", anything else dropped. "https://tile.example.org/cycle/[z]/[x]/[y].png" gives
// "tile_example_org_cycle_png".
QString CacheFolderName(const QString& urlPattern);

// The zoom for a map mapWidth pixels wide over lonSpan degrees: the z in 0..maxZoom whose world
// width is closest to 360 * mapWidth / lonSpan (the smaller z on ties); -1 when the width or
// the span is not positive (nothing to draw).
int ChooseZoom(double lonSpan, int mapWidth, int maxZoom = kMaxZoom);

struct TTileKey {
  int x = 0, y = 0, z = 0;
  bool operator==(const TTileKey&) const = default;
};

// The tiles of columns x0..x1 and rows y0..y1 at zoom z, nearest to the centre tile first:
// priority |cy - y| + 2 |cx - x| (so at equal sums the horizontally nearer ones come first),
// then x, then y.
std::vector<TTileKey> TileWorkList(int x0, int y0, int x1, int y1, int z);

}  // namespace maps
