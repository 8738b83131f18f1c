#pragma once
// The record view: an HTML view of the selected record (its comment, track thumbnail and
// pictures). It asks its owner for every image by source name and never reads a file itself;
// links are reported, never followed.

#include <QTextBrowser>

#include <functional>

class TRecordDataView : public QTextBrowser {
  Q_OBJECT
 public:
  explicit TRecordDataView(QWidget* parent = nullptr);

  // The image of a source name ("track", "smile:3", a picture's path); a null image when there
  // is none (yet).
  std::function<QImage(const QString&)> ImageNeeded;
  // The pop-up menu at a position of the viewport: built by the owner, given the address of
  // the link under the mouse (empty when none).
  std::function<void(QMenu& menu, const QString& address)> PreparePopup;

  // A new picture for a source name: drawn at once, without laying out the page again.
  void ImageChanged(const QString& name, const QImage& image);
  // The address of the link at a viewport position; empty when none.
  QString AddressAt(QPoint position) const { return anchorAt(position); }

  QVariant loadResource(int type, const QUrl& name) override;

 Q_SIGNALS:
  // A link was clicked: its address as the page holds it.
  void LinkClicked(const QString& address);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};
