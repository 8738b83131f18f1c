#include "album/project/WaypointFolders.h"

#include "album/common/Progress.h"
#include "album/devicelink/GpsBabel.h"
#include "album/locale/Localization.h"
#include "album/project/ImportFormats.h"
#include "album/project/TrackCommands.h"
#include "album/track/WayPoints.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace waypoints {

namespace {

QString M(const char* item, const char* text) {
  return Tr(QStringLiteral("Main"), QLatin1String(item), QString::fromUtf8(text));
}

void ShowError(platform::IMessageBox& box, const QString& text) {
  box.ShowMessage(text, platform::MsgIcon::Error, platform::mbOK);
}

QString FolderFile(const QString& waypointsFolder, const QString& name) {
  return QDir(waypointsFolder).filePath(name + QStringLiteral(".gpx"));
}

// Sorted, without repeats and indices outside the list.
QList<int> CleanIndices(QList<int> indices, int count) {
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  indices.removeIf([count](int i) { return i < 0 || i >= count; });
  return indices;
}

}  // namespace

QString CleanFolderName(const QString& name) {
  QString cleaned = name.trimmed();
  if (cleaned.isEmpty() || cleaned == QLatin1String(".") || cleaned == QLatin1String("..") ||
      cleaned.contains(u'/') || cleaned.contains(u'\\'))
    return {};
  for (QChar& c : cleaned)
    if (c.unicode() < 32 || QStringView(u":*?\"<>|").contains(c)) c = u'_';
  return cleaned;
}

int EnsureUnsorted(TGpsWayPointFiles& files, const QString& waypointsFolder) {
  const QString name = tracks::UnsortedWaypointsName();
  const int index = files.FindFile(name);
  if (index >= 0) return index;
  files.AddNew().SetFileName(FolderFile(waypointsFolder, name));
  return files.Count() - 1;
}

int NewFolder(TGpsWayPointFiles& files, const QString& waypointsFolder, const QString& name,
              platform::IMessageBox& box) {
  const QString cleaned = CleanFolderName(name);
  if (cleaned.isEmpty()) {
    ShowError(box, M("InvalidWaypointFolderName", "Invalid folder name."));
    return -1;
  }
  const QString file = FolderFile(waypointsFolder, cleaned);
  if (files.FindFile(cleaned) >= 0 || QFileInfo::exists(file)) {
    ShowError(box, FillIn(M("WaypointFolderExists", "Waypoints folder \"%s\" already exists."),
                          {cleaned}));
    return -1;
  }
  QDir().mkpath(waypointsFolder);
  auto list = std::make_unique<TGPSWayPointList>();
  list->SetFileName(file);
  QString error;
  if (!list->SaveToFile(file, &error)) {
    ShowError(box, error);
    return -1;
  }
  return files.Add(std::move(list));
}

QString ImportWaypointFile(const QString& source, const QString& waypointsFolder,
                           platform::IMessageBox& box, IProgress& progress) {
  const QFileInfo info(source);
  const TWaypointImportFormat* format = FindWaypointImportFormat(info.suffix());
  if (!format) {
    ShowError(box, M("UnknownWaypointsFileFormat", "Unknown waypoints file format"));
    return {};
  }
  const QString name = CleanFolderName(info.completeBaseName());
  if (name.isEmpty()) {
    ShowError(box, M("InvalidWaypointFolderName", "Invalid folder name."));
    return {};
  }
  QDir().mkpath(waypointsFolder);
  const QString target = FolderFile(waypointsFolder, name);
  if (QFileInfo::exists(target) &&
      box.ShowMessage(FillIn(M("WaypointFolderReplace",
                               "Waypoints folder \"%s\" already exists. Would you like to "
                               "replace it?"),
                             {name}),
                      platform::MsgIcon::Confirmation,
                      platform::mbYes | platform::mbNo | platform::mbDefaultEscape) !=
          platform::mbYes)
    return {};
  // Made beside the folder under a name no folder has ("*.gpx.new" is not loaded).
  const QString fresh = target + QStringLiteral(".new");
  QFile::remove(fresh);
  if (!format->gpsbabelFormat) {
    if (!QFile::copy(source, fresh)) {
      ShowError(box, FillIn(M("UnableToCopyFile", "Unable to copy file %s"),
                            {QDir::toNativeSeparators(source)}));
      return {};
    }
  } else if (!ConvertWithGPSBabel(source, fresh, QLatin1String(format->gpsbabelFormat),
                                  QStringLiteral("gpx"), progress)) {
    QFile::remove(fresh);
    return {};  // GPSBabel's failure was shown
  }
  TGPSWayPointList check;
  QString error;
  if (!check.LoadFromFile(fresh, &error)) {
    QFile::remove(fresh);
    ShowError(box, error.replace(fresh, QDir::toNativeSeparators(source)));
    return {};
  }
  QFile::remove(target);
  if (!QFile::rename(fresh, target)) {
    QFile::remove(fresh);
    ShowError(box, FillIn(M("UnableToCopyFile", "Unable to copy file %s"),
                          {QDir::toNativeSeparators(target)}));
    return {};
  }
  return name;
}

bool AddWaypoint(TGpsWayPointFiles& files, int index, const TGpsWayPoint& wp, QString* error) {
  if (index < 0 || index >= files.Count()) return false;
  auto copy = std::make_unique<TGpsWayPoint>();
  copy->Assign(wp);
  files[index].Add(std::move(copy));
  return files.UpdateFile(index, error);
}

bool MoveWaypoints(TGpsWayPointFiles& files, int from, QList<int> indices, int to, QString* error) {
  if (from < 0 || from >= files.Count() || to < 0 || to >= files.Count() || from == to)
    return false;
  TGPSWayPointList& source = files[from];
  indices = CleanIndices(std::move(indices), source.Count());
  if (indices.isEmpty()) return false;
  // Taken out from the back so the indices stay valid, then appended in their order.
  std::vector<TGpsWayPoint*> moved;
  for (auto it = indices.rbegin(); it != indices.rend(); ++it)
    moved.push_back(source.Extract(*it));
  for (auto it = moved.rbegin(); it != moved.rend(); ++it)
    files[to].Add(*it);
  return files.UpdateFile(to, error) && files.UpdateFile(from, error);
}

bool DeleteWaypoints(TGpsWayPointFiles& files, int index, QList<int> indices, QString* error) {
  if (index < 0 || index >= files.Count()) return false;
  TGPSWayPointList& list = files[index];
  indices = CleanIndices(std::move(indices), list.Count());
  if (indices.isEmpty()) return false;
  for (auto it = indices.rbegin(); it != indices.rend(); ++it)
    list.Delete(*it);
  return files.UpdateFile(index, error);
}

bool DeleteFolder(TGpsWayPointFiles& files, int index, QString* error) {
  if (index < 0 || index >= files.Count()) return false;
  const QString file = files[index].FileName();
  if (QFileInfo::exists(file) && !QFile::remove(file)) {
    if (error) *error = QDir::toNativeSeparators(file);
    return false;
  }
  files.Delete(index);
  return true;
}

}  // namespace waypoints
