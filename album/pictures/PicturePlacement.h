#pragma once
// Placing a record's pictures on the map and on its track: a picture with a GPS position of its
// own keeps it; another is placed on the track point recorded closest to the moment it was
// taken. Writing the positions found into the pictures.

#include <QString>
#include <QtGlobal>

#include <memory>

class IProgress;
class TGpsTrack;
class TGPSWayPointList;
class TTableDef;

namespace pictures {

// The index of the track point a picture taken at camera time `time` [Unix s] lies on:
// t = time - cameraTimeZone [s, east positive] is UTC, computed signed; of the first pair of
// consecutive points with time(a-1) <= t <= time(a), the earlier one when t is closer to it,
// else the later one (half-way: the later). -1 when the picture has no time or lies outside the
// track's time span.
int PicturePointIndex(const TGpsTrack& track, quint32 time, qint64 cameraTimeZone);

// The pictures of a record placed: every entry of the first picture-list field of the row,
// resolved in the project (Pictures, then the project folder), read (ExifTool as well when
// useExifTool), and added with its own position, or with the position and altitude of its
// track point (track may be null). Pictures placed nowhere are left out. Null when the table
// has no picture-list field.
std::unique_ptr<TGPSWayPointList> PlaceRecordPictures(const TTableDef& table, int row,
                                                      const QString& projectFolder,
                                                      const TGpsTrack* track,
                                                      qint64 cameraTimeZone,
                                                      bool useExifTool = true);

// "Set GPS Coordinates In Images": every placed picture, in order, that holds no position of
// its own gets the placed one written into it (progress "Updating <file name>"). Gives the
// number of pictures written; errors collects the messages of those that could not be.
int SetGpsCoordinatesInImages(const TGPSWayPointList& placed, IProgress& progress,
                              QStringList* errors = nullptr);

}  // namespace pictures
