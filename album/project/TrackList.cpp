#include "album/project/TrackList.h"

#include "album/common/DateTime.h"
#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "album/logbook/ProjectTrack.h"
#include "album/track/GpsTrack.h"

#include <map>

int RouteTypeImageIndex(TRouteType rt) {
  switch (rt) {
    case rtOD:
      return 22;
    case rtReturn:
      return 23;
    case rtPPM:
    case rtPPMLiv:
      return 20;
    case rtTriFAI:
      return 21;
    default:
      return 0;
  }
}

namespace {

QString TrackName(const QString& fileName) {
  return fileName.endsWith(QLatin1String(".gpx"), Qt::CaseInsensitive) ? fileName.chopped(4)
                                                                       : fileName;
}

// Sets year, month and start from the first point of the file; false when it cannot be read.
bool Complete(TTrackFilesData& e, const QString& trackFolder) {
  std::unique_ptr<TGpsTrack> first = LoadFirstPointTrack(trackFolder, TrackName(e.FileName));
  if (!first) return false;
  const TGpsPoint& p = first->Points.First();
  const TDateTimeParts parts = DecodeDateTime(p.datetime);
  e.Year = parts.year;
  e.Month = parts.month;
  e.StartLon = p.longitude;
  e.StartLat = p.latitude;
  return true;
}

}  // namespace

std::vector<TTrackListGroup> BuildTrackList(TLogBookDef& logBook, const QString& trackFolder,
                                            TTrackGroupping groupping, TOptions& options,
                                            bool* completed) {
  bool any = false;
  std::vector<TTrackListGroup> groups;
  std::map<QString, std::size_t> groupIndex;
  for (int i = 0; i < logBook.Tracks.Count(); ++i) {
    TTrackFilesData& e = logBook.Tracks[i];
    if (e.Year == 0 || e.Month == 0 || e.StartLon < -999 || e.StartLat < -999)
      any = Complete(e, trackFolder) || any;
    TTrackListItem item;
    item.entry = i;
    item.caption = TrackName(e.FileName);
    item.lengthText = options.FormatDistanceWithText(e.Length, QStringLiteral("0.00"));
    item.routeImage = RouteTypeImageIndex(e.RouteType);
    item.lengthMetres = e.Length;
    item.linked = e.RecordID >= 0;
    QString key;
    if (groupping == tgrYear)
      key = QStringLiteral("%1").arg(e.Year, 4, 10, QLatin1Char('0'));
    else if (groupping == tgrYearMonth)
      key = QStringLiteral("%1-%2")
                .arg(e.Year, 4, 10, QLatin1Char('0'))
                .arg(e.Month, 2, 10, QLatin1Char('0'));
    auto found = groupIndex.find(key);
    if (found == groupIndex.end()) {
      found = groupIndex.emplace(key, groups.size()).first;
      groups.push_back(TTrackListGroup{key, {}});
    }
    groups[found->second].items.push_back(item);
  }
  if (groupping != tgrNone)
    for (TTrackListGroup& g : groups)
      g.caption += QStringLiteral("   (") + QString::number(g.items.size()) + ')';
  if (groups.empty()) groups.push_back(TTrackListGroup{});
  if (any) logBook.SetModified(true);
  if (completed) *completed = any;
  return groups;
}
