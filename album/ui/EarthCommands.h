#pragma once
// The Google Earth commands of the tracks page: show the selected tracks in Google Earth (the
// player window) and export them as a coloured KML file.

#include "album/track/GpsTrackList.h"
#include "album/ui/GePlayerWindow.h"

#include <QObject>
#include <QPointer>

class IPageHost;
class QAction;
class QMenu;
class TTracksPage;

class TEarthCommands : public QObject {
  Q_OBJECT
 public:
  TEarthCommands(IPageHost& host, TTracksPage& tracks, QMenu* menu, QObject* parent);

  void ShowOnGECommand();
  void ExportKmlCommand();
  // Writes the selected tracks, coloured by altitude, to fileName; false after a message.
  bool ExportSelectedTracks(const QString& fileName);
  TGePlayerWindow* Player() const { return fPlayer; }

  QAction* ShowOnGEAction;
  QAction* ExportKmlAction;

 private:
  // Copies of the selected tracks with their extremes; false after a message when none is
  // selected.
  bool CollectSelected(TGpsTrackList& into);

  IPageHost& fHost;
  TTracksPage& fTracks;
  TGpsTrackList fSelected;  // the tracks the player window shows
  QPointer<TGePlayerWindow> fPlayer;
};
