/*
 * Loads one flight file as a standalone track through the album's own project-track loader. An IGC
 * file is cleaned, then converted by GPSBabel into flight.gpx in a temporary folder. Any suffix
 * other than a lowercase gpx is copied there under that name, and a .gpx file is read where it
 * lies. Any message the album raises while the scoped box lives becomes the error text.
 */
#include "tools/FlightFile.h"

#include "album/common/Progress.h"
#include "album/devicelink/GpsBabel.h"
#include "album/logbook/ProjectTrack.h"
#include "album/track/GpsTrack.h"
#include "album/track/GpsTrackList.h"
#include "platform/ScriptedMessageBox.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

std::unique_ptr<TGpsTrack> LoadFlightFile(const QString& fileName, QString& error) {
  platform::ScopedMessageBox box;  // the album's messages become the error text
  // Joins the captured messages with "; " and uses the fallback only if none were shown. It
  // returns nullptr, so each failure is a single return statement.
  auto failed = [&](const QString& fallback) {
    const QStringList shown = box->Texts();
    error = shown.isEmpty() ? fallback : shown.join(QStringLiteral("; "));
    return nullptr;
  };
  const QFileInfo info(fileName);
  if (!info.isFile()) return failed(QStringLiteral("file not found"));

  // The folder and its files are removed when the function returns, so the track must be loaded
  // within this scope.
  QTemporaryDir temp;
  QString folder = info.absolutePath();
  QString name = info.completeBaseName();
  // IGC is matched case-insensitively, but gpx is matched exactly. "Flight.GPX" is therefore
  // copied as flight.gpx.
  if (info.suffix().compare(QLatin1String("igc"), Qt::CaseInsensitive) == 0) {
    const QString cleaned = PrepareIgcForImport(fileName);
    if (cleaned.isEmpty()) return failed(QStringLiteral("the IGC file cannot be read"));
    folder = temp.path();
    name = QStringLiteral("flight");
    if (!ConvertWithGPSBabel(cleaned, folder + "/flight.gpx", QStringLiteral("igc"),
                             QStringLiteral("gpx")))
      return failed(QStringLiteral("GPSBabel could not convert the file"));
  } else if (info.suffix() != QLatin1String("gpx")) {
    // The track store reads <name>.gpx: other spellings are copied under that name.
    folder = temp.path();
    name = QStringLiteral("flight");
    if (!QFile::copy(fileName, folder + "/flight.gpx"))
      return failed(QStringLiteral("the file cannot be read"));
  }

  TGpsTrackList loaded;
  TProjectTrackSource source;
  source.TrackFolder = folder;
  source.AirProject = true;
  TGpsTrack* track = LoadTrack(source, name, loaded, NoProgress());
  if (!track) return failed(QStringLiteral("the track has no points"));
  // Takes the track out of the local list by its index, so the caller's unique_ptr owns it after
  // the list is gone.
  return std::unique_ptr<TGpsTrack>(loaded.Extract(loaded.IndexOf(track)));
}
