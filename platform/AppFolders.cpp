#include "platform/AppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace platform {

namespace {
bool IsDataFolder(const QString& folder) {
  return !folder.isEmpty() && QFileInfo(folder + "/LNG").isDir();
}

// True for a program started from the build tree it was built in (tests, "make run"); an
// installed copy is somewhere else and never reads the source tree.
bool RunsFromBuildTree() {
  if (!QCoreApplication::instance()) return true;  // library code under test, no program
  const QString build = QDir(QStringLiteral(ODYSSA_BUILD_DIR)).canonicalPath();
  const QString executable = QDir(QCoreApplication::applicationDirPath()).canonicalPath();
  return !build.isEmpty() && (executable == build || executable.startsWith(build + '/'));
}
}  // namespace

QString ExecutableFolder() { return QCoreApplication::applicationDirPath(); }

QString DataFolder() {
  const QString candidates[] = {
      qEnvironmentVariable("ODYSSA_DATA_DIR"),
      QCoreApplication::instance() ? ExecutableFolder() + "/../share/odyssa" : QString(),
      RunsFromBuildTree() ? QStringLiteral(ODYSSA_SOURCE_DATA_DIR) : QString(),
  };
  for (const QString& c : candidates)
    if (IsDataFolder(c)) return QDir::cleanPath(QFileInfo(c).absoluteFilePath());
  return {};
}

QString UserDataFolder(const QString& program) {
  QString folder =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + '/' + program;
  QDir().mkpath(folder);
  return folder;
}

QString DocumentsFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString TempFolder() { return QDir::tempPath(); }

QString PrivateTempFolder() {
  // QTemporaryDir makes the folder with owner-only access and removes it when destroyed.
  static QTemporaryDir folder(QDir::tempPath() + "/odyssa-XXXXXX");
  return folder.isValid() ? folder.path() : QDir::tempPath();
}

}  // namespace platform
