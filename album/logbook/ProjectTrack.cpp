/*
 * Reads a project's GPX track by name through ReadTrackFile, which reports each failure as a
 * message instead of throwing. LoadTrack shows that message, or else adds the track to the loaded
 * list and computes its values and properties. It then restores the measured route stored in the
 * registry entry for "<name>.gpx", copying the route's points. LoadFirstPointTrack uses the same
 * reader without messages and keeps only the first point.
 */
#include "album/logbook/ProjectTrack.h"

#include "album/common/NumberText.h"
#include "album/common/Progress.h"
#include "album/locale/Localization.h"
#include "album/logbook/TrackFiles.h"
#include "album/track/GpsTrack.h"
#include "album/track/GpsTrackList.h"
#include "album/track/GpxFile.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>

namespace {

void ShowError(const QString& text) {
  platform::AppMessageBox().ShowMessage(text, platform::MsgIcon::Error, platform::mbOK);
}

// The chosen track of a file, read into a new track named trackName; none (with *message set)
// when the file is missing, unreadable or holds no track.
std::unique_ptr<TGpsTrack> ReadTrackFile(const QString& file, const QString& trackName,
                                         IProgress& progress, QString* message) {
  const QString shown = QDir::toNativeSeparators(file);
  QFile in(file);
  // Testing existence first gives a missing file its own message, distinct from a file that cannot
  // be opened or parsed.
  if (!in.exists()) {
    *message = FillIn(Tr("Main", "TrackNotFound", "Track file \"%s\" not found on disk."), {shown});
    return nullptr;
  }
  QString error;
  pugi::xml_document doc;
  if (!in.open(QIODevice::ReadOnly) || !ParseGpxDocument(in.readAll(), doc, &error)) {
    *message = FillIn(Tr("Main", "NotATrackFile", "\"%s\" is not a track file."), {shown});
    // The parser's own detail is appended in parentheses when it gave one.
    if (!error.isEmpty()) *message += " (" + error + ")";
    return nullptr;
  }
  const pugi::xml_node trk = ChooseProjectTrack(doc);
  // A parsed file without a usable track gets the same message, but with no detail.
  if (!trk) {
    *message = FillIn(Tr("Main", "NotATrackFile", "\"%s\" is not a track file."), {shown});
    return nullptr;
  }
  auto track = std::make_unique<TGpsTrack>();
  try {
    track->LoadFromXML(trk, progress);
  } catch (const EConvertError& e) {
    *message = shown + ": " + QString::fromUtf8(e.what());
    return nullptr;
  }
  track->Name = trackName;  // the file name wins over the name inside
  return track;
}

}  // namespace

TGpsTrack* LoadTrack(const TProjectTrackSource& source, const QString& trackName,
                     TGpsTrackList& loaded, IProgress& progress) {
  const QString file = source.TrackFolder + '/' + trackName + ".gpx";
  progress.Start(Tr("Main", "LoadingTrack", "Loading track..."), 100);
  QString message;
  std::unique_ptr<TGpsTrack> read = ReadTrackFile(file, trackName, progress, &message);
  // Progress is finished before any message box is shown, so it is closed on failure too.
  progress.Finish();
  if (!read) {
    ShowError(message);
    return nullptr;
  }
  // An empty track is dropped silently: no message is shown, it is not added to loaded, and the
  // unique_ptr frees it.
  if (read->Points.Count() == 0) return nullptr;

  TGpsTrack* track = read.get();
  // Ownership moves to loaded; track remains a pointer into that list.
  loaded.Add(std::move(read));
  track->CalculateValues();
  // The list's extremes are taken from the tracks' properties: the new one's come first.
  track->CalculateProperties();
  loaded.CalculateProperties();

  // The registry is keyed by the file name with its extension; with no registry or no entry, no
  // route is restored.
  const int entry = source.Registry ? source.Registry->FindTrack(trackName + ".gpx") : -1;
  const TTrackFilesData* stored = entry >= 0 ? &(*source.Registry)[entry] : nullptr;
  const bool hasRoute = stored && stored->routePoints && stored->routePoints->Count() > 0;
  // A start chosen for the stored route decides the flight phases (towing before it).
  if (hasRoute) track->RouteStartTime = stored->RouteStartTime;
  track->DetectPointTypes(source.AirProject);

  if (hasRoute) {
    track->Route = std::make_unique<TGpsTrack>();
    track->Route->RouteInfo = {stored->RouteType, double(stored->Length)};
    // Each stored point is copied with Assign into a new point, so the route owns its own points.
    for (const TGpsPoint& p : *stored->routePoints) {
      auto copy = std::make_unique<TGpsPoint>();
      copy->Assign(p);
      track->Route->Points.Add(std::move(copy));
    }
    // Computes positions and distances for the copies before CheckRoute sees the track.
    track->Route->CalculatePointsXY();
    track->Route->CalculateDistToPrev();
    if (source.CheckRoute) source.CheckRoute(*track);
  }
  return track;
}

std::unique_ptr<TGpsTrack> LoadFirstPointTrack(const QString& trackFolder, const QString& trackName) {
  QString message;
  std::unique_ptr<TGpsTrack> track =
      ReadTrackFile(trackFolder + '/' + trackName + ".gpx", trackName, NoProgress(), &message);
  if (!track || track->Points.Count() == 0) return nullptr;
  while (track->Points.Count() > 1) track->Points.Delete(track->Points.Count() - 1);
  return track;
}
