/*
 * Keeps one tile server's tiles on disk and decoded in memory. The constructor fixes the server's
 * folder from the cache root and the URL pattern. GetTile looks in the failure set first, then in
 * the bounded memory cache, then reads and decodes the tile file and keeps the decoded copy.
 * SetError and Forget change what later GetTile calls see: a failed tile stays null for the
 * store's life, and a forgotten one is read from disk again. The memory cache and the failure set
 * share the same "z/x/y" keys.
 */
#include "album/maps/TileStore.h"

#include "album/maps/TileMath.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QStandardPaths>

namespace maps {

QString TileCacheRoot() {
  // GenericCacheLocation is the shared cache folder rather than the per-application one, so
  // MapData sits at a fixed place below it.
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
         QStringLiteral("/Odyssa/MapData");
}

const QImage& TileErrorImage() {
  // The lambda runs once, on first use, and C++ makes that initialisation happen once even when
  // several threads call at the same time.
  static const QImage image = [] {
    QImage img(30, 30, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(255, 0, 0));
    // The letter from bars: no font is needed, so the image is made in any thread.
    QPainter p(&img);
    const QColor white(255, 255, 255);
    p.fillRect(3, 3, 2, 12, white);   // stem
    p.fillRect(3, 3, 8, 2, white);    // top
    p.fillRect(3, 8, 6, 2, white);    // middle
    p.fillRect(3, 13, 8, 2, white);   // bottom
    return img;
  }();
  return image;
}

TTileStore::TTileStore(const QString& cacheRoot, const QString& urlPattern, int memoryTiles)
    : fImgType(ImageTypeOfPattern(urlPattern)), fMemory(memoryTiles) {
  QString root = cacheRoot;
  // Trailing separators are cut first, so "/tmp/c//" and "/tmp/c" both give "/tmp/c/<server
  // folder>".
  while (root.endsWith(u'/') || root.endsWith(u'\\'))
    root.chop(1);
  fCacheDir = root + u'/' + CacheFolderName(urlPattern);
}

QString TTileStore::Key(int x, int y, int z) {
  // The order is z, x, y: x = 3, y = 5, z = 4 gives "4/3/5".
  return QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y);
}

QString TTileStore::GetTileDir(int x, int, int z) const {
  return fCacheDir + u'/' + QString::number(z) + u'/' + QString::number(x);
}

QString TTileStore::GetTileFile(int x, int y, int z) const {
  return GetTileDir(x, y, z) + u'/' + QString::number(y) + QStringLiteral(".png");
}

QImage TTileStore::GetTile(int x, int y, int z) {
  if (!TileInWorld(x, y, z)) return {};
  const QString key = Key(x, y, z);
  // A failed tile is never read again; the caller sees null and draws the error image instead.
  if (fErrors.contains(key)) return {};
  if (const QImage* cached = fMemory.object(key)) return *cached;
  QFile file(GetTileFile(x, y, z));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  // The type that worked last is tried first. If only the other type decodes, fImgType switches,
  // so later tiles try that type first. The ".png" in the file name plays no part in this.
  const bool jpgFirst = fImgType == QLatin1String("jpg");
  QImage image;
  if (!image.loadFromData(bytes, jpgFirst ? "JPG" : "PNG")) {
    if (!image.loadFromData(bytes, jpgFirst ? "PNG" : "JPG")) return {};
    fImgType = jpgFirst ? QStringLiteral("png") : QStringLiteral("jpg");
  }
  // The tile is converted once to the composite's format, so painting it later needs no
  // conversion.
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // QCache owns and deletes the heap copy. Each entry costs 1, so memoryTiles counts tiles.
  fMemory.insert(key, new QImage(image));
  return image;
}

bool TTileStore::IsError(int x, int y, int z) const { return fErrors.contains(Key(x, y, z)); }

void TTileStore::SetError(int x, int y, int z) {
  const QString key = Key(x, y, z);
  // The decoded copy is dropped because GetTile no longer serves it once the tile is an error.
  fMemory.remove(key);
  fErrors.insert(key);
}

void TTileStore::Forget(int x, int y, int z) { fMemory.remove(Key(x, y, z)); }

}  // namespace maps
