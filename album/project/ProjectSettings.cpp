#include "album/project/ProjectSettings.h"

#include "album/project/ProjectPaths.h"
#include "platform/SettingsStore.h"

#include <QFileInfo>

namespace project {

QString LastUsedProject() {
  return platform::SettingsStore(QStringLiteral("Odyssa"))
      .String(QStringLiteral("LastUsedProject"));
}

void SetLastUsedProject(const QString& folder) {
  platform::SettingsStore(QStringLiteral("Odyssa"))
      .SetString(QStringLiteral("LastUsedProject"), folder);
}

QStringList RecentProjects() {
  const QString text =
      platform::SettingsStore(QStringLiteral("Odyssa")).String(QStringLiteral("RecentProjects"));
  if (text.isEmpty()) return {};
  return text.split(QStringLiteral("\r\n"));
}

void SetRecentProjects(const QStringList& folders) {
  platform::SettingsStore(QStringLiteral("Odyssa"))
      .SetString(QStringLiteral("RecentProjects"), folders.join(QStringLiteral("\r\n")));
}

bool DefaultProjectTypeIsAir() {
  return platform::SettingsStore(QStringLiteral("Odyssa"))
             .String(QStringLiteral("DefaultProjectType")) == QLatin1String("air");
}

void SetDefaultProjectTypeIsAir(bool air) {
  platform::SettingsStore(QStringLiteral("Odyssa"))
      .SetString(QStringLiteral("DefaultProjectType"), air ? QStringLiteral("air") : QString());
}

QString SubstFontName() {
  return platform::SettingsStore(QStringLiteral("Odyssa")).String(QStringLiteral("SubstFontName"));
}

QStringList AddRecentProject(QStringList list, const QString& folder) {
  if (list.contains(folder)) return list;
  list.prepend(folder);
  while (list.size() > MaxRecentProjects)
    list.removeLast();
  return list;
}

QStringList RecentMenuEntries(const QStringList& list) {
  QStringList entries;
  for (const QString& entry : list) {
    if (entry.trimmed().isEmpty()) continue;
    if (!QFileInfo::exists(LogBookFile(entry))) continue;
    entries.append(entry);
  }
  return entries;
}

void RemoveRecentProject(const QString& folder) {
  QStringList list = RecentProjects();
  if (list.removeAll(folder) > 0) SetRecentProjects(list);
}

QStringList UpdateRecentProjects(const QString& folder) {
  const QStringList before = RecentProjects();
  const QStringList after = AddRecentProject(before, folder);
  if (after != before) SetRecentProjects(after);
  return RecentMenuEntries(after);
}

}  // namespace project
