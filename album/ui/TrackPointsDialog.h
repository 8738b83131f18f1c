#pragma once
// The track points dialog: every point of one loaded track in a table, each row coloured by the
// point's phase, and the commands that work point by point (detect the phases, set the start
// point, select the stop points, split the track, delete points). It stays above the main
// window without blocking it; the point selected here is marked in the elevation chart and on
// the map.

#include <QDialog>

#include <vector>

class IPageHost;
class QAction;
class QMenu;
class QTableView;
class TGpsTrack;
class TTrackPointsModel;

class TTrackPoints : public QDialog {
  Q_OBJECT
 public:
  TTrackPoints(IPageHost& host, QWidget* parent);
  ~TTrackPoints() override;

  // Shows the points of track (loaded, not owned) under its list name.
  void SetTrack(TGpsTrack* track, const QString& trackName);
  // The track is about to go: the dialog empties and closes.
  void DropTrack();
  TGpsTrack* Track() const { return fTrack; }
  // Column captions, commands and caption in the current language.
  void Translate();
  // Enablement of the commands from the selection.
  void UpdateActions();

  // The selected rows' point indices, ascending.
  std::vector<int> SelectedPoints() const;
  void SelectPoints(const std::vector<int>& points);

  void DetectPointsCommand();
  void SetStartPointCommand();
  void ShowStopPointsCommand();
  void SplitCommand();
  void DeleteCommand();

  QTableView* Points;
  QAction* DetectPointsAction;
  QAction* SetStartPointAction;
  QAction* ShowStopPointsAction;
  QAction* SplitAction;
  QAction* DeleteAction;
  QMenu* ActionsMenu;

 Q_SIGNALS:
  // The first selected point (-1: none) is marked in the chart and on the map.
  void PointSelected(TGpsTrack* track, int index);
  // The phases of the track changed (row colours, the map's colours).
  void PhasesChanged(TGpsTrack* track);
  // Points were deleted from the track, its file and registry entry updated.
  void PointsDeleted(TGpsTrack* track);
  // The track was split: its later points are the track newName now (maybe replacing one).
  void TrackSplit(TGpsTrack* track, const QString& newName);

 private:
  void SelectionChanged();

  IPageHost& fHost;
  TGpsTrack* fTrack = nullptr;
  QString fTrackName;
  TTrackPointsModel* fModel;
};
