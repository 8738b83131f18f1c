#pragma once
// The tracks page of the main window: the track list with its groups, the tracks loaded in this
// session, the track selected for the map and the views, and the commands on tracks (import,
// rename, export, delete, go to the record, grouping).

#include "album/project/TrackList.h"
#include "album/track/GpsTrackList.h"

#include <QObject>
#include <QStringList>

#include <functional>

class IPageHost;
class QAction;
class QMenu;
class TTracksDownload;


class TTracksPage : public QObject {
  Q_OBJECT
 public:
  // Creates the track actions and fills menu with them.
  TTracksPage(IPageHost& host, QMenu* menu, QObject* parent);

  void ImportTrackCommand();
  // The import of chosen files (the file dialog's part done); nmeaFilter: "NMEA Logs" chosen.
  void ImportTrackFiles(const QStringList& files, bool nmeaFilter);
  // "Download from GPS": the wizard, then what it brought into the project.
  void DownloadFromGPSCommand();
  // Stores what a wizard closed with OK brought: the chosen trips as project tracks (registered
  // and linked to the records naming them), the waypoints into the "Unsorted" waypoint folder.
  // Gives false after an error message, with nothing of the trips in the project.
  bool StoreDownload(TTracksDownload& wizard);
  void RenameTrackCommand();
  // Renames the selected track to newName; false when nothing changed.
  bool RenameSelectedTrack(const QString& newName);
  void ExportTrackCommand();
  // Exports the selected track to a file chosen with the filter "igc" or "gpx".
  bool ExportSelectedTrack(const QString& chosenFile, const QString& extension);
  // Deletes the selected track after "Are you sure ..."; the neighbour takes the selection.
  void DeleteSelected();
  void GotoRecordCommand();
  void SetTrackGroupping(TTrackGroupping groupping);

  // Rebuilds the list from the registry (keeping the selection), or only the lengths.
  void RefreshTrackList(bool lengthsOnly);
  // Forgets the loaded tracks (a project opened or closed).
  void Clear();
  // Loads a project track (once per session, any letter case of its name); nullptr after the
  // message.
  TGpsTrack* LoadTrack(const QString& trackName);
  // The loaded tracks of every selected track item (loading them as needed).
  QList<TGpsTrack*> SelectedTracks();
  // The track selected on the map: the loaded track of the one selected track item.
  TGpsTrack* MapTrack() const { return fMapTrack; }

  // Called after the selected track changed (loaded or gone): the routes page shows it.
  std::function<void(TGpsTrack*)> OnMapTrackChanged;

  QAction* ImportTrackAction;
  QAction* DownloadFromGPSAction;
  QAction* RenameTrackAction;
  QAction* ExportTrackAction;
  QAction* GotoRecordAction;
  QAction* TrackGrouppingNoAction;
  QAction* TrackGrouppingYearAction;
  QAction* TrackGrouppingMonthAction;
  QMenu* GrouppingMenu;

 private:
  void SelectionChanged();

  IPageHost& fHost;
  TGpsTrackList fLoadedTracks;
  TGpsTrack* fMapTrack = nullptr;
  TTrackGroupping fGroupping = tgrNone;
};
