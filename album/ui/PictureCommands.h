#pragma once
// The main window's picture commands: the record's pictures placed on its track (kept on the
// record until a picture changes), "Set GPS Coordinates In Images" for the track shown, and the
// picture information dialog for one picture of a record.

#include <QObject>

class IPageHost;
class QAction;
class QMenu;
class TGPSWayPointList;
class TTracksPage;

class TPictureCommands : public QObject {
  Q_OBJECT
 public:
  // Adds "Set GPS Coordinates In Images" to menu.
  TPictureCommands(IPageHost& host, TTracksPage& tracks, QMenu* menu, QObject* parent);

  // The pictures of a record placed on the map and on its track when that is the track shown
  // (placed now unless the record keeps them from before); null when the record table has no
  // picture-list field.
  TGPSWayPointList* RecordPictures(int row);
  // Writes the placed positions into the pictures of the track shown that hold none.
  void SetGpsCoordinatesInImagesCommand();
  // Opens the picture information dialog for a picture of a record; when the picture was
  // saved, the record's pictures are placed again at their next use. Gives whether it was.
  bool ShowImageInfoCommand(const QString& path, int row);

  QAction* SetGpsCoordinatesInImagesAction;

 private:
  // The row of the record whose track is shown; -1 when none.
  int MapTrackRecord() const;
  QString ProjectFolder() const;

  IPageHost& fHost;
  TTracksPage& fTracks;
};
