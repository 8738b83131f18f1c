// The record editor generated from the logbook definition, and the record import with its
// preview: the editor on its own over the shipped definitions, then both through the main
// window on the demo project as a user drives them.

#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "album/project/ProjectSettings.h"
#include "album/project/RecordList.h"
#include "album/ui/DurationEdit.h"
#include "album/ui/ImportRecordsDialog.h"
#include "album/ui/MainWindow.h"
#include "album/ui/PictureSelector.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/RecordEditor.h"
#include "album/ui/RecordsPage.h"
#include "album/ui/TextEditor.h"
#include "album/ui/TracksPage.h"
#include "platform/AppFolders.h"
#include "platform/ScriptedMessageBox.h"
#include "tests/album/ui/UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The shipped definition of a project type.
void LoadBase(TLogBookDef& book, TLogBookProjectType type) {
  TLocalizationItems translations;
  book.SetProjectType(type);
  book.LoadFromFile(BaseDefinitionFile(platform::DataFolder(), type), translations);
}

int Field(TLogBookDef& book, const char* name) {
  return book.tables[0].GetFieldIndex(QLatin1String(name));
}

QString Text(const TLogBookDef& book, int row, int field) {
  return CellText(book.tables[0].Data.Row(row)[std::size_t(field)]);
}

}  // namespace

TEST(RecordEditor, FormFollowsTheDefinitionAndLinksGroundHandling) {
  platform::ScopedMessageBox box;
  TLogBookDef book;
  LoadBase(book, projectAir);
  TTableDef& records = book.tables[0];
  for (const char* glider : {"Ozone", "Advance", "Ozone"}) {
    const int row = records.Data.Append();
    records.Data.Row(row)[std::size_t(Field(book, "glider"))] = QString(glider);
  }
  TRecordEditorContext context;
  context.logBook = &book;
  TRecordEditor editor(context, -1);
  EXPECT_EQ(editor.windowTitle(), "New Record");
  ASSERT_EQ(editor.Tabs()->count(), 2);
  EXPECT_EQ(editor.Tabs()->tabText(1), "More...");

  // One control per field, by type; an option offers the values used, sorted, once each.
  EXPECT_TRUE(qobject_cast<QCheckBox*>(editor.Control("mountains")));
  EXPECT_TRUE(qobject_cast<QDateEdit*>(editor.Control("date")));
  EXPECT_TRUE(qobject_cast<TDurationEdit*>(editor.Control("duration")));
  EXPECT_TRUE(qobject_cast<TfrmTextEditor*>(editor.Control("description")));
  EXPECT_EQ(editor.Control("fotolink"), editor.Pictures());
  auto* glider = qobject_cast<QComboBox*>(editor.Control("glider"));
  ASSERT_TRUE(glider);
  QStringList items;
  for (int i = 0; i < glider->count(); ++i)
    items << glider->itemText(i);
  EXPECT_EQ(items, QStringList({"Advance", "Ozone"}));
  EXPECT_EQ(editor.TrackListControl()->itemText(0), "<No track>");

  // A typed "12a" can never become a number: the field takes the digits only.
  auto* length = qobject_cast<QDoubleSpinBox*>(editor.Control("length"));
  ASSERT_TRUE(length);
  length->clear();
  QTest::keyClicks(length, "12a");
  EXPECT_DOUBLE_EQ(length->value(), 12);

  // Ground handling fills two fields and switches six off; unchecked, they come back as typed.
  auto* ground = qobject_cast<QCheckBox*>(editor.Control("ground_handling"));
  ASSERT_TRUE(ground);
  editor.show();
  ground->click();
  for (const char* name : {"launch_method", "type"})
    EXPECT_EQ(qobject_cast<QComboBox*>(editor.Control(name))->currentText(), "Ground handling");
  for (const char* name :
       {"type", "mountains", "best_duration", "launch_method", "trackname", "length"}) {
    EXPECT_FALSE(editor.Control(name)->isEnabled()) << name;
    EXPECT_FALSE(editor.Label(name)->isEnabled()) << name;
  }
  EXPECT_TRUE(editor.Control("glider")->isEnabled());
  editor.resize(760, 560);
  ASSERT_TRUE(editor.grab().save(ScreenshotPath("record-editor-air")));
  editor.Tabs()->setCurrentIndex(1);
  ASSERT_TRUE(editor.grab().save(ScreenshotPath("record-editor-air-more")));
  editor.Tabs()->setCurrentIndex(0);
  ground->click();
  for (const char* name : {"type", "launch_method", "length"})
    EXPECT_TRUE(editor.Control(name)->isEnabled()) << name;
  EXPECT_EQ(qobject_cast<QComboBox*>(editor.Control("type"))->currentText(), "Ground handling");

  // OK: a new row; untouched number fields stay empty, durations past a day keep their hours.
  qobject_cast<TDurationEdit*>(editor.Control("duration"))->SetValue(2505);
  editor.accept();
  ASSERT_EQ(editor.RowIndex(), 3);
  EXPECT_EQ(records.Data.Row(3)[std::size_t(Field(book, "duration"))], TCellValue(2505));
  EXPECT_EQ(records.Data.Row(3)[std::size_t(Field(book, "ground_handling"))], TCellValue(false));
  EXPECT_DOUBLE_EQ(std::get<double>(records.Data.Row(3)[std::size_t(Field(book, "length"))]), 12);
  // Fields left alone keep what a new row has (decimals 0, whole numbers and times nothing).
  EXPECT_EQ(records.Data.Row(3)[std::size_t(Field(book, "altitude_max"))], TCellValue(0.0));
  EXPECT_TRUE(CellIsEmpty(records.Data.Row(3)[std::size_t(Field(book, "best_duration"))]));
  EXPECT_EQ(Text(book, 3, Field(book, "type")), "Ground handling");
}

TEST(RecordEditor, GroundProjectFormAndAnEditThatKeepsWhatItDoesNotTouch) {
  platform::ScopedMessageBox box;
  TLogBookDef book;
  LoadBase(book, projectGround);
  TTableDef& records = book.tables[0];
  const int row = records.Data.Append();
  const int date = records.GetFieldIndex("date");
  ASSERT_GE(date, 0);
  // A date with a time of day, as a take-over or an import gives it.
  records.Data.Row(row)[std::size_t(date)] = TDateValue{45444.75};
  records.Data.Row(row)[std::size_t(Field(book, "length"))] = 12.345;
  const TTableDataRow before = records.Data.Row(row);
  TRecordEditorContext context;
  context.logBook = &book;
  TRecordEditor editor(context, row);
  EXPECT_EQ(editor.windowTitle(), "Edit Record");
  editor.resize(760, 560);
  editor.show();
  ASSERT_TRUE(editor.grab().save(ScreenshotPath("record-editor-ground")));
  editor.accept();
  // Nothing changed, not the time of the date nor the third decimal.
  for (int f = 0; f < records.Fields.Count(); ++f)
    EXPECT_EQ(records.Data.Row(row)[std::size_t(f)], before[std::size_t(f)])
        << records.Fields[f].Name.toStdString();
}

namespace {

QByteArray TripGpx() {
  QByteArray gpx = "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\"><trk><trkseg>";
  // 1 h 29 min 31 s from the first to the last point.
  for (int i = 0; i <= 10; ++i)
    gpx += QStringLiteral("<trkpt lat=\"%1\" lon=\"8.5\"><ele>%2</ele><time>%3</time></trkpt>")
               .arg(47.0 + i * 0.001, 0, 'f', 6)
               .arg(600 + 20 * i)
               .arg(QDateTime(QDate(2008, 7, 12), QTime(10, 0), Qt::UTC)
                        .addSecs(i * 537 + (i == 10 ? 1 : 0))
                        .toString(Qt::ISODate))
               .toUtf8();
  return gpx + "</trkseg></trk></gpx>";
}

QByteArray RecordsCsv(int count, const QList<int>& faulty) {
  QByteArray csv = "sep=;\r\ndate;location;length;mountains;description\r\n";
  for (int i = 0; i < count; ++i) {
    const QDate day = QDate(2010, 1, 1).addDays(i);
    csv += (faulty.contains(i) ? QByteArray("31.02.x") : day.toString("yyyy-MM-dd").toUtf8()) +
           ";Site " + QByteArray::number(i) + ";" + QByteArray::number(i % 50) + ".5;" +
           (i % 2 ? "TRUE" : "0") + ";\"flight; no. " + QByteArray::number(i) + "\"\r\n";
  }
  return csv;
}

}  // namespace

TEST(RecordEditor, NewRecordForAFlightThenEditAndImportRecordsThroughTheWindow) {
  DemoWindow demo;
  TMainForm& form = demo.form;
  platform::ScopedMessageBox& box = demo.box;
  const QTemporaryDir& sources = demo.sources;
  ASSERT_TRUE(form.Project().IsOpen());
  TLogBookDef& book = *form.Project().LogBook();
  const QString folder = form.Project().ProjectName();
  const int records = book.tables[0].Data.RowCount();

  // A new record for a new flight takes its values over, gets a picture and a comment.
  Write(sources.filePath("evening.gpx"), TripGpx());
  form.Tracks().ImportTrackFiles({sources.filePath("evening.gpx")}, false);
  form.Pages->setCurrentIndex(1);
  form.Pages->SelectTrackItem(form.Pages->FindTrackItem("evening"));
  const QString picture = sources.filePath("Summit.JPG");
  Write(picture, "a picture");
  WhenModal([&](QDialog& d) {
    auto& editor = static_cast<TRecordEditor&>(d);
    EXPECT_EQ(editor.TrackListControl()->currentText(), "evening");
    EXPECT_EQ(qobject_cast<TDurationEdit*>(editor.Control("duration"))->Value(), 130);
    EXPECT_EQ(qobject_cast<QDateEdit*>(editor.Control("date"))->date(), QDate(2008, 7, 12));
    EXPECT_DOUBLE_EQ(qobject_cast<QDoubleSpinBox*>(editor.Control("altitude_max"))->value(), 200);
    editor.Pictures()->ChooseFiles = [&] { return QStringList{picture}; };
    editor.Pictures()->AddButton()->click();
    auto* description = qobject_cast<TfrmTextEditor*>(editor.Control("description"));
    description->SetValue("Calm evening");
    EXPECT_EQ(description->GetPictureList(), "Summit.jpg;");
    ASSERT_EQ(description->ImagesPopupMenu->actions().size(), 2);
    EXPECT_EQ(description->ImagesPopupMenu->actions()[1]->text(), "Summit.jpg");
    editor.accept();
  });
  form.Records().NewLogRecordCommand();
  ASSERT_EQ(book.tables[0].Data.RowCount(), records + 1);
  const int row = records;
  EXPECT_EQ(Text(book, row, Field(book, "trackname")), "evening");
  EXPECT_EQ(Text(book, row, Field(book, "duration")), "130");
  EXPECT_EQ(Text(book, row, Field(book, "length")), "0");  // air project, no route measured
  EXPECT_EQ(Text(book, row, Field(book, "description")), "Calm evening");
  EXPECT_EQ(Text(book, row, Field(book, "fotolink")), "Summit.jpg;");
  EXPECT_TRUE(QFileInfo::exists(folder + "/Pictures/Summit.jpg"));
  EXPECT_FALSE(book.Modified());  // saved
  const int entry = book.Tracks.FindTrack("evening.gpx");
  ASSERT_GE(entry, 0);
  EXPECT_EQ(book.Tracks[entry].RecordID, row);

  // Reopened: the picture deleted and the editor cancelled keeps the file; with OK it goes.
  form.Pages->setCurrentIndex(0);
  form.Pages->SelectRecordRow(row);
  for (bool ok : {false, true}) {
    WhenModal([&](QDialog& d) {
      auto& editor = static_cast<TRecordEditor&>(d);
      EXPECT_EQ(editor.windowTitle(), "Edit Record");
      EXPECT_EQ(qobject_cast<TfrmTextEditor*>(editor.Control("description"))->GetValue(),
                "Calm evening");
      ASSERT_EQ(editor.Pictures()->List()->count(), 1);
      editor.Pictures()->List()->setCurrentRow(0);
      box->Answer(platform::mbYes);
      editor.Pictures()->DeleteButton()->click();
      EXPECT_EQ(editor.Pictures()->List()->count(), 0);
      EXPECT_TRUE(QFileInfo::exists(folder + "/Pictures/Summit.jpg"));
      qobject_cast<QLineEdit*>(editor.Control("location"))->setText("Uetliberg");
      EXPECT_EQ(editor.TrackListControl()->currentText(), "evening");
      editor.TrackListControl()->setCurrentIndex(0);  // "<No track>"
      if (ok)
        editor.accept();
      else
        editor.reject();
    });
    form.Records().EditLogRecordCommand();
    EXPECT_EQ(QFileInfo::exists(folder + "/Pictures/Summit.jpg"), !ok);
    EXPECT_EQ(Text(book, row, Field(book, "location")), ok ? "Uetliberg" : "");
  }
  EXPECT_EQ(Text(book, row, Field(book, "fotolink")), "");
  EXPECT_EQ(box->Messages().size(), 2);  // the two questions
  // "<No track>" stored an empty track name and unlinked the track.
  EXPECT_EQ(Text(book, row, Field(book, "trackname")), "");
  EXPECT_EQ(book.Tracks[book.Tracks.FindTrack("evening.gpx")].RecordID, -1);

  // Records from a spreadsheet: three faulty rows are marked and refused; the corrected file
  // goes in, and a preview never touches the project.
  const QString faulty = sources.filePath("faulty.csv");
  const QString good = sources.filePath("good.csv");
  Write(faulty, RecordsCsv(200, {3, 77, 150}));
  Write(good, RecordsCsv(200, {}));
  const int before = book.tables[0].Data.RowCount();
  WhenModal([&](QDialog& d) {
    auto& dialog = static_cast<TImportLogBookDialog&>(d);
    dialog.FileToImport()->setText(faulty);
    dialog.Preview(faulty);
    ASSERT_EQ(dialog.LogDataList()->topLevelItemCount(), 200);
    QList<int> red;
    for (int i = 0; i < 200; ++i)
      if (dialog.LogDataList()->topLevelItem(i)->foreground(1).color() == Qt::red) red << i;
    EXPECT_EQ(red, QList<int>({3, 77, 150}));
    EXPECT_EQ(dialog.LogDataList()->topLevelItem(77)->toolTip(1), "Not valid date: 31.02.x");
    // The columns of the record list: the site under its header.
    EXPECT_EQ(dialog.LogDataList()->headerItem()->text(2), "Launch site");
    EXPECT_EQ(dialog.LogDataList()->topLevelItem(5)->text(2), "Site 5");
    EXPECT_FALSE(dialog.OkBtn()->isEnabled());
    EXPECT_EQ(book.tables[0].Data.RowCount(), before);
    dialog.resize(900, 420);
    EXPECT_TRUE(dialog.grab().save(ScreenshotPath("import-preview")));
    dialog.reject();
  });
  form.Records().ImportLogBookCommand();
  EXPECT_EQ(book.tables[0].Data.RowCount(), before);
  EXPECT_FALSE(book.Modified());

  WhenModal([&](QDialog& d) {
    auto& dialog = static_cast<TImportLogBookDialog&>(d);
    dialog.FileToImport()->setText(good);
    dialog.Preview(good);
    EXPECT_TRUE(dialog.OkBtn()->isEnabled());
    dialog.OkBtn()->click();
  });
  form.Records().ImportLogBookCommand();
  ASSERT_EQ(book.tables[0].Data.RowCount(), before + 200);
  EXPECT_EQ(form.Pages->LogDataList->topLevelItemCount(), before + 200);
  EXPECT_EQ(Text(book, before + 7, Field(book, "description")), "flight; no. 7");
  EXPECT_EQ(Text(book, before + 7, Field(book, "mountains")), "True");
  EXPECT_FALSE(book.Modified());  // saved
  EXPECT_TRUE(box->Texts().size() == 2) << box->Texts().join("; ").toStdString();
  ASSERT_TRUE(form.close());
  // The next first start finds the demo project as shipped.
  QDir(folder).removeRecursively();
}
