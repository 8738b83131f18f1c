/*
 * Turns a marker's picture entry into a path to open, given only when it names an existing regular
 * file inside the project folder.
 */
#include "album/maps/PictureMarker.h"

#include "album/project/ProjectPictures.h"

#include <QDir>
#include <QFileInfo>

namespace maps {

QString PictureToOpen(const QString& entry, const QString& projectFolder) {
  if (entry.trimmed().isEmpty() || projectFolder.isEmpty()) return {};
  const QString found = project::FindPicture(entry, projectFolder);
  if (found.isEmpty()) return {};
  const QFileInfo file(found);
  const QString root = QFileInfo(projectFolder).canonicalFilePath();
  const QString path = file.canonicalFilePath();
  if (!file.isFile() || root.isEmpty() || path.isEmpty()) return {};
  // Both paths are canonical, so links and ".." are resolved first; the added slash stops a
  // sibling folder whose name merely begins with the root's from passing.
  if (!path.startsWith(root + u'/')) return {};
  return path;
}

}  // namespace maps
