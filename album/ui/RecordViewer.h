#pragma once
// What the record view shows and does: the page of the selected record (comment with its
// markup and smileys, the track thumbnail drawn by an offscreen map, the pictures' thumbnails
// made on the loading thread and kept in the picture cache), its links, its pop-up menu
// ("Show Image Info", "Open Link", "Edit Description") and the "Edit Description" command.
//
// Links: "showtrack" selects the record's track on the tracks page; web and mail addresses and
// the project's own pictures are opened by the desktop; any other address is refused with a
// message (recordview/LinkPolicy.h).

#include "album/recordview/PictureCache.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class IPageHost;
class QAction;
class QMenu;
class TGpsTrack;
class TMapFrame;
class TRecordDataView;
class TTracksPage;

namespace recordview {
class TPictureLoader;
}

class TRecordViewer : public QObject {
  Q_OBJECT
 public:
  TRecordViewer(IPageHost& host, TTracksPage& tracks, QObject* parent);
  ~TRecordViewer() override;

  // Shows a row of the record table (-1 or no project: an empty view).
  void ShowRecord(int row);
  // Shows the shown record again (after a change of the record or of the language).
  void Refresh() { ShowRecord(fRow); }
  int Row() const { return fRow; }

  // The link callback: what the page's link at address leads to.
  void LinkClicked(const QString& address);
  // "Edit Description": the record's description in the large comment editor; the logbook is
  // marked modified and saved and the record shown again, also after Cancel.
  void EditRecordDescriptionCommand();

  // The picture files of the shown record (full paths) and the track thumbnail.
  const QStringList& RecordPictureFiles() const { return fRecordPictures; }
  const QImage& TrackPicture() const { return fTrackPicture; }
  const recordview::TPictureCache& Cache() const { return fCache; }
  // The image callback of the view.
  QImage ImageNeeded(const QString& name);
  // True while the loading thread has pictures of the cache to make.
  bool Loading() const;

  // Opens an address with the desktop's handler; tests replace it.
  std::function<bool(const QUrl&)> OpenUrl;
  // "Show image info" for a picture of a record; gives whether the picture was saved (default:
  // the picture information dialog).
  std::function<bool(const QString& path, int row)> ShowImageInfo;
  // "showtrack": selects the record's track on the tracks page.
  std::function<void()> ShowTrack;

  QAction* EditRecordDescriptionAction;
  QAction* ShowImageInfoAction;
  QAction* OpenLinkAction;

 private:
  TRecordDataView& View() const;
  QString ProjectFolder() const;
  void DrawTrackPicture(TGpsTrack* track);
  void LoadNext();
  void PictureLoaded(const QString& path, const QImage& thumbnail);
  void PreparePopup(QMenu& menu, const QString& address);
  void Open(const QUrl& url);

  IPageHost& fHost;
  TTracksPage& fTracks;
  QPointer<TRecordDataView> fView;
  int fRow = -1;
  QStringList fRecordPictures;
  recordview::TPictureCache fCache;
  std::unique_ptr<recordview::TPictureLoader> fLoader;
  std::unique_ptr<TMapFrame> fThumbnailMap;
  QImage fTrackPicture;
  QString fPopupAddress;
};
