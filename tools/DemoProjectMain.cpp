// odyssa-demo-project [--ground] FOLDER FILE[=LABEL]...
//
// Builds an air project (with --ground a ground project) in FOLDER (its name is the project's
// name) from flight or walk files (GPX, or IGC through the album's GPSBabel import), the way the
// album imports and measures tracks: each becomes a track of "GPS Tracks" with its measured
// route in the registry (flights only), and a record of the logbook names it with date, site
// (LABEL), distance and duration. Used to make the demo projects shipped in data/demo; an
// existing logbook is replaced.

#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "album/logbook/ParseException.h"
#include "album/measure/DetectRoute.h"
#include "album/project/ProjectPaths.h"
#include "album/track/GpsTrack.h"
#include "platform/AppFolders.h"
#include "tools/FlightFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstdio>

namespace {

int Fail(const QString& text) {
  std::fprintf(stderr, "odyssa-demo-project: %s\n", qPrintable(text));
  return 1;
}

void SetCell(TTableDef& table, int row, const char* field, const TCellValue& value) {
  const int index = table.GetFieldIndex(QLatin1String(field));
  if (index >= 0) table.Data.Row(row)[std::size_t(index)] = value;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments().mid(1);
  const bool ground = !args.isEmpty() && args[0] == QLatin1String("--ground");
  if (ground) args.removeFirst();
  if (args.size() < 2) {
    std::fputs("usage: odyssa-demo-project [--ground] FOLDER FILE[=LABEL]...\n", stderr);
    return 2;
  }
  const TLogBookProjectType type = ground ? projectGround : projectAir;
  const QString folder = project::WithoutTrailingSeparator(QDir(args[0]).absolutePath());
  const QString trackFolder = project::TrackPath(folder);
  QDir().mkpath(trackFolder);
  QDir().mkpath(folder + QStringLiteral("/Pictures"));

  TLogBookDef def;
  def.SetProjectType(type);
  try {
    LoadProjectLogBook(def, project::LogBookFile(folder) + QStringLiteral(".none"),
                       platform::DataFolder(), Options(), LocalizationItems());
  } catch (const ParseException& e) {
    return Fail(e.Text());
  }
  def.SetProjectType(type);
  def.ProjectComments =
      ground ? QStringLiteral(
                   "A real walk to look around with; the flights are in the air demo "
                   "project beside this one (File > Recent Projects). Your own "
                   "projects go next to them: File > New Project...")
             : QStringLiteral(
                   "A few real flights to look around with; a walk is in the ground "
                   "demo project beside this one (File > Recent Projects). Your own "
                   "projects go next to them: File > New Project...");
  TTableDef& records = def.tables[0];

  for (const QString& arg : args.mid(1)) {
    const int eq = arg.indexOf('=');
    const QString file = eq > 0 ? arg.left(eq) : arg;
    const QString label = eq > 0 ? arg.mid(eq + 1) : QString();
    QString error;
    std::unique_ptr<TGpsTrack> track = LoadFlightFile(file, error);
    if (!track) return Fail(file + ": " + error);
    const TGpsPoint& first = track->Points.First();
    const QDateTime start = QDateTime::fromSecsSinceEpoch(first.time, Qt::UTC);
    track->Name = start.toString(QStringLiteral("yyyy-MM-dd")) + ' ' +
                  (label.isEmpty() ? QFileInfo(file).completeBaseName() : label);
    // Ground projects measure no flights: their length is the distance walked.
    TMeasureTrackOptions options;
    if (!ground) DetectRoute(*track, rtNone, options);
    if (!track->SaveToFileEx(trackFolder, &error)) return Fail(error);

    const int length = int(def.ProjectTrackDistance(*track) + 0.5);
    const TRouteInfo route = track->Route ? track->Route->RouteInfo : TRouteInfo{};
    const int entry =
        def.Tracks.AddTrack(track->Name + QStringLiteral(".gpx"), length, QString(), QString(),
                            start.date().year(), start.date().month(), first.longitude,
                            first.latitude, route.RouteType, int(track->RouteStartTime));
    if (track->Route) def.Tracks[entry].SetRoute(route, &track->Route->Points);

    const int row = records.Data.Append();
    SetCell(records, row, "date", TDateValue{std::floor(first.datetime)});
    if (route.RouteType != rtNone) SetCell(records, row, "type", QStringLiteral("Cross-country"));
    SetCell(records, row, "altitude_max", double(qRound(track->HeightDiff)));
    SetCell(records, row, "altitude_above_start", double(qRound(track->AboveStart)));
    SetCell(records, row, "altitude_absolute_max", double(qRound(track->MaxHeight)));
    const QString measured =
        ground ? QString()
               : QStringLiteral(", measured as ") + (route.RouteType == rtNone
                                                         ? QStringLiteral("no task")
                                                         : RouteTypeFileName(route.RouteType));
    SetCell(records, row, "description",
            QStringLiteral("%1 fixes from %2%3.")
                .arg(track->Points.Count())
                .arg(QFileInfo(file).fileName(), measured));
    SetCell(records, row, "location", label);
    SetCell(records, row, "trackname", track->Name);
    SetCell(records, row, "length", double(qRound(length / 10.0)) / 100);
    const qint64 seconds = qint64(track->Points.Last().time) - qint64(first.time);
    SetCell(records, row, "duration",
            QStringLiteral("%1%2")
                .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0')));
    std::printf("%s: %d points, %s %.2f km\n", qPrintable(track->Name), track->Points.Count(),
                qPrintable(RouteTypeFileName(route.RouteType)), route.Distance / 1000);
  }
  def.LinkTracksToRecords();
  QString error;
  if (!def.SaveToFile(project::LogBookFile(folder), &error)) return Fail(error);
  return 0;
}
