#include "album/project/TrackPointEdits.h"

#include "album/common/NumberText.h"
#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "album/project/TrackCommands.h"
#include "album/track/GpsTrack.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trackpoints {

namespace {

QString TrackFile(const QString& trackFolder, const QString& name) {
  return QDir(trackFolder).filePath(name + QStringLiteral(".gpx"));
}

// The locale's long time format without its time zone: the times are shown as the file has them.
QString LongTimeFormat(const QLocale& locale) {
  QString format = locale.timeFormat(QLocale::LongFormat);
  format.remove(QLatin1Char('t'));
  return format.trimmed();
}

int RoundedLength(const TLogBookDef& logBook, const TGpsTrack& track) {
  return int(std::lround(logBook.ProjectTrackDistance(track)));
}

// Sets the registered length of the track's entry, when it is registered.
void SetRegisteredLength(TLogBookDef& logBook, const TGpsTrack& track) {
  const int entry = logBook.Tracks.FindTrack(track.Name + QStringLiteral(".gpx"));
  if (entry >= 0) logBook.Tracks[entry].Length = RoundedLength(logBook, track);
}

// Takes the points of track from index `from` on out of it, in order; the caller owns them.
std::vector<std::unique_ptr<TGpsPoint>> TakePointsFrom(TGpsTrack& track, int from) {
  std::vector<std::unique_ptr<TGpsPoint>> taken;
  for (int i = track.Points.Count() - 1; i >= from; --i)
    taken.emplace_back(track.Points.Extract(i));
  std::reverse(taken.begin(), taken.end());
  return taken;
}

void PutPointsBack(TGpsTrack& track, std::vector<std::unique_ptr<TGpsPoint>>& points) {
  for (auto& p : points)
    track.Points.Add(std::move(p));
  points.clear();
}

// After points went: values, properties and the cached first return are out of date.
void Recompute(TGpsTrack& track) {
  track.FirstPreBackIdx = -1;
  track.CalculateValues();
  track.CalculateProperties();
}

}  // namespace

const std::array<TPointColumn, ColumnCount>& PointColumns() {
  static const std::array<TPointColumn, ColumnCount> columns{{
      {"Points.Date", "Date/Time"},
      {"Points.Elevation", "Elevation"},
      {"Points.Latitude", "Latitude"},
      {"Points.Longtitude", "Longtitude"},
      {"Points.Speed", "Speed"},
      {"Points.Vario", "Vario"},
      {"Points.Number", "No."},
      {"Points.Heading", "Heading"},
  }};
  return columns;
}

QStringList PointCells(const TGpsPoint& p, int index, const TOptions& options,
                       const QLocale& locale) {
  const QDateTime when = DateTimeToQDateTime(p.datetime);
  return {locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
              locale.toString(when.time(), LongTimeFormat(locale)),
          options.FormatAltitude(p.altitude),
          options.FormatLatitude(p.latitude),
          options.FormatLongitude(p.longitude),
          options.FormatSpeed(p.calcHorizSpeed),
          options.FormatVario(p.calcVertSpeed),
          QString::number(index + 1),
          FormatFloat(u"00.000", p.heading * 180 / std::numbers::pi)};
}

std::optional<std::array<int, 3>> PhaseColor(int ptType) {
  switch (ptType) {
    case ptStopped:
      return std::array{208, 208, 208};
    case ptTowing:
      return std::array{255, 255, 208};
    case ptStart:
      return std::array{112, 240, 112};
    case ptThermal:
      return std::array{255, 208, 208};
    case ptTransition:
      return std::array{208, 208, 255};
    case ptLanding:
      return std::array{240, 112, 112};
    default:
      return std::nullopt;
  }
}

std::vector<int> StopPoints(const TGpsTrack& track) {
  std::vector<int> stops;
  for (int i = 0; i < track.Points.Count(); ++i)
    if (track.Points[i].ptType == ptStopped) stops.push_back(i);
  return stops;
}

void DetectPoints(TLogBookDef& logBook, TGpsTrack& track, bool airProject) {
  track.RouteStartTime = 0;
  track.DetectPointTypes(airProject);
  track.FirstPreBackIdx = -1;
  tracks::UpdateTracksRouteData(logBook, track);
  logBook.SetModified(true);
}

void SetStartPoint(TLogBookDef& logBook, TGpsTrack& track, int index, bool airProject) {
  if (index < 0 || index >= track.Points.Count()) return;
  track.RouteStartTime = track.Points[index].time;
  track.DetectPointTypes(airProject);
  track.FirstPreBackIdx = -1;
  tracks::UpdateTracksRouteData(logBook, track);
  logBook.SetModified(true);
}

QString ProposeSplitName(const TLogBookDef& logBook, const QString& trackFolder,
                         const QString& trackName) {
  QString base = trackName;
  const qsizetype open = trackName.indexOf(QLatin1Char('('));
  const qsizetype close = trackName.indexOf(QLatin1Char(')'));
  if (open >= 0 && close > open) {
    bool isNumber = false;
    trackName.mid(open + 1, close - open - 1).toInt(&isNumber);
    if (isNumber) base = trackName.left(open);
  }
  for (int n = 2;; ++n) {
    const QString candidate = base + QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
    if (!SplitTargetExists(logBook, trackFolder, candidate)) return candidate;
  }
}

TSplitCheck CheckSplit(const TGpsTrack& track, int index, const QString& newName) {
  if (index < 0 || index >= track.Points.Count()) return TSplitCheck::NoPoint;
  if (index == 0) return TSplitCheck::FirstPoint;
  if (!tracks::IsValidTrackName(newName)) return TSplitCheck::InvalidName;
  if (newName.compare(track.Name, Qt::CaseInsensitive) == 0) return TSplitCheck::SameTrack;
  return TSplitCheck::Ok;
}

bool SplitTargetExists(const TLogBookDef& logBook, const QString& trackFolder,
                       const QString& newName) {
  return QFileInfo::exists(TrackFile(trackFolder, newName)) ||
         logBook.Tracks.FindTrack(newName + QStringLiteral(".gpx")) >= 0;
}

std::optional<QString> SplitTrack(TLogBookDef& logBook, const QString& trackFolder,
                                  TGpsTrack& track, int index, const QString& newName,
                                  QString* error) {
  QString ignored;
  QString& err = error ? *error : ignored;
  if (CheckSplit(track, index, newName) != TSplitCheck::Ok) {
    err = QStringLiteral("The track cannot be split there under that name.");
    return std::nullopt;
  }
  const QString name = tracks::RegisteredTrackName(logBook, trackFolder, newName);
  if (name.compare(track.Name, Qt::CaseInsensitive) == 0) {
    err = QStringLiteral("The track cannot be split there under that name.");
    return std::nullopt;
  }
  TGpsTrack part;
  part.Name = name;
  part.Points.Reserve(track.Points.Count() - index);
  for (int i = index; i < track.Points.Count(); ++i)
    part.Points.AddNew().Assign(track.Points[i]);
  QDir().mkpath(trackFolder);
  // The new part first: when it cannot be written nothing has changed yet.
  if (!part.SaveToFile(TrackFile(trackFolder, name), &err)) return std::nullopt;
  std::vector<std::unique_ptr<TGpsPoint>> moved = TakePointsFrom(track, index);
  if (!track.SaveToFile(TrackFile(trackFolder, track.Name), &err)) {
    PutPointsBack(track, moved);
    return std::nullopt;
  }
  moved.clear();
  Recompute(track);
  part.CalculateValues();
  part.CalculateProperties();

  const int length = RoundedLength(logBook, part);
  const int entry = logBook.Tracks.FindTrack(name + QStringLiteral(".gpx"));
  if (entry >= 0) {
    // A track replaced by the new part: what the registry knew of the old file is gone with it.
    TTrackFilesData& e = logBook.Tracks[entry];
    e.Length = length;
    e.SetRoute(TRouteInfo{rtNone, 0}, nullptr);
    e.RouteStartTime = 0;
    e.Year = e.Month = 0;
    e.StartLon = e.StartLat = -1000;
  } else {
    logBook.Tracks.AddTrack(name + QStringLiteral(".gpx"), length, QString(), QString(), 0, 0,
                            -1000, -1000, rtNone, 0);
  }
  SetRegisteredLength(logBook, track);
  logBook.SetModified(true);
  return name;
}

std::vector<int> PointsToDelete(std::vector<int> selected, int count) {
  std::erase_if(selected, [count](int i) { return i < 0 || i >= count; });
  std::sort(selected.begin(), selected.end());
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  if (count > 0 && int(selected.size()) == count) selected.erase(selected.begin());
  return selected;
}

bool DeletePoints(TLogBookDef& logBook, const QString& trackFolder, TGpsTrack& track,
                  const std::vector<int>& selected, QString* error) {
  const int count = track.Points.Count();
  if (count <= 1) return true;
  const std::vector<int> doomed = PointsToDelete(selected, count);
  if (doomed.empty()) return true;
  // Every point out of the list, in order; the survivors go back, the others wait to be freed.
  std::vector<std::unique_ptr<TGpsPoint>> all = TakePointsFrom(track, 0);
  std::vector<bool> drop(std::size_t(count), false);
  for (int i : doomed)
    drop[std::size_t(i)] = true;
  for (int i = 0; i < count; ++i)
    if (!drop[std::size_t(i)]) track.Points.Add(all[std::size_t(i)].release());
  QString ignored;
  if (!track.SaveToFile(TrackFile(trackFolder, track.Name), error ? error : &ignored)) {
    // Back as they were: the survivors out again, every point in its place.
    std::vector<std::unique_ptr<TGpsPoint>> kept = TakePointsFrom(track, 0);
    std::size_t k = 0;
    for (int i = 0; i < count; ++i)
      track.Points.Add(drop[std::size_t(i)] ? all[std::size_t(i)].release() : kept[k++].release());
    return false;
  }
  Recompute(track);
  SetRegisteredLength(logBook, track);
  logBook.SetModified(true);
  return true;
}

}  // namespace trackpoints
