/*
 * Pure functions for tile coordinates at a zoom, tile URLs and cache-folder names from a server's
 * URL pattern, the zoom chosen for a map width, and the fetch order of a tile range. They share no
 * state; TileLon and TileLat invert TileX and TileY at tile edges, so TileLon(TileX(lon, z), z)
 * gives the west edge of lon's column.
 */
#include "album/maps/TileMath.h"

#include "album/track/MapProjection.h"


#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace maps {

double WorldWidth(int z) { return std::ldexp(double(kTileSize), z); }

int TileX(double longitude, int z) {
  // Example: z = 1, longitude 0 gives column 1; longitude 180 gives 2^z, one past the world, which
  // TileInWorld rejects.
  return int(std::floor(std::ldexp(1.0, z) * (longitude + 180) / 360));
}

int TileY(double latitude, int z) {
  // LatToY is the normalised y of the same formula (ln(tan phi + 1 / cos phi)).
  return int(std::floor(std::ldexp(1.0, z) * LatToY(latitude)));
}

double TileLon(int x, int z) { return x / std::ldexp(1.0, z) * 360 - 180; }

double TileLat(int y, int z) { return YToLat(y / std::ldexp(1.0, z)); }

bool TileInWorld(int x, int y, int z) {
  // The 64-bit shift keeps 2^z from overflowing an int for large z.
  const qint64 n = qint64(1) << z;
  return x >= 0 && y >= 0 && x < n && y < n;
}

QString TileUrl(const QString& urlPattern, int x, int y, int z) {
  QString url = urlPattern;
  const struct {
    char name;
    int value;
  } values[] = {{'z', z}, {'x', x}, {'y', y}};
  for (const auto& v : values) {
    const QString number = QString::number(v.value);
    // Each form is replaced in any letter case; example: "{z}/{x}/{y}" with x = 3, y = 5, z = 4
    // gives "4/3/5".
    for (const char* form : {"${%1}", "{%1}", "[%1]", "<%1>"})
      url.replace(QString::fromLatin1(form).arg(QLatin1Char(v.name)), number,
                  Qt::CaseInsensitive);
  }
  return url;
}

QString ImageTypeOfPattern(const QString& urlPattern) {
  return urlPattern.right(3).toLower() == QLatin1String("jpg") ? QStringLiteral("jpg")
                                                               : QStringLiteral("png");
}

QString CacheFolderName(const QString& urlPattern) {
  QString s = urlPattern.toLower();
  s.remove(QStringLiteral("https://"));
  s.remove(QStringLiteral("http://"));
  for (char c : {'x', 'y', 'z'})
    for (const char* form : {"${%1}", "{%1}", "[%1]", "<%1>"})
      s.remove(QString::fromLatin1(form).arg(QLatin1Char(c)));
  s.replace(QStringLiteral("/."), QStringLiteral("/"));
  for (int i = 0; i < 4; ++i)
    s.remove(QStringLiteral("//"));
  QString name;
  for (QChar c : s) {
    if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
      name += c;
    else if (c == u'/' || c == u'.')
      name += u'_';
  }
  return name;
}

int ChooseZoom(double lonSpan, int mapWidth, int maxZoom) {
  lonSpan = std::fabs(lonSpan);
  // The negated comparison also rejects NaN; the infinity check covers the rest.
  if (mapWidth <= 0 || !(lonSpan > 1e-12) || !std::isfinite(lonSpan)) return -1;
  const double wanted = 360.0 * mapWidth / lonSpan;
  int best = 0;
  for (int z = 1; z <= std::clamp(maxZoom, 0, kMaxZoom); ++z)
    if (std::fabs(WorldWidth(z) - wanted) < std::fabs(WorldWidth(best) - wanted)) best = z;
  return best;
}

std::vector<TTileKey> TileWorkList(int x0, int y0, int x1, int y1, int z) {
  std::vector<TTileKey> tiles;
  if (x1 < x0 || y1 < y0) return tiles;
  tiles.reserve(std::size_t(x1 - x0 + 1) * std::size_t(y1 - y0 + 1));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      tiles.push_back({x, y, z});
  const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  auto priority = [cx, cy](const TTileKey& t) {
    // Example: a 3 x 3 range around (1, 1) gives the centre 0, the tiles above and below 1, those
    // left and right 2, the corners 3.
    return std::abs(cy - t.y) + 2 * std::abs(cx - t.x);
  };
  std::stable_sort(tiles.begin(), tiles.end(), [&](const TTileKey& a, const TTileKey& b) {
    const int pa = priority(a), pb = priority(b);
    // Falling back to x, then y makes the order total, so equal priorities always come out column
    // by column.
    if (pa != pb) return pa < pb;
    if (a.x != b.x) return a.x < b.x;
    return a.y < b.y;
  });
  return tiles;
}

}  // namespace maps
