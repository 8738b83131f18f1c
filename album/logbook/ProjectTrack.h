#pragma once
// Loading a project's track by its name: the GPX file in the track folder, its values and
// phases, and its stored measured route from the registry.

#include <QString>

#include <functional>
#include <memory>

class IProgress;
class TGpsTrack;
class TGpsTrackList;
class TTrackFiles;

struct TProjectTrackSource {
  QString TrackFolder;                  // the project's "GPS Tracks" folder
  const TTrackFiles* Registry = nullptr;  // the project's track registry (may be none)
  bool AirProject = false;
  // Names the restored route's points and recomputes its type and distance (the route check of
  // the measurement); none leaves the stored route as it is.
  std::function<void(TGpsTrack&)> CheckRoute;
};

// Loads <TrackFolder>/<trackName>.gpx (its GNSSALTTRK track when there is one, else its first),
// names it trackName, adds it to loaded and computes its values, the list's and its properties
// and its phases; restores its stored route. Shows "Track file "%s" not found on disk.",
// ""%s" is not a track file." or the file's error in the album's message box and gives none;
// a track without points gives none as well. Nothing is added to loaded on failure.
TGpsTrack* LoadTrack(const TProjectTrackSource& source, const QString& trackName,
                     TGpsTrackList& loaded, IProgress& progress);

// Only the first point of a project's track (for its date and start), or none; no messages.
std::unique_ptr<TGpsTrack> LoadFirstPointTrack(const QString& trackFolder, const QString& trackName);
