#include "album/ui/PictureCommands.h"

#include "album/logbook/LogBookDef.h"
#include "album/pictures/PicturePlacement.h"
#include "album/project/Preferences.h"
#include "album/track/GpsTrack.h"
#include "album/track/WayPoints.h"
#include "album/ui/ImageInfoDialog.h"
#include "album/ui/PageHost.h"
#include "album/ui/ProgressWindow.h"
#include "album/ui/TracksPage.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

TPictureCommands::TPictureCommands(IPageHost& host, TTracksPage& tracks, QMenu* menu,
                                   QObject* parent)
    : QObject(parent), fHost(host), fTracks(tracks) {
  SetGpsCoordinatesInImagesAction =
      NewMainAction(parent, "SetGpsCoordinatesInImagesAction", "Set GPS Coordinates In Images");
  connect(SetGpsCoordinatesInImagesAction, &QAction::triggered, this,
          &TPictureCommands::SetGpsCoordinatesInImagesCommand);
  if (menu) menu->addAction(SetGpsCoordinatesInImagesAction);
}

QString TPictureCommands::ProjectFolder() const {
  return QFileInfo(QDir::cleanPath(fHost.TrackFolder())).path();
}

int TPictureCommands::MapTrackRecord() const {
  TLogBookDef* book = fHost.LogBook();
  const TGpsTrack* track = fTracks.MapTrack();
  if (!book || !track) return -1;
  const int entry = book->Tracks.FindTrack(track->Name + QStringLiteral(".gpx"));
  return entry < 0 ? -1 : book->Tracks[entry].RecordID;
}

TGPSWayPointList* TPictureCommands::RecordPictures(int row) {
  TLogBookDef* book = fHost.LogBook();
  if (!book || book->tables.Count() == 0) return nullptr;
  TTableDef& table = book->tables[0];
  if (row < 0 || row >= table.Data.RowCount()) return nullptr;
  TTableDataRowClass& record = table.Data.GetRowClass(row);
  if (!record.PicturePoints) {
    const TGpsTrack* track = MapTrackRecord() == row ? fTracks.MapTrack() : nullptr;
    TWaitCursor wait;
    record.PicturePoints = pictures::PlaceRecordPictures(table, row, ProjectFolder(), track,
                                                         Preferences().CameraTimeZone);
  }
  return record.PicturePoints.get();
}

void TPictureCommands::SetGpsCoordinatesInImagesCommand() {
  const int row = MapTrackRecord();
  if (row < 0) return;
  TLogBookDef* book = fHost.LogBook();
  book->tables[0].Data.GetRowClass(row).PicturePoints.reset();  // placed by the track shown
  TGPSWayPointList* placed = RecordPictures(row);
  if (!placed || placed->Count() == 0) return;
  QStringList errors;
  {
    TProgressWindow progress(fHost.DialogParent());
    pictures::SetGpsCoordinatesInImages(*placed, progress, &errors);
  }
  if (!errors.isEmpty())
    platform::AppMessageBox().ShowMessage(errors.join('\n'), platform::MsgIcon::Error,
                                          platform::mbOK);
}

bool TPictureCommands::ShowImageInfoCommand(const QString& path, int row) {
  if (!ShowImageInfo(fHost.DialogParent(), path)) return false;
  TLogBookDef* book = fHost.LogBook();
  if (book && book->tables.Count() > 0 && row >= 0 && row < book->tables[0].Data.RowCount())
    book->tables[0].Data.GetRowClass(row).PicturePoints.reset();
  return true;
}
