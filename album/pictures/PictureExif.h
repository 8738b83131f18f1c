#pragma once
// A picture's metadata through the EXIF library: the capture time, the GPS position and
// altitude, the information text of the picture information dialog; writing and removing the
// GPS position. A picture's metadata is held in a waypoint: name (the full path), latitude and
// longitude [deg] (both -2000 when the picture holds no position; -1000 or less counts as
// unknown), altitude [m] (0 when unknown) and time (Unix seconds of the capture time as the
// camera wrote it, 0 when unknown).

#include "album/project/ProjectPictures.h"

#include <QString>
#include <QStringList>

class TGpsWayPoint;

namespace pictures {

constexpr double kNoPosition = -2000;
// A coordinate at or below this is unknown.
constexpr double kUnknownPosition = -1000;

// Whether a waypoint holds a known position (latitude and longitude above -1000).
bool HasPosition(const TGpsWayPoint& wp);
// name := path, no position, altitude 0, time 0.
void ResetPictureWaypoint(TGpsWayPoint& wp, const QString& path);

// "yyyy:mm:dd hh:mm:ss" as Unix seconds, read as written (no zone); false for a text that is
// no such date-time, for a year below 2 (cameras write 0000:00:00 when their clock was never
// set) and for a time before 1970.
bool ExifDateTimeToUnix(const QString& text, quint32& unixSeconds);

// Reads one picture into wp (after ResetPictureWaypoint). The capture time is the EXIF original
// date-time, else the digitized one, else the image date-time. Gives false when nothing could
// be read; message (when given) then says why, and also notes a capture time that is no date:
//   "Error: Image file <path> does not exists"
//   "Error: Image file <path> is not a JPEG picture"
//   "Error: Image file <path> holds no EXIF data"
//   "Error: The EXIF data of <path> cannot be read: <reason>"
//   "The capture time of <path> is no date: <text>" (the rest is read)
// With info, the lines of the picture's information text (see PictureInfoLines); for a
// missing file the one line "Error: Image file <path> does not exists".
bool ReadPicture(const QString& path, TGpsWayPoint& wp, QStringList* info = nullptr,
                 QString* message = nullptr);

// Writes a position into a picture: GPS latitude and longitude as degrees, minutes and
// seconds rationals with their N/S and E/W references, the altitude as the rational
// (round(|altitude| x 10000), 10000) with its reference (0 above, 1 below sea level). The new
// picture is written to a temporary file beside it that then takes the picture's name, so a
// write that fails or is interrupted leaves the picture as it was. <path>_original is deleted
// when it exists. Gives false with error set when the picture cannot be read or written.
bool WritePicturePosition(const QString& path, double latitude, double longitude,
                          double altitude, QString* error = nullptr);
// Removes the GPS latitude, longitude and altitude (with their references) the same way.
bool RemovePicturePosition(const QString& path, QString* error = nullptr);

// Tests: the next picture write stops after half of the new file, as a crash or a full disk
// would stop it.
void InterruptNextPictureWrite();

// The capture time of a picture for copying pictures into a project; an invalid time when the
// picture holds none. The time is the camera's, taken as UTC for the name's date.
class TExifCaptureTime : public project::ICaptureTime {
 public:
  QDateTime CaptureTime(const QString& file) override;
};

}  // namespace pictures
