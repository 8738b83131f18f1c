#include "album/ui/RoutesPage.h"

#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "album/project/Preferences.h"
#include "album/project/TrackCommands.h"
#include "album/project/TrackList.h"
#include "album/project/TrackProps.h"
#include "album/track/GpsTrack.h"
#include "album/ui/AlbumIcons.h"
#include "album/ui/MapFrame.h"
#include "album/ui/PageHost.h"
#include "album/ui/ProgressWindow.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/TracksPage.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

TRoutesPage::TRoutesPage(IPageHost& host, TTracksPage& tracks, QMenu* menu, QObject* parent)
    : QObject(parent), fHost(host), fTracks(tracks) {
  struct TMeasureAction {
    QAction** action;
    const char* name;
    const char* caption;
    TRouteType rt;
  };
  const TMeasureAction measures[] = {
      {&MeasureTrackAction, "MeasureTrackAction", "Measure Track", rtNone},
      {&OpenDistanceAction, "OpenDistanceAction", "Open Distance", rtOD},
      {&ReturnFlightAction, "ReturnFlightAction", "Return Flight", rtReturn},
      {&TurnpointFlightAction, "TurnpointFlightAction", "Turnpoint Flight", rtPPM},
      {&FAITriangleAction, "FAITriangleAction", "FAI Triangle", rtTriFAI},
      {&PPMLivingstoneAction, "PPMLivingstoneAction", "Turn Points Livingstone", rtPPMLiv},
  };
  for (const TMeasureAction& m : measures) {
    *m.action = NewMainAction(parent, m.name, m.caption);
    (*m.action)->setIcon(icons::RouteImage(RouteTypeImageIndex(m.rt)));
    const TRouteType rt = m.rt;
    connect(*m.action, &QAction::triggered, this, [this, rt] { MeasureTrackCommand(rt); });
  }
  menu->addAction(MeasureTrackAction);
  QMenu* calcBest = menu->addMenu(QStringLiteral("Calculate Best"));
  calcBest->menuAction()->setObjectName(QStringLiteral("CalcBestMenuAction"));
  calcBest->addActions({OpenDistanceAction, ReturnFlightAction, TurnpointFlightAction,
                        FAITriangleAction, PPMLivingstoneAction});
}

void TRoutesPage::ShowTrack(TGpsTrack* track) {
  TProjectPages& pages = fHost.ProjectPages();
  if (track)
    pages.ShowTrackProps(
        BuildTrackProps(*track, Options(), Preferences().MeasureOptions, fHost.AirProject()));
  else
    pages.ClearTrackProps();
}

void TRoutesPage::MeasureTrackCommand(TRouteType rt) {
  TLogBookDef* book = fHost.LogBook();
  TGpsTrack* mapTrack = fTracks.MapTrack();
  if (!book || !mapTrack) return;
  TGpsTrack& track = *mapTrack;
  {
    TProgressWindow progress(fHost.DialogParent());
    TWaitCursor wait;
    tracks::MeasureTrack(*book, track, rt, Preferences().MeasureOptions, platform::AppMessageBox(),
                         progress);
  }
  ShowRoute(track);
}

void TRoutesPage::RouteEdited(TGpsTrack& track) {
  TLogBookDef* book = fHost.LogBook();
  if (!book) return;
  tracks::UpdateTracksRouteData(*book, track);
  book->SetModified(true);
  ShowRoute(track);
}

void TRoutesPage::ShowRoute(TGpsTrack& track) {
  TLogBookDef* book = fHost.LogBook();
  if (!book) return;
  // The task rows, the list item, the map and the chart's route labels follow the new route.
  fTracks.RefreshElevationChart();
  TProjectPages& pages = fHost.ProjectPages();
  if (pages.TrackProps->topLevelItemCount() == 0) ShowTrack(&track);
  const TTaskValues values = TaskValues(track, Options(), Preferences().MeasureOptions);
  for (QTreeWidgetItemIterator it(pages.TrackProps); *it; ++it)
    switch ((*it)->data(0, Qt::UserRole).toInt()) {
      case tagTaskDistance:
        (*it)->setText(1, values.distance);
        break;
      case tagTaskType:
        (*it)->setText(1, values.type);
        break;
      case tagTaskScore:
        (*it)->setText(1, values.score);
        break;
      default:
        break;
    }
  QTreeWidgetItem* item = pages.FindTrackItem(track.Name);
  pages.SetTrackRoute(
      item, track.Route ? values.distance + ' ' + Options().UnitText(utDistance) : QString(),
      RouteTypeImageIndex(track.Route ? track.Route->RouteInfo.RouteType : rtNone));
  const int entry = book->Tracks.FindTrack(track.Name + QStringLiteral(".gpx"));
  if (entry >= 0 && book->Tracks[entry].RecordID >= 0 && book->tables.Count() > 0)
    pages.RefreshRecordLine(book->tables[0], book->Tracks[entry].RecordID);
  pages.MapFrame->Repaint();
}
