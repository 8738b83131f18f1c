// The record view on the demo project: records shown one after another while their picture
// thumbnails are made on the loading thread, a missing picture's framed "not found" thumbnail,
// the track thumbnail, where links lead (the desktop is never really asked: OpenUrl records),
// the pop-up menu, and a comment written in the comment editor with the tool bar, a smiley and
// a picture, shown back in the view. Screenshots: record-view.png, comment-editor.png.

#include "album/logbook/LogBookDef.h"
#include "album/ui/MapFrame.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/RecordDataView.h"
#include "album/ui/RecordViewer.h"
#include "album/ui/RecordsPage.h"
#include "album/ui/SmileysWindow.h"
#include "album/ui/TextEditor.h"
#include "tests/album/pictures/TestPictures.h"
#include "tests/album/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The image names and link addresses of the view's page, in order.
struct TPageParts {
  QStringList images, links;
};

TPageParts PageParts(const QTextDocument& doc) {
  TPageParts parts;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (format.isImageFormat()) parts.images << format.toImageFormat().name();
      if (format.isAnchor() && !parts.links.contains(format.anchorHref()))
        parts.links << format.anchorHref();
    }
  return parts;
}

// Pixels of an image near a colour.
int CountNear(const QImage& image, QColor color, int tolerance = 40) {
  int n = 0;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x) {
      const QColor c = rgb.pixelColor(x, y);
      if (std::abs(c.red() - color.red()) < tolerance &&
          std::abs(c.green() - color.green()) < tolerance &&
          std::abs(c.blue() - color.blue()) < tolerance)
        ++n;
    }
  return n;
}

class RecordView : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(form.Project().IsOpen());
    book = form.Project().LogBook();
    TTableDef& table = book->tables[0];
    folder = form.Project().ProjectName();
    const QString pictures = folder + "/Pictures/";
    QDir().mkpath(pictures);
    testpictures::MakePicture(pictures + "launch.jpg", "2019:06:15 10:00:00", QColor(200, 0, 200));
    testpictures::MakePicture(pictures + "summit.jpg", "2019:06:15 11:00:00", QColor(0, 0, 160));
    testpictures::SetGps(pictures + "summit.jpg", 46.5, 7.5);
    const int pictureField = table.GetPictureFieldIndex();
    const int description = table.GetDescriptionFieldIndex();
    ASSERT_GE(pictureField, 0);
    ASSERT_GE(description, 0);
    QFile broken(pictures + "broken.jpg");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no picture");
    broken.close();
    table.Data.Row(0)[std::size_t(pictureField)] =
        QStringLiteral("launch.jpg;summit.jpg;missing.jpg;broken.jpg");
    table.Data.Row(0)[std::size_t(description)] = QStringLiteral(
        "Great ;) day :?: [b]really[/b]\nsee [url=https://example.org]the site[/url]");
    table.Data.Row(1)[std::size_t(pictureField)] = QStringLiteral("summit.jpg;");
    viewer.OpenUrl = [this](const QUrl& url) {
      opened << url;
      return true;
    };
  }

  TMainForm& form = window.form;
  DemoWindow window;
  TRecordViewer& viewer = *window.form.Records().Viewer;
  TRecordDataView& view = *window.form.Pages->RecordView;
  TLogBookDef* book = nullptr;
  QString folder;
  QList<QUrl> opened;
};

TEST_F(RecordView, RecordsShownWhileThumbnailsLoadWithTrackAndMissingPicture) {
  // One record after another, without waiting for the pictures.
  for (int row = 0; row < book->tables[0].Data.RowCount(); ++row) {
    form.Pages->SelectRecordRow(row);
    EXPECT_EQ(viewer.Row(), row);
  }
  form.Pages->SelectRecordRow(0);
  ASSERT_EQ(viewer.Row(), 0);
  const QString pictures = folder + "/Pictures/";
  const QString missing = folder + "/missing.jpg";
  const QString broken = pictures + "broken.jpg";
  EXPECT_EQ(viewer.RecordPictureFiles(),
            QStringList({pictures + "launch.jpg", pictures + "summit.jpg", missing, broken}));
  EXPECT_GE(viewer.Cache().Limit(), 14);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.Loading(); }, 20000));

  // The page: comment with smileys and a link, the track, the three pictures (the missing one
  // linked as well).
  const TPageParts parts = PageParts(*view.document());
  EXPECT_EQ(parts.images, QStringList({"smile:15", "smile:17", "track", pictures + "launch.jpg",
                                       pictures + "summit.jpg", missing, broken}));
  EXPECT_EQ(parts.links, QStringList({"https://example.org", "showtrack", pictures + "launch.jpg",
                                      pictures + "summit.jpg", missing, broken}));
  EXPECT_TRUE(view.toPlainText().contains("Great"));

  // Thumbnails: the picture inside a frame; the one with a position has the marker; the
  // missing one is the frame with the "not found" text in the highlight colour.
  const QColor highlight = view.palette().color(QPalette::Highlight);
  const auto thumb = [&](const QString& path) {
    const recordview::TPictureCache::TEntry* e = viewer.Cache().Find(path);
    return e ? e->thumbnail : QImage();
  };
  const QImage launch = thumb(pictures + "launch.jpg");
  const QImage summit = thumb(pictures + "summit.jpg");
  const QImage gone = thumb(missing);
  ASSERT_EQ(launch.size(), QSize(200, 200));
  ASSERT_EQ(gone.size(), QSize(200, 200));
  EXPECT_GT(CountNear(launch, QColor(200, 0, 200)), 188 * 130);
  EXPECT_EQ(QColor(launch.pixel(5, 100)), highlight);
  EXPECT_EQ(CountNear(launch.copy(0, 0, 20, 20), QColor(210, 40, 40)), 0);
  EXPECT_GT(CountNear(summit.copy(0, 0, 20, 20), QColor(210, 40, 40)), 10);  // position marker
  EXPECT_EQ(QColor(gone.pixel(5, 100)), highlight);
  EXPECT_EQ(QColor(gone.pixel(195, 100)), highlight);
  EXPECT_GT(CountNear(gone.copy(6, 6, 188, 188), highlight), 100);  // the text
  EXPECT_EQ(CountNear(gone, QColor(200, 0, 200)), 0);
  // A file that is no picture: its own text, also framed.
  const QImage unreadable = thumb(broken);
  ASSERT_EQ(unreadable.size(), QSize(200, 200));
  EXPECT_EQ(QColor(unreadable.pixel(5, 100)), highlight);
  EXPECT_GT(CountNear(unreadable.copy(6, 6, 188, 188), highlight), 100);
  EXPECT_NE(unreadable, gone);

  // The track thumbnail: the track inside the green frame.
  const QImage track = viewer.TrackPicture();
  EXPECT_EQ(QColor(track.pixel(5, 5)), QColor(0, 128, 0));
  EXPECT_EQ(QColor(track.pixel(195, 195)), QColor(0, 128, 0));
  EXPECT_GT(200 * 200 - CountNear(track.copy(6, 6, 189, 189), Qt::white, 8), 100);

  // What the window shows holds the thumbnails that arrived after the page was built.
  qobject_cast<QSplitter*>(view.parentWidget())->setSizes({150, 650});
  QApplication::processEvents();
  const QImage shown = view.viewport()->grab().toImage();
  EXPECT_GT(CountNear(shown, QColor(200, 0, 200)), 188 * 100);
  ASSERT_TRUE(form.grab().save(ScreenshotPath("record-view")));

  // A record without a registered track: no track part, the "No track" thumbnail.
  TTableDef& table = book->tables[0];
  const int row = table.Data.Append();
  table.Data.Row(row).resize(std::size_t(table.Fields.Count()));
  table.Data.Row(row)[std::size_t(table.GetTrackFieldIndex())] = QStringLiteral("not registered");
  form.Records().Refill();
  form.Pages->SelectRecordRow(row);
  ASSERT_EQ(viewer.Row(), row);
  EXPECT_FALSE(PageParts(*view.document()).images.contains("track"));
  EXPECT_GT(CountNear(viewer.TrackPicture().copy(6, 80, 188, 40), highlight), 20);
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(window.box->Texts().isEmpty()) << window.box->Texts().join("; ").toStdString();
}

TEST_F(RecordView, LinksStayInTheAlbumOrGoToTheDesktopOrAreRefused) {
  form.Pages->SelectRecordRow(0);
  const QString launch = QFileInfo(folder + "/Pictures/launch.jpg").canonicalFilePath();
  // "showtrack" selects the record's track and never reaches the desktop.
  Q_EMIT view.anchorClicked(QUrl("showtrack"));
  EXPECT_EQ(form.Pages->currentIndex(), 1);
  ASSERT_EQ(form.Pages->SelectedTrackItems().size(), 1);
  EXPECT_EQ(form.Pages->SelectedTrackItems()[0]->text(0), "2019-06-15 D3P");
  EXPECT_TRUE(opened.isEmpty());

  const struct {
    QString address;
    QUrl opens;  // empty: refused
  } cases[] = {
      {"https://example.org/a?b=1", QUrl("https://example.org/a?b=1")},
      {"mailto:ann@example.org", QUrl("mailto:ann@example.org")},
      {folder + "/Pictures/launch.jpg", QUrl::fromLocalFile(launch)},
      {"javascript:alert(1)", {}},
      {"/bin/sh", {}},
      {"file:///etc/passwd", {}},
      {folder + "/" + QFileInfo(folder).fileName() + ".tra", {}},  // the logbook: no picture
  };
  for (const auto& c : cases) {
    opened.clear();
    window.box->Clear();
    viewer.LinkClicked(c.address);
    if (c.opens.isEmpty()) {
      EXPECT_TRUE(opened.isEmpty()) << c.address.toStdString();
      ASSERT_EQ(window.box->Texts().size(), 1) << c.address.toStdString();
      EXPECT_TRUE(window.box->Texts()[0].contains(c.address));
    } else {
      EXPECT_EQ(opened, QList<QUrl>({c.opens})) << c.address.toStdString();
      EXPECT_TRUE(window.box->Texts().isEmpty());
    }
  }

  // A click on a picture of the page (its path holds blanks) opens it.
  opened.clear();
  Q_EMIT view.anchorClicked(QUrl(folder + "/Pictures/launch.jpg"));
  EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(launch)}));

  // The pop-up menu: "Open Link" over an address, "Show Image Info" over a JPEG, and always
  // "Edit Description".
  form.Pages->setCurrentIndex(0);
  const struct {
    QString address;
    QStringList actions;
  } menus[] = {
      {"https://example.org", {"OpenLinkAction", "", "EditRecordDescriptionAction"}},
      {launch, {"ShowImageInfoAction", "", "EditRecordDescriptionAction"}},
      {folder + "/missing.jpg", {"EditRecordDescriptionAction"}},
      {"", {"EditRecordDescriptionAction"}},
  };
  for (const auto& m : menus) {
    QMenu menu;
    view.PreparePopup(menu, m.address);
    QStringList names;
    for (QAction* a : menu.actions())
      names << a->objectName();
    EXPECT_EQ(names, m.actions) << m.address.toStdString();
  }
}

TEST_F(RecordView, CommentWrittenWithTheToolbarAndASmileyIsShownBack) {
  form.Pages->SelectRecordRow(1);
  ASSERT_EQ(viewer.Row(), 1);
  const auto select = [](QPlainTextEdit* memo, const QString& word) {
    QTextCursor cursor = memo->textCursor();
    const int at = int(memo->toPlainText().indexOf(word));
    cursor.setPosition(at);
    cursor.setPosition(at + int(word.size()), QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
  };
  TTableDef& table = book->tables[0];
  const QString before = CellText(table.Data.Row(1)[std::size_t(table.GetDescriptionFieldIndex())]);
  EXPECT_TRUE(before.contains("fixes"));
  bool shown = false;
  WhenModal([&](QDialog& d) {
    auto* editor = qobject_cast<TTextEditor*>(&d);
    ASSERT_TRUE(editor);
    TfrmTextEditor& frame = *editor->Editor;
    EXPECT_FALSE(frame.ExpandButton->isEnabled());
    EXPECT_EQ(frame.GetValue(), before);
    frame.SetValue("Hello wind");
    select(frame.Memo, "Hello");
    frame.BoldButton->click();
    EXPECT_EQ(frame.GetValue(), "[b]Hello[/b] wind");
    select(frame.Memo, "wind");
    frame.SmileyButton->click();
    TSmilesWnd& smileys = TSmilesWnd::Instance(&frame);
    EXPECT_TRUE(smileys.isVisible());
    // The editor with the smiley window beside its button, as one picture.
    QImage shot = editor->grab().toImage();
    {
      QPainter p(&shot);
      p.drawPixmap(editor->mapFromGlobal(smileys.pos()), smileys.grab());
    }
    EXPECT_TRUE(shot.save(ScreenshotPath("comment-editor")));
    smileys.Button(15)->click();
    EXPECT_FALSE(smileys.isVisible());
    EXPECT_EQ(frame.GetValue(), "[b]Hello[/b] wind:wink:");
    // The picture menu: the image command, then the record's picture; the reference goes in
    // at the caret.
    QTextCursor end = frame.Memo->textCursor();
    end.movePosition(QTextCursor::End);
    frame.Memo->setTextCursor(end);
    const QList<QAction*> items = frame.ImagesPopupMenu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->objectName(), "SelectedIsImageUrl");
    EXPECT_EQ(items[1]->text(), "summit.jpg");
    items[1]->trigger();
    EXPECT_EQ(frame.GetValue(), "[b]Hello[/b] wind:wink:[img]summit.jpg[/img]");
    shown = true;
    editor->accept();
  });
  viewer.EditRecordDescriptionAction->trigger();
  ASSERT_TRUE(shown);
  EXPECT_EQ(CellText(table.Data.Row(1)[std::size_t(table.GetDescriptionFieldIndex())]),
            "[b]Hello[/b] wind:wink:[img]summit.jpg[/img]");
  EXPECT_FALSE(book->Modified());  // saved
  // Shown back: bold text, the wink, the picture from the comment (not repeated below).
  const QString summit = folder + "/Pictures/summit.jpg";
  const TPageParts parts = PageParts(*view.document());
  EXPECT_EQ(parts.images, QStringList({"smile:15", summit, "track"}));
  EXPECT_TRUE(view.toPlainText().contains("Hello wind"));
  bool bold = false;
  for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().text() == "Hello")
        bold = it.fragment().charFormat().fontWeight() >= QFont::Bold;
  EXPECT_TRUE(bold);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.Loading(); }, 20000));
  EXPECT_FALSE(viewer.Cache().Find(summit)->thumbnail.isNull());
  EXPECT_TRUE(opened.isEmpty());
}

}  // namespace
