#pragma once
// The page the record view shows for a record: its comment, its track thumbnail and its
// pictures as 200 x 200 thumbnails. Images are named by source: "track" (the track thumbnail),
// "smile:<i>" (a smiley) and a picture's full path; links are "showtrack" and the pictures'
// full paths.

#include <QString>
#include <QStringList>

namespace recordview {

// The headings in the user's language.
struct TRecordPageTexts {
  QString comment = QStringLiteral("Record comment");
  QString track = QStringLiteral("Track");
  QString pictures = QStringLiteral("Linked pictures");
};

// The full path of a picture entry: an entry with a folder as it is; one without is the file
// in the project's Pictures folder when that exists, else the file in the project folder
// (which may not exist: the view then shows that it is missing).
QString ResolvePictureEntry(const QString& entry, const QString& projectFolder);

// The page: the comment heading and the converted comment (line breaks as <br>); the track
// heading and the track thumbnail linked to "showtrack" when showTrack; then the heading of
// the pictures and a linked thumbnail of each picture, skipping a link that the page already
// holds, with a line break whenever the next thumbnail would pass clientWidth - 20 pixels.
QString BuildRecordPage(const QString& convertedComment, bool showTrack,
                        const QStringList& pictureFiles, int clientWidth,
                        const TRecordPageTexts& texts = {});

}  // namespace recordview
