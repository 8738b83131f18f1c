#include "album/project/ProjectPaths.h"

#include "platform/AppFolders.h"

#include <QDir>

#include <stdexcept>

namespace project {

QString WithoutTrailingSeparator(const QString& folder) {
  QString f = QDir::fromNativeSeparators(folder);
  while (f.size() > 1 && f.endsWith('/'))
    f.chop(1);
  return f;
}

QString GetDataFileName(const QString& projectFolder) {
  const QString f = WithoutTrailingSeparator(projectFolder);
  return f.mid(f.lastIndexOf('/') + 1);
}

QString LogBookFile(const QString& projectFolder) {
  const QString f = WithoutTrailingSeparator(projectFolder);
  return f + '/' + GetDataFileName(f) + QStringLiteral(".tra");
}

namespace {
QString Sub(const QString& projectFolder, const char* name) {
  if (projectFolder.isEmpty()) return {};
  return WithoutTrailingSeparator(projectFolder) + '/' + QLatin1String(name) + '/';
}
}  // namespace

QString TrackPath(const QString& projectFolder) {
  return Sub(projectFolder, "GPS Tracks");
}
QString WaypointsPath(const QString& projectFolder) {
  return Sub(projectFolder, "Waypoints");
}
QString PicturesPath(const QString& projectFolder) {
  return Sub(projectFolder, "Pictures");
}

QString GetLngPath() {
  return platform::DataFolder() + QStringLiteral("/LNG/");
}
QString GetAppDataPath() {
  return platform::UserDataFolder(QStringLiteral("Odyssa"));
}
QString GetTempPath() {
  return platform::TempFolder();
}

QString GetMyDocuments() {
  const QString documents = platform::DocumentsFolder();
  if (documents.isEmpty()) throw std::runtime_error("Could not determine MyDocuments path");
  return WithoutTrailingSeparator(documents);
}

QString GetMyDocumentsWithoutFullPath() {
  return GetDataFileName(GetMyDocuments());
}

QString DefaultProjectsFolder() {
  return GetMyDocuments() + QStringLiteral("/My Odyssas");
}

bool IsValidProjectName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  if (name.trimmed() != name) return false;
  for (QChar c : name)
    if (c == '/' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
  return true;
}

}  // namespace project
