#include "album/project/RecordValues.h"

#include "album/locale/Options.h"
#include "album/project/ProjectPaths.h"
#include "album/track/GpsTrack.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

int ShortTimeValue(int hours, int minutes) {
  return hours * 100 + minutes;
}

int LongTimeValue(int days, int hours, int minutes) {
  return days * 10000 + hours * 100 + minutes;
}

TDurationParts SplitShortTime(int value) {
  if (value < 0) return {};
  return {0, value / 100, value % 100};
}

TDurationParts SplitLongTime(int value) {
  if (value < 0) return {};
  return {value / 10000, value / 100 % 100, value % 100};
}

int TrackDurationValue(const TGpsTrack& track) {
  if (track.Points.Count() < 2) return 0;
  const qint64 first = track.Points[0].time;
  const qint64 last = track.Points.Last().time;
  const qint64 seconds = std::max<qint64>(0, last - first);
  qint64 hours = seconds / 3600;
  qint64 minutes = seconds % 3600 / 60;
  if (seconds % 60 > 30) ++minutes;
  if (minutes == 60) {
    ++hours;
    minutes = 0;
  }
  return int(std::min<qint64>(hours, 21474835) * 100 + minutes);
}

namespace {

double TwoDecimals(double value) {
  return std::round(value * 100) / 100;
}

}  // namespace

std::vector<std::pair<QString, TCellValue>> TrackTakeOverValues(const TGpsTrack& track,
                                                                bool airProject,
                                                                const TOptions& options) {
  double length = airProject ? 0 : track.ProjectedDistance;
  if (track.Route) length = track.Route->RouteInfo.Distance;
  const int duration = TrackDurationValue(track);
  const auto altitude = [&](double metres) {
    return TCellValue(TwoDecimals(options.FromBase(utAltitude, metres)));
  };
  std::vector<std::pair<QString, TCellValue>> out;
  out.emplace_back(QStringLiteral("length"), TwoDecimals(options.FromBase(utDistance, length)));
  if (!track.Points.IsEmpty())
    out.emplace_back(QStringLiteral("date"), TDateValue{track.Points[0].datetime});
  for (const char* name : {"duration", "total_duration", "best_duration"})
    out.emplace_back(QLatin1String(name), duration);
  out.emplace_back(QStringLiteral("altitude_max"), altitude(track.MaxHeight - track.MinHeight));
  out.emplace_back(QStringLiteral("altitude_above_start"), altitude(track.AboveStart));
  out.emplace_back(QStringLiteral("altitude_absolute_max"), altitude(track.MaxHeight));
  return out;
}

QStringList PictureListEntries(const QString& value) {
  QStringList out;
  for (const QString& entry : value.trimmed().split(u';'))
    if (!entry.trimmed().isEmpty()) out << entry.trimmed();
  return out;
}

bool IsProjectPicture(const QString& path, const QString& projectFolder) {
  if (projectFolder.isEmpty()) return false;
  const QString folder =
      QDir::cleanPath(QFileInfo(project::PicturesPath(projectFolder)).absoluteFilePath());
  return QDir::cleanPath(QFileInfo(path).absolutePath()) == folder;
}

QString PictureListValue(const QStringList& paths, const QString& projectFolder) {
  QString out;
  for (const QString& path : paths)
    out += (IsProjectPicture(path, projectFolder) ? QFileInfo(path).fileName() : path) + u';';
  return out;
}

const QStringList& GroundHandlingDependents() {
  static const QStringList names{"type",          "mountains", "best_duration",
                                 "launch_method", "trackname", "length"};
  return names;
}

const QStringList& GroundHandlingFilled() {
  static const QStringList names{"launch_method", "type"};
  return names;
}
