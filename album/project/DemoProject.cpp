#include "album/project/DemoProject.h"

#include "album/project/ProjectPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace project {

namespace {

bool CopyTree(const QString& from, const QString& to) {
  if (!QDir().mkpath(to)) return false;
  QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString source = it.next();
    const QString target = to + '/' + QDir(from).relativeFilePath(source);
    if (it.fileInfo().isDir()) {
      if (!QDir().mkpath(target)) return false;
    } else if (!QFile::copy(source, target)) {
      return false;
    } else {
      // Shipped files may be read-only; the user's copy is theirs to change.
      QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    }
  }
  return true;
}

}  // namespace

QStringList InstallDemoProjects(const QString& dataFolder, const QString& projectsFolder) {
  const QDir demos(dataFolder + QStringLiteral("/demo"));
  QStringList installed;
  for (const QString& name : demos.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString source = demos.filePath(name);
    if (!QFileInfo::exists(LogBookFile(source))) continue;
    const QString target = WithoutTrailingSeparator(projectsFolder) + '/' + name;
    if (!QFileInfo::exists(target) && !CopyTree(source, target)) {
      QDir(target).removeRecursively();
      continue;
    }
    installed.append(target);
  }
  return installed;
}

}  // namespace project
