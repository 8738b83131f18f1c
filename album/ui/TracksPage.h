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
class TElevationChartFrame;
class TTrackPoints;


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
  TTrackGroupping TrackGroupping() const { return fGroupping; }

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

  // Looking into a track (TracksPageViews.cpp): the elevation chart of the selected track and
  // the points dialog. The map follows both through the signals below.
  TElevationChartFrame* ElevationChart() const { return fChart; }
  // Draws track in the elevation chart (none: empty).
  void ShowElevationChart(TGpsTrack* track);
  // The shown track's points, values or route changed.
  void RefreshElevationChart();
  void ShowTrackPointsCommand();
  // The chart's and the points dialog's texts in the current language.
  void TranslateViews();
  // The points dialog (created at its first use; null before).
  TTrackPoints* TrackPointsDialog() const { return fPoints; }
  QAction* ShowTrackPointsAction;

  QAction* ImportTrackAction;
  QAction* DownloadFromGPSAction;
  QAction* RenameTrackAction;
  QAction* ExportTrackAction;
  QAction* GotoRecordAction;
  QAction* TrackGrouppingNoAction;
  QAction* TrackGrouppingYearAction;
  QAction* TrackGrouppingMonthAction;
  QMenu* GrouppingMenu;

 Q_SIGNALS:
  // The point of track under the chart's cursor or selected in the points dialog (-1: none):
  // the map highlights it.
  void PointHighlighted(TGpsTrack* track, int index);
  // The stretch marked on track changed (its points' ElevationMarked, between first and last):
  // the map redraws it.
  void StretchMarked(TGpsTrack* track, int first, int last);
  // The property view shows track: a marked stretch (a copy, alive until the next one) or a
  // whole loaded track.
  void TrackPropsWanted(TGpsTrack* track);

 private:
  void SelectionChanged();
  void CreateTrackViews(QMenu* menu);
  // The chart and the points dialog let go of tracks that are about to be freed (all, or
  // those of one name).
  void DropTrackViews(const QString& name = QString());
  void TrackSplit(TGpsTrack* track, const QString& newName);
  void PointsDeleted(TGpsTrack* track);

  IPageHost& fHost;
  TGpsTrackList fLoadedTracks;
  TGpsTrack* fMapTrack = nullptr;
  TTrackGroupping fGroupping = tgrNone;
  TElevationChartFrame* fChart = nullptr;
  TTrackPoints* fPoints = nullptr;
};
