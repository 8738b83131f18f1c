#pragma once
// Pictures of the records live in the project's "Pictures" folder. Opening a project copies
// every picture a record names by a full path into that folder under a dated name and makes
// the record name the copy.

#include <QDateTime>
#include <QString>

class TLogBookDef;

namespace project {

// When a picture was taken; an invalid time when unknown.
class ICaptureTime {
 public:
  virtual ~ICaptureTime() = default;
  virtual QDateTime CaptureTime(const QString& file) = 0;
};

// No capture time: pictures are copied without a date (the window uses the pictures' EXIF
// capture time, album/pictures). A file's modification time is no substitute: it changes with
// every copy and would be written into names and records for good.
class TUnknownCaptureTime : public ICaptureTime {
 public:
  QDateTime CaptureTime(const QString&) override { return {}; }
};

// The name a picture gets in picturesFolder: its file name with the capture date in front
// ("yyyy_MM_dd_") unless its 5th and 8th characters are both "_" (already dated) or the date
// is unknown, the extension lower-cased, and "(2)", "(3)", ... before the extension while a
// file of that name exists.
QString PictureCopyName(const QString& sourceFile, const QString& picturesFolder,
                        ICaptureTime& captureTime);

// Copies the pictures of the first picture-list field of the records into the project and
// rewrites the entries (a picture already in the Pictures folder keeps its file and loses its
// folder; one that cannot be copied keeps its full path). Gives the number of files copied;
// the logbook is marked modified when any was.
int CopyPicturesIntoProjectFolder(TLogBookDef& def, const QString& projectFolder,
                                  ICaptureTime& captureTime);

// Where a picture entry of a record is: an entry with a folder as it is; one without is looked
// for in Pictures, then in the project folder; empty when not found.
QString FindPicture(const QString& entry, const QString& projectFolder);

}  // namespace project
