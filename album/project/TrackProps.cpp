#include "album/project/TrackProps.h"

#include "album/common/DateTime.h"
#include "album/common/NumberText.h"
#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/track/GpsTrack.h"

namespace {

QString T(const char* item, const char* text) {
  return Tr(QStringLiteral("Main"), QLatin1String(item), QLatin1String(text));
}

QString WithUnit(const QString& caption, TOptions& options, TUnitType unit) {
  return caption + QStringLiteral(" (") + options.UnitText(unit) + ')';
}

TPropGroup TaskGroup(const TGpsTrack& track, TOptions& options, const TMeasureTrackOptions& measure,
                     bool airProject) {
  const TTaskValues v = TaskValues(track, options, measure);
  TPropGroup g;
  g.caption =
      airProject ? T("TrackProps.XCTask", "XC Task") : T("TrackProps.XCTaskLand", "XC Task");
  g.tag = tagTaskGroup;
  g.rows = {{WithUnit(T("TrackProps.Distance", "Distance"), options, utDistance), v.distance,
             tagTaskDistance},
            {T("TrackProps.TaskType", "Task type"), v.type, tagTaskType},
            {T("TrackProps.TaskScore", "Task Score"), v.score, tagTaskScore}};
  return g;
}

QString Slope(const TGpsTrack& track, double distance, TOptions& options) {
  if (distance <= 0.01 || track.Points.IsEmpty()) return QStringLiteral("-");
  const double rise = double(track.Points.Last().altitude) - double(track.Points.First().altitude);
  return options.FormatSlope(rise * 100 / distance);
}

}  // namespace

QString FormatDuration(double days) {
  return FormatDateTime(u"hh:nn:ss", days);
}

TTaskValues TaskValues(const TGpsTrack& track, TOptions& options,
                       const TMeasureTrackOptions& measure) {
  TTaskValues v;
  if (!track.Route) return v;
  const TRouteInfo& info = track.Route->RouteInfo;
  v.distance = options.FormatDistance(info.Distance, QStringLiteral("0.00"));
  v.type = options.GetRouteTypeText(info.RouteType);
  const double bonus = info.RouteType > rtNone && info.RouteType < RouteTypeCount
                           ? measure.RouteTypeBonus[std::size_t(info.RouteType)]
                           : 0;
  v.score = FormatFloat(u"0.00", info.Distance / 1000 * bonus, options.DecimalSeparator);
  return v;
}

void UpdateTaskRows(std::vector<TPropGroup>& groups, const TTaskValues& values) {
  for (TPropGroup& g : groups)
    for (TPropRow& row : g.rows)
      switch (row.tag) {
        case tagTaskDistance:
          row.value = values.distance;
          break;
        case tagTaskType:
          row.value = values.type;
          break;
        case tagTaskScore:
          row.value = values.score;
          break;
        default:
          break;
      }
}

std::vector<TPropGroup> BuildTrackProps(const TGpsTrack& t, TOptions& o,
                                        const TMeasureTrackOptions& measure, bool airProject) {
  std::vector<TPropGroup> groups;
  groups.push_back(
      {T("TrackProps.DateTime", "Date/Time"),
       tagNone,
       {{T("TrackProps.DateTime.Date", "Date"), FormatDateTime(u"yyyy-mm-dd", t.StartTime)},
        {T("TrackProps.DateTime.Time", "Time"), FormatDateTime(u"hh:nn:ss", t.StartTime)},
        {T("TrackProps.DateTime.Duration", "Duration"), FormatDuration(t.Duration)}}});
  groups.push_back(TaskGroup(t, o, measure, airProject));

  TPropGroup altitude{WithUnit(T("TrackProps.Altitude", "Altitude"), o, utAltitude), tagNone, {}};
  altitude.rows = {
      {T("TrackProps.Altitude.Maximum", "Maximum"), o.FormatAltitude(t.MaxHeight)},
      {T("TrackProps.Altitude.Minimum", "Minimum"), o.FormatAltitude(t.MinHeight)},
      {T("TrackProps.Altitude.Diff", "Difference"), o.FormatAltitude(t.HeightDiff)},
      {T("TrackProps.Altitude.Start", "Start Height"), o.FormatAltitude(t.StartHeight)},
      {T("TrackProps.Altitude.AboveStart", "Above Start"), o.FormatAltitude(t.AboveStart)}};
  if (airProject)
    altitude.rows.push_back(
        {T("TrackProps.Altitude.Accumulated", "Accumulated"), o.FormatAltitude(t.Accumulated)});
  groups.push_back(altitude);

  groups.push_back({WithUnit(T("TrackProps.Distance", "Distance"), o, utDistance),
                    tagNone,
                    {{T("TrackProps.Distance.Projection", "Projection"),
                      o.FormatDistance(t.ProjectedDistance, QStringLiteral("0.00"))},
                     {T("TrackProps.Distance.Linear", "Linear"),
                      o.FormatDistance(t.LinearDistance, QStringLiteral("0.00"))}}});
  groups.push_back({WithUnit(T("TrackProps.Speed", "Speed"), o, utSpeed),
                    tagNone,
                    {{T("TrackProps.Speed.Average", "Average"), o.FormatSpeed(t.AvgSpeed)},
                     {T("TrackProps.Speed.Maximum", "Maximum"), o.FormatSpeed(t.MaxSpeed)},
                     {T("TrackProps.Speed.Minimum", "Minimum"), o.FormatSpeed(t.MinSpeed)},
                     {T("TrackProps.Speed.Linear", "Linear"), o.FormatSpeed(t.LinearSpeed)}}});
  groups.push_back({WithUnit(T("TrackProps.Vario", "Vario"), o, utVario),
                    tagNone,
                    {{T("TrackProps.Vario.Average", "Average"), o.FormatVario(t.AvgVario)},
                     {T("TrackProps.Vario.Maximum", "Maximum"), o.FormatVario(t.MaxVario)},
                     {T("TrackProps.Vario.Minimum", "Minimum"), o.FormatVario(t.MinVario)}}});
  if (airProject)
    groups.push_back(
        {T("TrackProps.Glide", "Glide"),
         tagNone,
         {{T("TrackProps.Glide.Projection", "Projection"), o.FormatGlide(t.ProjectedGlide)},
          {T("TrackProps.Glide.Linear", "Linear"), o.FormatGlide(t.LinearGlide)}}});
  else
    groups.push_back(
        {T("TrackProps.Slope", "Slope"),
         tagNone,
         {{T("TrackProps.Slope.Projection", "Projection"), Slope(t, t.ProjectedDistance, o)},
          {T("TrackProps.Slope.Linear", "Linear"), Slope(t, t.LinearDistance, o)}}});
  return groups;
}

std::vector<TPropGroup> BuildRouteProps(const TGpsTrack& route, TOptions& options,
                                        const TMeasureTrackOptions& measure, bool airProject) {
  return {TaskGroup(route, options, measure, airProject)};
}
