#include "album/reports/ReportTemplates.h"

#include "platform/AppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

QStringList TemplateNames(const QString& folder) {
  if (folder.isEmpty()) return {};
  QDir dir(folder);
  // Name filters match in any letter case.
  return dir.entryList({QStringLiteral("*") + QLatin1String(kReportExtension)}, QDir::Files,
                       QDir::Name);
}

template <typename Accept>
std::vector<TReportTemplateFile> Collect(const QString& installedFolder,
                                         const QString& userFolder, Accept accept) {
  std::vector<TReportTemplateFile> list;
  for (const bool user : {false, true}) {
    const QString folder = user ? userFolder : installedFolder;
    for (const QString& name : TemplateNames(folder)) {
      TReportTemplateFile file;
      if (!accept(name, file.caption)) continue;
      file.fileName = name;
      file.path = QDir(folder).filePath(name);
      file.user = user;
      auto same = std::find_if(list.begin(), list.end(), [&](const TReportTemplateFile& f) {
        return f.fileName.compare(name, Qt::CaseInsensitive) == 0;
      });
      if (same != list.end())
        *same = file;
      else
        list.push_back(file);
    }
  }
  return list;
}

}  // namespace

bool ReportTemplateSuits(const QString& fileName, bool airProject, const QString& language,
                         QString* caption) {
  const QString lower = fileName.toLower();
  const QLatin1String air("-air-"), land("-land-");
  if (!lower.contains(airProject ? air : land)) return false;
  const QString code = language.toLower();
  if (!lower.contains('-' + code + '.') && !lower.contains(QLatin1String("-all."))) return false;
  if (caption) {
    qsizetype end = lower.indexOf(air);
    if (end < 0) end = lower.indexOf(land);
    *caption = fileName.left(end);
  }
  return true;
}

std::vector<TReportTemplateFile> SuitableReportTemplates(const QString& installedFolder,
                                                         const QString& userFolder,
                                                         bool airProject, const QString& language) {
  return Collect(installedFolder, userFolder, [&](const QString& name, QString& caption) {
    return ReportTemplateSuits(name, airProject, language, &caption);
  });
}

std::vector<TReportTemplateFile> AllReportTemplates(const QString& installedFolder,
                                                    const QString& userFolder) {
  return Collect(installedFolder, userFolder, [](const QString& name, QString& caption) {
    caption = name.left(name.size() - qsizetype(sizeof(kReportExtension) - 1));
    return true;
  });
}

QString InstalledReportsFolder() {
  const QString data = platform::DataFolder();
  return data.isEmpty() ? QString() : data + QStringLiteral("/Reports");
}

QString UserReportsFolder() {
  return platform::UserDataFolder(QStringLiteral("Odyssa")) + QStringLiteral("/Reports");
}

QString CopyReportTemplate(const QString& path, const QString& userFolder, QString* error) {
  const auto fail = [&](const QString& why) {
    if (error) *error = why;
    return QString();
  };
  if (!QDir().mkpath(userFolder))
    return fail(QStringLiteral("Can't create folder %1").arg(QDir::toNativeSeparators(userFolder)));
  const QString name = QFileInfo(path).fileName();
  // A number goes before the project type so that the copy keeps the name rule.
  qsizetype at = name.toLower().indexOf(QLatin1String("-air-"));
  if (at < 0) at = name.toLower().indexOf(QLatin1String("-land-"));
  if (at < 0) at = name.lastIndexOf('.');
  if (at < 0) at = name.size();
  QString target = QDir(userFolder).filePath(name);
  for (int n = 2; QFileInfo::exists(target); ++n)
    target = QDir(userFolder).filePath(name.left(at) + QStringLiteral(" (%1)").arg(n) + name.mid(at));
  QFile file(path);
  if (!file.copy(target))
    return fail(QStringLiteral("Can't copy %1 to %2: %3")
                    .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(target),
                         file.errorString()));
  // An installed template may be read-only; the user's copy is meant to be changed.
  QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner | QFile::ReadOwner);
  return target;
}
