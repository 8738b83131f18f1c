#include "album/ui/RecordDataView.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QTextDocument>

TRecordDataView::TRecordDataView(QWidget* parent) : QTextBrowser(parent) {
  setObjectName(QStringLiteral("RecordView"));
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this,
          [this](const QUrl& url) { Q_EMIT LinkClicked(url.toString()); });
}

QVariant TRecordDataView::loadResource(int type, const QUrl& name) {
  if (type != QTextDocument::ImageResource) return {};
  QImage image;
  if (ImageNeeded) image = ImageNeeded(name.toString());
  // Never the file itself: a picture not made yet is an empty place of its size, which the
  // thumbnail fills when it arrives.
  if (image.isNull()) {
    image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
  }
  return image;
}

void TRecordDataView::ImageChanged(const QString& name, const QImage& image) {
  document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
  viewport()->update();
}

void TRecordDataView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  const QString address = anchorAt(viewport()->mapFrom(this, event->pos()));
  if (PreparePopup) PreparePopup(menu, address);
  if (!menu.isEmpty()) menu.exec(event->globalPos());
}
