// Records from semicolon-separated files: the line splitter, the typed conversions in a
// comma-decimal and a dot-decimal locale, the encodings, and the files refused as a whole.

#include "album/common/DateTime.h"
#include "album/logbook/LogBookDef.h"
#include "album/project/CsvImport.h"
#include "platform/ScriptedMessageBox.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each QChar is one UTF-16 code unit, written low byte first after the FF FE byte order mark.
QByteArray Utf16LeWithMark(const QString& text) {
  QByteArray out("\xFF\xFE", 2);
  for (QChar c : text) {
    out += char(c.unicode() & 0xFF);
    out += char(c.unicode() >> 8);
  }
  return out;
}

class CsvImportTest : public ::testing::Test {
 protected:
  // One "flights" table in an air project, with one field for each data type the import converts.
  CsvImportTest() {
    book.SetProjectType(projectAir);
    TTableDef& t = book.tables.AddNew();
    t.Name = "flights";
    const struct {
      const char* name;
      TDataType type;
    } fields[] = {{"date", dtDate},     {"location", dtString},   {"length", dtFloat},
                  {"count", dtInteger}, {"mountains", dtBoolean}, {"duration", dtShortTime},
                  {"total", dtLongTime}};
    for (const auto& f : fields) {
      TFieldDef& d = t.Fields.AddNew();
      d.Name = f.name;
      d.DataType = f.type;
    }
  }
  TTableDef& Table() { return book.tables[0]; }
  QString File(const QByteArray& bytes) {
    // The counter gives every call a new file, 1.csv, 2.csv and so on, so earlier files are not
    // overwritten.
    const QString path = dir.filePath(QString::number(++files) + ".csv");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // Imports bytes; the messages of the rows.
  bool Import(const QByteArray& bytes, const QLocale& locale = QLocale::c()) {
    // messages gets one entry per imported row, and box records the message boxes instead of
    // showing them.
    return ImportData(File(bytes), book, messages, *box, locale);
  }
  const TCellValue& Cell(int row, const char* field) {
    // The field is looked up by its name in the table definition.
    return Table().Data.Row(row)[std::size_t(Table().GetFieldIndex(field))];
  }

  platform::ScopedMessageBox box;
  QTemporaryDir dir;
  int files = 0;
  TLogBookDef book;
  QStringList messages;
};

}  // namespace

// Quotes may open and close in the middle of a cell: x"y;z"w gives one cell xy;zw. A doubled quote
// inside quotes stands for one quote, and a quote left open runs to the end of the line. An empty
// line still gives one empty cell.
TEST(CsvSplit, QuotesSemicolonsAndDoubledQuotes) {
  const struct {
    const char* line;
    QStringList cells;
  } cases[] = {
      {"a;b", {"a", "b"}},
      {"", {""}},
      {"a;", {"a", ""}},
      {";;", {"", "", ""}},
      {"\"Alps; north face with \"\"north\"\"\";x", {"Alps; north face with \"north\"", "x"}},
      {"x\"y;z\"w", {"xy;zw"}},
      {"\"open to the end;", {"open to the end;"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitCsvLine(QString::fromUtf8(c.line)), c.cells);
  }
}

TEST_F(CsvImportTest, TheFirstLinePlaysNoPartAndCellsAreTyped) {
  ASSERT_TRUE(
      Import("sep=;\r\n"
             "Date;LOCATION;length;count;mountains;duration;total\r\n"
             "2024-06-01;\"Alps; north face with \"\"north\"\"\";12.5;3;TRUE;10:30;x\r\n"
             "2024-06-02;Jura;;;0;;\r\n"
             "2024-06-03;Jura;1;12a;yes;;\r\n"));
  ASSERT_EQ(Table().Data.RowCount(), 3);
  // There is one message per row, and an empty one means no error. The third row fails on both
  // "12a" and "yes", but only the mountains error, its last, is kept.
  EXPECT_EQ(messages, QStringList({"", "", "Data error in column: mountains"}));
  EXPECT_EQ(Cell(0, "date"), TCellValue(TDateValue{EncodeDate(2024, 6, 1)}));
  EXPECT_EQ(Cell(0, "location"), TCellValue(QString("Alps; north face with \"north\"")));
  EXPECT_EQ(Cell(0, "length"), TCellValue(12.5));
  EXPECT_EQ(Cell(0, "count"), TCellValue(3));
  EXPECT_EQ(Cell(0, "mountains"), TCellValue(true));
  // The short time "10:30" is stored as the integer 1030.
  EXPECT_EQ(Cell(0, "duration"), TCellValue(1030));
  EXPECT_EQ(Cell(0, "total"), TCellValue(QString("x")));  // kept as text
  // Empty number and time cells leave the fields as a new row has them, without a message.
  EXPECT_TRUE(CellIsEmpty(Cell(1, "count")));
  EXPECT_TRUE(CellIsEmpty(Cell(1, "duration")));
  EXPECT_EQ(Cell(1, "mountains"), TCellValue(false));
  // "12a" leaves the field empty; the row's message is its last one.
  EXPECT_TRUE(CellIsEmpty(Cell(2, "count")));
  EXPECT_EQ(Cell(2, "mountains"), TCellValue(false));
  EXPECT_TRUE(book.Modified());
}

// Each locale reads its own dates and grouped numbers: "1.234,5" in de_DE, "1,234.5" in en_US. A
// time of day adds a fraction of a day, here 14:05 gives 845/1440, about 0.587.
TEST_F(CsvImportTest, NumbersDatesAndTimesFollowTheUsersLocale) {
  const struct {
    const char* locale;
    const char* line;
    double length;
    TDateTime date;
  } cases[] = {
      {"de_DE", "01.06.2024;12,5;10:30", 12.5, EncodeDate(2024, 6, 1)},
      {"de_DE", "01.06.24 14:05;1.234,5;9:05", 1234.5,
       EncodeDate(2024, 6, 1) + (14 * 60 + 5) / 1440.0},
      {"en_US", "6/1/2024;12.5;10:30 AM", 12.5, EncodeDate(2024, 6, 1)},
      {"en_US", "2024-06-01;1,234.5;10:30", 1234.5, EncodeDate(2024, 6, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.line);
    Table().Data.Clear();
    // The line "x" is skipped and the second line names the columns.
    ASSERT_TRUE(Import(QByteArray("x\ndate;length;duration\n") + c.line, QLocale(c.locale)));
    ASSERT_EQ(Table().Data.RowCount(), 1);
    EXPECT_EQ(messages, QStringList({""}));
    EXPECT_DOUBLE_EQ(std::get<double>(Cell(0, "length")), c.length);
    EXPECT_NEAR(std::get<TDateValue>(Cell(0, "date")).Date, c.date, 1e-6);
  }
  // The other locale's decimal separator and a text that is no date are reported.
  Table().Data.Clear();
  ASSERT_TRUE(Import("x\ndate;length;duration\n32.13.2024;12.5;25:99\n", QLocale("de_DE")));
  // The row keeps only its last message, which comes from the duration "25:99". The date cell ends
  // as 1970-01-01.
  EXPECT_EQ(messages, QStringList({"Not valid date: 25:99"}));
  EXPECT_EQ(Cell(0, "date"), TCellValue(TDateValue{EncodeDate(1970, 1, 1)}));
  Table().Data.Clear();
  ASSERT_TRUE(Import("x\nlocation;length\nJura;12.5\n", QLocale("de_DE")));
  // A dot decimal separator does not parse in de_DE, so the length is reported.
  EXPECT_EQ(messages, QStringList({"Data error in column: length"}));
}

// Four encodings of "Zürich" must give the same cell. Cells beyond the named columns are dropped
// without a message.
TEST_F(CsvImportTest, EncodingsByteOrderMarksAndExtraCells) {
  const QByteArray header = "x\nlocation;count\n";
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"UTF-8 mark", "\xEF\xBB\xBF" + header + "Z\xC3\xBCrich;1;ignored;more\n"},
      {"UTF-8", header + "Z\xC3\xBCrich;1\n"},
      {"Windows-1252", header + "Z\xFCrich;1\n"},
      {"UTF-16LE mark", Utf16LeWithMark(QString::fromUtf8(header) + u"Zürich;1\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Table().Data.Clear();
    ASSERT_TRUE(Import(c.bytes));
    ASSERT_EQ(Table().Data.RowCount(), 1);
    EXPECT_EQ(Cell(0, "location"), TCellValue(QString("Zürich")));
    EXPECT_EQ(Cell(0, "count"), TCellValue(1));
    EXPECT_EQ(messages, QStringList({""}));
  }
}

TEST_F(CsvImportTest, FilesRefusedAsAWholeImportNothing) {
  // A file of exactly the limit: one record whose notes fill it.
  const QByteArray start = "x\nlocation;count\nJura;1;";
  // Header, one record and a run of 'n' filler plus the newline add up to exactly
  // MaxRecordImportSize bytes. The limit is inclusive, and one byte more is refused below.
  const QByteArray exact = start + QByteArray(MaxRecordImportSize - start.size() - 1, 'n') + "\n";
  ASSERT_EQ(exact.size(), MaxRecordImportSize);
  ASSERT_TRUE(Import(exact));
  EXPECT_EQ(Table().Data.RowCount(), 1);
  EXPECT_EQ(box->Messages().size(), 0);
  Table().Data.Clear();

  // The start of a PNG picture.
  const QByteArray binary =
      QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20) + QByteArray(4000, '\0');
  const struct {
    const char* what;
    QByteArray bytes;
    QString message;
  } cases[] = {
      {"one byte too many", exact + " ", "File is to big to contain your records."},
      {"empty", "", "File has no columns definition"},
      {"one column", "x\nlocation\nJura\n", "File has no columns definition"},
      {"binary", binary, "File has no columns definition"},
      {"unknown column", "x\nlocation;glider;count\nJura;X;1\n",
       "Column \"glider\" is unknown for this project type (Air)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    box->Clear();
    // The modified flag is cleared before each case, so any change made by a refused import would
    // show.
    book.SetModified(false);
    EXPECT_FALSE(Import(c.bytes));
    // Each refused file shows exactly one message with an OK button and adds no row.
    ASSERT_EQ(box->Messages().size(), 1);
    EXPECT_EQ(box->Messages()[0].text, c.message);
    EXPECT_EQ(box->Messages()[0].buttons, platform::mbOK);
    EXPECT_EQ(Table().Data.RowCount(), 0);
    EXPECT_FALSE(book.Modified());
  }
  box->Clear();
  EXPECT_FALSE(ImportData(dir.filePath("missing.csv"), book, messages, *box));
  ASSERT_EQ(box->Messages().size(), 1);
  // The open failure is checked by prefix, because the system's error text follows it.
  EXPECT_TRUE(box->Messages()[0].text.startsWith("Error opening file (system error is: "));
}
