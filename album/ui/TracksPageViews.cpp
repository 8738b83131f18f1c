// The tracks page's views into one track: the elevation chart below the map and the track
// points dialog, and what they tell the map and the property view.

#include "album/project/TrackCommands.h"
#include "album/track/GpsTrack.h"
#include "album/ui/ElevationChartFrame.h"
#include "album/ui/PageHost.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/TrackPointsDialog.h"
#include "album/ui/TracksPage.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QScrollBar>
#include <QTreeWidget>

void TTracksPage::CreateTrackViews(QMenu* menu) {
  TProjectPages& pages = fHost.ProjectPages();
  fChart = new TElevationChartFrame(pages.ChartArea);
  pages.ChartArea->layout()->addWidget(fChart);
  connect(fChart, &TElevationChartFrame::PointHighlighted, this,
          [this](int index) { Q_EMIT PointHighlighted(fChart->Track(), index); });
  connect(fChart, &TElevationChartFrame::StretchChanged, this,
          [this](int first, int last) { Q_EMIT StretchMarked(fChart->Track(), first, last); });
  connect(fChart, &TElevationChartFrame::PropsWanted, this, [this](TGpsTrack* track) {
    // The property view keeps its scroll position.
    QScrollBar* bar = fHost.ProjectPages().TrackProps->verticalScrollBar();
    const int position = bar->value();
    Q_EMIT TrackPropsWanted(track);
    bar->setValue(position);
  });

  ShowTrackPointsAction = NewMainAction(parent(), "ShowTrackPointsAction", "Show points");
  connect(ShowTrackPointsAction, &QAction::triggered, this, &TTracksPage::ShowTrackPointsCommand);
  menu->addAction(ShowTrackPointsAction);
}

void TTracksPage::ShowElevationChart(TGpsTrack* track) {
  fChart->ShowTrack(track);
}

void TTracksPage::RefreshElevationChart() {
  fChart->Refresh();
}

void TTracksPage::TranslateViews() {
  fChart->Translate();
  if (fPoints) fPoints->Translate();
}

void TTracksPage::DropTrackViews(const QString& name) {
  auto goes = [&name](const TGpsTrack* t) {
    return t && (name.isEmpty() || t->Name.compare(name, Qt::CaseInsensitive) == 0);
  };
  if (fChart && goes(fChart->Track())) fChart->ForgetTrack();
  if (fPoints && goes(fPoints->Track())) fPoints->DropTrack();
}

void TTracksPage::ShowTrackPointsCommand() {
  const QList<QTreeWidgetItem*> selected = fHost.ProjectPages().SelectedTrackItems();
  if (selected.size() != 1) return;
  const QString name = selected[0]->text(0);
  TGpsTrack* track = LoadTrack(name);
  if (!track) return;
  if (!fPoints) {
    fPoints = new TTrackPoints(fHost, fHost.DialogParent());
    connect(fPoints, &TTrackPoints::PointSelected, this, [this](TGpsTrack* t, int index) {
      if (fChart->Track() == t)
        fChart->SetCursorPoint(index);  // the chart tells the map
      else
        Q_EMIT PointHighlighted(t, index);
    });
    connect(fPoints, &TTrackPoints::TrackSplit, this, &TTracksPage::TrackSplit);
    connect(fPoints, &TTrackPoints::PointsDeleted, this, &TTracksPage::PointsDeleted);
  }
  fPoints->SetTrack(track, name);
  fPoints->show();
  fPoints->raise();
}

void TTracksPage::TrackSplit(TGpsTrack* track, const QString& newName) {
  // A loaded track of the new part's name was read from the file just replaced.
  if (fMapTrack && fMapTrack != track && fMapTrack->Name.compare(newName, Qt::CaseInsensitive) == 0)
    fMapTrack = nullptr;
  DropTrackViews(newName);
  tracks::ForgetLoadedTrack(fLoadedTracks, newName);
  if (fChart->Track() == track) fChart->Refresh();
  RefreshTrackList(false);
}

void TTracksPage::PointsDeleted(TGpsTrack* track) {
  if (fChart->Track() == track) {
    fChart->Refresh();
    Q_EMIT StretchMarked(track, fChart->Marking().StartPoint(), fChart->Marking().EndPoint());
  }
  RefreshTrackList(true);
}
