#include "album/project/ImportFormats.h"

#include <QStringList>

namespace {

const TImportFormat kFormats[] = {
    {"gpx", "GPS Exchange Format", irOwnGpx, nullptr},
    {"igc", "FAI/IGC Flight Recorder Data Format", irIgc, "igc"},
    {"trk", "CompeGPS", irGpsBabel, "compegps"},
    {"xml", "Garmin Logbook XML", irGpsBabel, "xml"},
    {"plt", "OziExplorer", irGpsBabel, "ozi"},
    {"pdb", "Cetus For Palm", irIgcViaGpsBabel, "cetus"},
    {"mps", "MapSource", irGpsBabel, "mapsource"},
    {"", "NMEA Logs", irGpsBabel, "nmea"},
};

// The first five formats make up the dialog's "Tracks" entry.
constexpr int kTrackFilterRows = 5;

const TWaypointImportFormat kWaypointFormats[] = {
    {"wpt", "CompeGPS", "compegps"},
    {"gpx", "GPS Exchange Format", nullptr},
    {"ozi", "OziExplorer", "ozi"},
    {"gdb", "Garmin MapSource", "gdb"},
    {"cup", "SeeYou", "cup"},
};

const TImportFormat& NmeaFormat() { return kFormats[std::size(kFormats) - 1]; }

}  // namespace

std::span<const TImportFormat> ImportFormats() { return kFormats; }

const TImportFormat* FindImportFormat(QStringView extension, bool nmea) {
  for (const TImportFormat& format : kFormats)
    if (*format.extension && extension.compare(QLatin1String(format.extension),
                                               Qt::CaseInsensitive) == 0)
      return &format;
  return nmea ? &NmeaFormat() : nullptr;
}

QString ImportFilter() {
  QStringList tracks, entries;
  for (int i = 0; i < kTrackFilterRows; ++i)
    tracks << QStringLiteral("*.") + QLatin1String(kFormats[i].extension);
  entries << QStringLiteral("Tracks (") + tracks.join(u' ') + u')';
  for (const TImportFormat& format : kFormats) {
    const QString pattern = *format.extension
                                ? QStringLiteral("*.") + QLatin1String(format.extension)
                                : QStringLiteral("*");
    entries << QLatin1String(format.filterName) + QStringLiteral(" (") + pattern + u')';
  }
  entries << QStringLiteral("All Files (*)");
  return entries.join(QStringLiteral(";;"));
}

bool IsNmeaFilter(const QString& chosenFilter) {
  return chosenFilter.startsWith(QLatin1String(NmeaFormat().filterName));
}

std::span<const TWaypointImportFormat> WaypointImportFormats() { return kWaypointFormats; }

const TWaypointImportFormat* FindWaypointImportFormat(QStringView extension) {
  for (const TWaypointImportFormat& format : kWaypointFormats)
    if (extension.compare(QLatin1String(format.extension), Qt::CaseInsensitive) == 0)
      return &format;
  return nullptr;
}

QString WaypointImportFilter() {
  QStringList all, entries;
  for (const TWaypointImportFormat& format : kWaypointFormats) {
    const QString pattern = QStringLiteral("*.") + QLatin1String(format.extension);
    all << pattern;
    entries << QLatin1String(format.filterName) + QStringLiteral(" (") + pattern + u')';
  }
  entries.prepend(QStringLiteral("All supported formats (") + all.join(u' ') + u')');
  entries << QStringLiteral("All Files (*)");
  return entries.join(QStringLiteral(";;"));
}
