#include "album/ui/RecordViewer.h"

#include "album/logbook/LogBookDef.h"
#include "album/project/RecordValues.h"
#include "album/recordview/CommentMarkup.h"
#include "album/recordview/LinkPolicy.h"
#include "album/recordview/PictureLoader.h"
#include "album/recordview/RecordPage.h"
#include "album/track/GpsTrack.h"
#include "album/ui/AlbumIcons.h"
#include "album/ui/ImageInfoDialog.h"
#include "album/ui/LegendFrame.h"
#include "album/ui/MapFrame.h"
#include "album/ui/PageHost.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/RecordDataView.h"
#include "album/ui/TextEditor.h"
#include "album/ui/TracksPage.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

namespace {

constexpr int kThumbnailSize = 200;
constexpr int kMapSize = 190;

}  // namespace

TRecordViewer::TRecordViewer(IPageHost& host, TTracksPage& tracks, QObject* parent)
    : QObject(parent), fHost(host), fTracks(tracks), fView(host.ProjectPages().RecordView) {
  OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  ShowImageInfo = [this](const QString& path, int) {
    return ::ShowImageInfo(fHost.DialogParent(), path);
  };

  EditRecordDescriptionAction =
      NewMainAction(parent, "EditRecordDescriptionAction", "Edit Description");
  connect(EditRecordDescriptionAction, &QAction::triggered, this,
          &TRecordViewer::EditRecordDescriptionCommand);
  ShowImageInfoAction = NewMainAction(this, "ShowImageInfoAction", "Show Image Info");
  connect(ShowImageInfoAction, &QAction::triggered, this, [this] {
    const QString path = fPopupAddress;
    if (ShowImageInfo && ShowImageInfo(path, fRow)) fCache.Reload(path);
    ShowRecord(fRow);
  });
  OpenLinkAction = NewMainAction(this, "OpenLinkAction", "Open Link");
  connect(OpenLinkAction, &QAction::triggered, this, [this] {
    LinkClicked(fPopupAddress);
    ShowRecord(fRow);
  });

  fLoader = std::make_unique<recordview::TPictureLoader>();
  connect(fLoader.get(), &recordview::TPictureLoader::Loaded, this, &TRecordViewer::PictureLoaded);

  TRecordDataView& view = View();
  view.ImageNeeded = [this](const QString& name) { return ImageNeeded(name); };
  view.PreparePopup = [this](QMenu& menu, const QString& address) { PreparePopup(menu, address); };
  connect(&view, &TRecordDataView::LinkClicked, this, &TRecordViewer::LinkClicked);
}

TRecordViewer::~TRecordViewer() {
  // The view may outlive this controller in the window: it must not call back any more.
  if (fView) {
    fView->ImageNeeded = nullptr;
    fView->PreparePopup = nullptr;
  }
}

TRecordDataView& TRecordViewer::View() const {
  return *fView;
}

QString TRecordViewer::ProjectFolder() const {
  return QFileInfo(QDir::cleanPath(fHost.TrackFolder())).path();
}

void TRecordViewer::ShowRecord(int row) {
  TRecordDataView& view = View();
  const int shown = fRow;
  TLogBookDef* book = fHost.LogBook();
  if (!book || book->tables.Count() == 0 || row < 0 || row >= book->tables[0].Data.RowCount()) {
    fRow = -1;
    fRecordPictures.clear();
    view.document()->clear();
    view.clear();
    return;
  }
  fRow = row;
  const TTableDef& table = book->tables[0];
  const TTableDataRow& values = table.Data.Row(row);
  const auto cell = [&values](int field) {
    return field >= 0 && std::size_t(field) < values.size() ? CellText(values[std::size_t(field)])
                                                            : QString();
  };
  const QString folder = ProjectFolder();
  fRecordPictures.clear();
  for (const QString& entry : PictureListEntries(cell(table.GetPictureFieldIndex())))
    fRecordPictures << recordview::ResolvePictureEntry(entry, folder);
  fCache.ShowRecordPictures(fRecordPictures);

  const QString trackName = cell(table.GetTrackFieldIndex());
  const bool hasTrack =
      !trackName.isEmpty() && book->Tracks.FindTrack(trackName + QStringLiteral(".gpx")) >= 0;
  DrawTrackPicture(hasTrack ? fTracks.LoadTrack(trackName) : nullptr);

  recordview::TRecordPageTexts texts;
  texts.comment = MainText("RecordComment", "Record comment");
  texts.track = MainText("RecordTrack", "Track");
  texts.pictures = MainText("RecordLinkedPictures", "Linked pictures");
  const QString comment = recordview::ConvertCommentMarkup(
      cell(table.GetDescriptionFieldIndex()),
      [&folder](const QString& name) { return recordview::ResolvePictureEntry(name, folder); });
  const QString page = recordview::BuildRecordPage(comment, hasTrack, fRecordPictures,
                                                   view.viewport()->width(), texts);
  const int scroll = view.verticalScrollBar()->value();
  view.document()->clear();
  view.setHtml(page);
  view.ImageChanged(QStringLiteral("track"), fTrackPicture);
  if (row == shown) view.verticalScrollBar()->setValue(scroll);
  LoadNext();
}

void TRecordViewer::DrawTrackPicture(TGpsTrack* track) {
  fTrackPicture = QImage(kThumbnailSize, kThumbnailSize, QImage::Format_ARGB32_Premultiplied);
  fTrackPicture.fill(Qt::white);
  QPainter p(&fTrackPicture);
  if (track) {
    if (!fThumbnailMap)
      fThumbnailMap =
          std::make_unique<TMapFrame>(TMapFrame::TThumbnail{}, QSize(kMapSize, kMapSize));
    fThumbnailMap->LegendFrame->SetLegendType(
        fHost.ProjectPages().MapFrame->LegendFrame->Legend().LegendType);
    // The thumbnail's colours are the track's own; those of the main map come back after.
    std::vector<TColor> colors;
    colors.reserve(std::size_t(track->Points.Count()));
    for (const TGpsPoint& point : track->Points)
      colors.push_back(point.color);
    fThumbnailMap->ShowTrack(track);
    p.save();
    p.translate(6, 6);
    p.setClipRect(0, 0, kMapSize, kMapSize);
    fThumbnailMap->PaintMap(p, QSize(kMapSize, kMapSize));
    p.restore();
    fThumbnailMap->ShowTrack(nullptr);
    for (int i = 0; i < track->Points.Count() && std::size_t(i) < colors.size(); ++i)
      track->Points[i].color = colors[std::size_t(i)];
  } else {
    QFont font = p.font();
    font.setPixelSize(20);
    p.setFont(font);
    p.setPen(View().palette().color(QPalette::Highlight));
    p.drawText(QRect(5, 90, kMapSize, 40), Qt::AlignHCenter | Qt::AlignTop,
               MainText("SNoTrack", "No track"));
  }
  p.setPen(QPen(QColor(0, 128, 0), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(QPolygon({QPoint(5, 5), QPoint(195, 5), QPoint(195, 195), QPoint(5, 195)}));
}

QImage TRecordViewer::ImageNeeded(const QString& name) {
  if (name == QLatin1String("track")) return fTrackPicture;
  if (name.startsWith(QLatin1String("smile:"))) {
    bool ok = false;
    const int index = name.mid(6).toInt(&ok);
    return ok ? icons::Smiley(index) : QImage();
  }
  const QUrl url(name);
  for (const recordview::TPictureCache::TEntry& e : fCache.Entries())
    if (e.path == name || QUrl(e.path) == url) return e.thumbnail;
  // An image the comment names: wanted from now on, made by the loading thread.
  if (fRow >= 0) {
    fCache.Add(recordview::ResolvePictureEntry(name, ProjectFolder()));
    LoadNext();
  }
  return {};
}

bool TRecordViewer::Loading() const {
  return fLoader->Busy() || !fCache.NextToLoad().isEmpty();
}

void TRecordViewer::LoadNext() {
  if (fLoader->Busy()) return;
  const QString next = fCache.NextToLoad();
  if (next.isEmpty()) return;
  const QPalette palette = View().palette();
  recordview::TThumbnailStyle style;
  style.window = palette.color(QPalette::Window);
  style.highlight = palette.color(QPalette::Highlight);
  style.notFound = MainText("PictureNotFound", "File \"%s\" not found");
  style.cannotOpen = MainText("PictureCannotOpen", "The file %s cannot be opened.");
  style.badFormat = MainText("PictureBadFormat", "%s is not a picture this program can read.");
  fLoader->Load(next, style);
}

void TRecordViewer::PictureLoaded(const QString& path, const QImage& thumbnail) {
  if (fCache.Deliver(path, thumbnail)) View().ImageChanged(path, thumbnail);
  LoadNext();
}

void TRecordViewer::Open(const QUrl& url) {
  if (OpenUrl) OpenUrl(url);
}

void TRecordViewer::LinkClicked(const QString& address) {
  const recordview::TLinkDecision link = recordview::DecideLink(address, ProjectFolder());
  switch (link.action) {
    case recordview::TLinkAction::ShowTrack:
      if (ShowTrack) ShowTrack();
      return;
    case recordview::TLinkAction::OpenUrl:
    case recordview::TLinkAction::OpenFile:
      Open(link.url);
      return;
    case recordview::TLinkAction::Refuse:
      platform::AppMessageBox().ShowMessage(
          MainText("LinkRefused",
                   "This address is not opened: only web and mail addresses and the "
                   "project's own pictures are.") +
              QStringLiteral("\n") + address,
          platform::MsgIcon::Warning, platform::mbOK);
      return;
  }
}

void TRecordViewer::PreparePopup(QMenu& menu, const QString& address) {
  fPopupAddress = address;
  ShowImageInfoAction->setText(MainText("ShowImageInfo", "Show Image Info"));
  OpenLinkAction->setText(MainText("OpenLink", "Open Link"));
  const QString suffix = QFileInfo(address).suffix().toLower();
  if (address.contains(QStringLiteral("://")))
    menu.addAction(OpenLinkAction);
  else if (!address.isEmpty() && QFileInfo(address).isFile() &&
           (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")))
    menu.addAction(ShowImageInfoAction);
  if (!menu.isEmpty()) menu.addSeparator();
  menu.addAction(EditRecordDescriptionAction);
}

void TRecordViewer::EditRecordDescriptionCommand() {
  TLogBookDef* book = fHost.LogBook();
  const int row = fRow;
  if (!book || book->tables.Count() == 0 || row < 0 || row >= book->tables[0].Data.RowCount())
    return;
  TTableDef& table = book->tables[0];
  const int description = table.GetDescriptionFieldIndex();
  if (description < 0) return;
  TTableDataRow& values = table.Data.Row(row);
  if (values.size() < std::size_t(table.Fields.Count()))
    values.resize(std::size_t(table.Fields.Count()));
  TTextEditor dialog(fHost.DialogParent());
  dialog.ShowHelp = [this](const QString& topic) { fHost.ShowHelp(topic); };
  dialog.Editor->ShowHelp = dialog.ShowHelp;
  dialog.Editor->SetValue(CellText(values[std::size_t(description)]));
  if (const int pictures = table.GetPictureFieldIndex(); pictures >= 0)
    dialog.Editor->SetPicturesList(CellText(values[std::size_t(pictures)]));
  if (dialog.exec() == QDialog::Accepted)
    values[std::size_t(description)] = dialog.Editor->GetValue();
  book->SetModified(true);
  fHost.SaveLogBook();
  fHost.ProjectPages().RefreshRecordLine(table, row);
  ShowRecord(row);
}
