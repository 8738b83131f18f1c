/*
 * Places a logbook record's pictures and writes positions back into them. PlaceRecordPictures
 * reads the picture field of a table row, resolves each entry to a file and reads the pictures
 * through ReadPictures. A picture without its own position gets the nearest track point in time
 * via PicturePointIndex. SetGpsCoordinatesInImages then writes these positions into pictures that
 * still hold none.
 */
#include "album/pictures/PicturePlacement.h"

#include "album/common/Progress.h"
#include "album/logbook/TableDef.h"
#include "album/pictures/ExifTool.h"
#include "album/pictures/PictureExif.h"
#include "album/project/ProjectPictures.h"
#include "album/track/GpsTrack.h"
#include "album/track/WayPoints.h"

#include <QFileInfo>

namespace pictures {

int PicturePointIndex(const TGpsTrack& track, quint32 time, qint64 cameraTimeZone) {
  if (time == 0) return -1;
  // Converts camera time to UTC. For time 10000 and cameraTimeZone 7200, t is 2800.
  const qint64 t = qint64(time) - cameraTimeZone;
  for (int a = 1; a < track.Points.Count(); ++a) {
    const qint64 before = track.Points[a - 1].time;
    const qint64 after = track.Points[a].time;
    // The first pair that brackets t is used. Between 2700 and 2900, t = 2800 is 100 from each,
    // the test fails, and the later index a is returned.
    if (before <= t && t <= after) return t - before < after - t ? a - 1 : a;
  }
  return -1;
}

std::unique_ptr<TGPSWayPointList> PlaceRecordPictures(const TTableDef& table, int row,
                                                      const QString& projectFolder,
                                                      const TGpsTrack* track,
                                                      qint64 cameraTimeZone, bool useExifTool) {
  const int field = table.GetPictureFieldIndex();
  // A table without a picture field, or a row out of range, gives null. A row too short for the
  // field gives an empty list.
  if (field < 0 || row < 0 || row >= table.Data.RowCount()) return nullptr;
  auto placed = std::make_unique<TGPSWayPointList>();
  const TTableDataRow& values = table.Data.Row(row);
  if (std::size_t(field) >= values.size()) return placed;
  QStringList paths;
  // Entries are separated by ';'. Blank entries and entries FindPicture cannot resolve are
  // skipped.
  for (const QString& part : CellText(values[std::size_t(field)]).split(';')) {
    const QString entry = part.trimmed();
    if (entry.isEmpty()) continue;
    const QString path = project::FindPicture(entry, projectFolder);
    if (!path.isEmpty()) paths << path;
  }
  for (std::unique_ptr<TGpsWayPoint>& wp : ReadPictures(paths, useExifTool)) {
    // A picture's own position always wins. The track is used only when a time lands inside its
    // span; otherwise the picture is dropped.
    if (!HasPosition(*wp)) {
      const int point = track ? PicturePointIndex(*track, wp->time, cameraTimeZone) : -1;
      if (point < 0) continue;
      const TGpsPoint& p = track->Points[point];
      wp->latitude = p.latitude;
      wp->longitude = p.longitude;
      wp->altitude = p.altitude;
    }
    placed->Add(std::move(wp));
  }
  return placed;
}

int SetGpsCoordinatesInImages(const TGPSWayPointList& placed, IProgress& progress,
                              QStringList* errors) {
  int written = 0;
  for (int i = 0; i < placed.Count(); ++i) {
    const TGpsWayPoint& wp = placed[i];
    progress.Start(QStringLiteral("Updating ") + QFileInfo(wp.name).fileName(), placed.Count());
    progress.Position(i);
    // Re-reads the file itself, so a picture that already holds a position is never overwritten,
    // and a placed entry without one is skipped.
    TGpsWayPoint own;
    ReadPicture(wp.name, own);
    if (HasPosition(own) || !HasPosition(wp)) continue;
    QString error;
    if (WritePicturePosition(wp.name, wp.latitude, wp.longitude, wp.altitude, &error))
      ++written;
    else if (errors)
      *errors << error;
  }
  // Called once after the loop, after every picture has been handled.
  progress.Finish();
  return written;
}

}  // namespace pictures
