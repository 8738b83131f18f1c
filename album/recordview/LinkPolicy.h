#pragma once
// Which addresses of the record view the album opens. A comment is text anyone may have
// written (it also arrives by CSV import), so its links are not trusted: "showtrack" stays
// inside the album, web and mail addresses go to the desktop's handler, and of files only the
// project's own pictures are opened. Anything else (a program, a file elsewhere, a script
// address) is refused.

#include <QString>
#include <QUrl>

namespace recordview {

enum class TLinkAction {
  ShowTrack,  // the record's track on the tracks page
  OpenUrl,    // an http, https, ftp or mailto address: the desktop opens url
  OpenFile,   // an existing picture file of the project: the desktop opens url (a file URL)
  Refuse,     // nothing is opened; the user is told
};

struct TLinkDecision {
  TLinkAction action = TLinkAction::Refuse;
  QUrl url;
};

// The picture files the album opens: .jpg, .jpeg, .png, .gif, .bmp, .tif, .tiff, .webp in any
// letter case.
bool IsPictureFileName(const QString& name);

// What to do with a link of the record view. A file is named by its path, by an entry of the
// project (found as a record's picture is found) or by a "file:" address; it is opened only
// when it exists, lies inside projectFolder (links followed) and is a picture file.
TLinkDecision DecideLink(const QString& address, const QString& projectFolder);

}  // namespace recordview
