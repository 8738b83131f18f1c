#pragma once
// The tiles of one server as the manager sees them: the disk cache (a folder per server under
// the user's cache folder, tile files <folder>/<z>/<x>/<y>.png whatever their content, ".tmp"
// beside a tile while it downloads, ".log" beside it after a failed download) and a bounded
// memory cache of decoded tiles. Failed tiles are remembered as the red "E" tile for the life
// of the store. Used by one thread (the tile manager's).

#include <QCache>
#include <QImage>
#include <QSet>
#include <QString>

namespace maps {

// <user cache folder>/Odyssa/MapData.
QString TileCacheRoot();

// The 30 x 30 opaque red square with a white "E" at its top left that stands for a tile that
// failed.
const QImage& TileErrorImage();

class TTileStore {
 public:
  // cacheRoot: the root of every server's folder; urlPattern names this server's folder.
  TTileStore(const QString& cacheRoot, const QString& urlPattern, int memoryTiles = 200);

  QString CacheDir() const { return fCacheDir; }
  // <folder>/<z>/<x> and <folder>/<z>/<x>/<y>.png.
  QString GetTileDir(int x, int y, int z) const;
  QString GetTileFile(int x, int y, int z) const;
  // The image type the server's tiles are tried as first ("png" or "jpg"); a tile that decodes
  // only as the other type makes that the first choice.
  QString ImgType() const { return fImgType; }

  // The decoded tile from memory or from its file; a null image when it lies outside the world,
  // its file is missing or does not decode (not remembered), or when it failed (IsError).
  QImage GetTile(int x, int y, int z);
  // Whether GetTile(x, y, z) would be served from memory or disk without a download.
  bool IsError(int x, int y, int z) const;
  // The tile failed: it is drawn as the "E" tile from now on.
  void SetError(int x, int y, int z);
  // Drops the decoded tile from memory (its file was replaced).
  void Forget(int x, int y, int z);
  int MemoryCount() const { return int(fMemory.count()); }

 private:
  static QString Key(int x, int y, int z);

  QString fCacheDir;
  QString fImgType;
  QCache<QString, QImage> fMemory;  // decoded tiles, least recently used dropped first
  QSet<QString> fErrors;
};

}  // namespace maps
