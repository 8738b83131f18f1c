/*
 * Checks that table rows from a project file are read by position into typed cell values, and that
 * they are written back by DefToXML. A row shorter than the field list is padded to the field
 * count, and extra values in a longer row are kept. Boolean, date and float text are converted
 * without regard to the user's locale. The last test drives the row API on the fixture's table:
 * Append, CollectDistinctValues, Signature, DeleteRow and the Next cursor.
 */
#include "LogBookTestSupport.h"

#include <QLocale>

TEST_F(LogBookTest, RowsAreReadByPositionAndTyped) {
  Load(LogBookFixtures() + "/project.tra");
  const TTableData& data = def.tables[0].Data;
  const TTableDef& t = def.tables[0];
  ASSERT_EQ(data.RowCount(), 3);
  // Every row is expected to have exactly this many cells, except the row that carries an extra
  // value.
  const int fields = t.Fields.Count();

  const TTableDataRow& full = data.Row(0);
  ASSERT_EQ(int(full.size()), fields);
  EXPECT_EQ(full[0], TCellValue(TDateValue{EncodeDate(2008, 3, 15)}));
  EXPECT_EQ(full[1], TCellValue(QString("Monte & Co <north>")));
  // Fields are found by name, so the test does not depend on column order; leading, trailing and
  // doubled blanks survive reading.
  EXPECT_EQ(full[t.GetFieldIndex("s")], TCellValue(QString("  two  blanks  ")));
  EXPECT_EQ(full[t.GetFieldIndex("b")], TCellValue(true));
  EXPECT_EQ(full[t.GetFieldIndex("i")], TCellValue(-42));
  EXPECT_EQ(full[t.GetFieldIndex("f")], TCellValue(12.5));
  EXPECT_EQ(full[t.GetFieldIndex("st")], TCellValue(QString("945")));
  // Multi-line text keeps its CR LF pair and its double quotes.
  EXPECT_EQ(full[t.GetFieldIndex("m")], TCellValue(QString("line 1\r\nline 2 \"quoted\"")));
  EXPECT_EQ(full[t.GetFieldIndex("u")], TCellValue(QString("https://example.org/?a=1&b=2")));

  // Fewer values than fields: the typed defaults fill the rest; the 18991230 date is empty;
  // the misnamed element <x> is simply the fifth value.
  const TTableDataRow& shortRow = data.Row(1);
  ASSERT_EQ(int(shortRow.size()), fields);
  EXPECT_EQ(shortRow[0], TCellValue());
  EXPECT_EQ(shortRow[4], TCellValue(true));  // ground_handling read from <x>1</x>
  EXPECT_EQ(shortRow[t.GetFieldIndex("b")], TCellValue(false));
  EXPECT_EQ(shortRow[t.GetFieldIndex("f")], TCellValue(0.0));
  // Unlike b and f, which take false and 0.0, a missing i stays an empty value.
  EXPECT_EQ(shortRow[t.GetFieldIndex("i")], TCellValue());

  // More values than fields are kept; unreadable dates stay text, bad numbers give 0.
  const TTableDataRow& longRow = data.Row(2);
  // The one surplus value becomes cell index fields, past the last defined field.
  ASSERT_EQ(int(longRow.size()), fields + 1);
  EXPECT_EQ(longRow[0], TCellValue(QString("2008-03-15")));
  EXPECT_EQ(longRow[t.GetFieldIndex("b")], TCellValue(false));  // "yes"
  EXPECT_EQ(longRow[t.GetFieldIndex("i")], TCellValue(0));     // "12a"
  EXPECT_EQ(longRow[t.GetFieldIndex("f")], TCellValue(1e20));
  EXPECT_EQ(longRow[size_t(fields)], TCellValue(QString("kept")));

  // Saved lines are indented by 16 blanks and end in CR LF; 1e20 is written as "1E20", and an
  // empty date is written as 18991230.
  const QByteArray saved = def.DefToXML();
  EXPECT_TRUE(saved.contains("                <date>2008-03-15</date>\r\n"));
  EXPECT_TRUE(saved.contains("                <c>kept</c>\r\n"));
  EXPECT_TRUE(saved.contains("                <date>18991230</date>\r\n"));  // empty date
  EXPECT_TRUE(saved.contains("                <f>1E20</f>\r\n"));
}

TEST_F(LogBookTest, BooleansAndDates) {
  struct Case {
    const char* text;
    TCellValue boolean;
    TCellValue date;
  };
  // Each text goes into both the boolean field and the date field. Only "TRUE", "true" and "1"
  // read as true. Eight-digit text decodes as year, month and day when that day exists; 1900 is
  // not a leap year, so 19000229 stays text.
  const Case cases[] = {
      {"TRUE", true, QString("TRUE")},
      {"true", true, QString("true")},
      {"1", true, QString("1")},
      {"yes", false, QString("yes")},
      {"", false, QString("")},
      {"20080315", false, TDateValue{EncodeDate(2008, 3, 15)}},
      {"20000229", false, TDateValue{EncodeDate(2000, 2, 29)}},
      {"19000229", false, QString("19000229")},  // no such day
      {"18991230", false, TCellValue()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TLogBookDef d;
    // In field order, b is cell 0 and d is cell 1.
    MergeProjectText(d, QByteArray("<logbook><table name=\"t\"><field name=\"b\" dataType=\"boolean\"/>"
                                   "<field name=\"d\" dataType=\"date\"/><data><r><b>") +
                            c.text + "</b><d>" + c.text + "</d></r></data></table></logbook>");
    EXPECT_EQ(d.tables[0].Data.Row(0)[0], c.boolean);
    EXPECT_EQ(d.tables[0].Data.Row(0)[1], c.date);
  }
}

TEST_F(LogBookTest, FloatsIgnoreTheUsersLocale) {
  // The old default is restored before any expectation runs, so the German default cannot outlive
  // this test.
  const QLocale saved;
  // German uses a decimal comma, so locale-aware parsing would misread "12.5".
  QLocale::setDefault(QLocale(QLocale::German));
  TLogBookDef d;
  MergeProjectText(d, "<logbook><table name=\"t\"><field name=\"f\" dataType=\"float\"/>"
                      "<data><r><f>12.5</f></r></data></table></logbook>");
  QLocale::setDefault(saved);
  EXPECT_EQ(d.tables[0].Data.Row(0)[0], TCellValue(12.5));
  EXPECT_TRUE(d.DefToXML().contains("<f>12.5</f>"));
}

TEST_F(LogBookTest, RowOperations) {
  // With an empty path, the fixture's first table is still expected to exist and to start with no
  // rows, since the first Append returns 0.
  Load({});
  TTableDef& t = def.tables[0];
  TTableData& data = t.Data;
  // Append returns the index of the new row.
  EXPECT_EQ(data.Append(), 0);
  EXPECT_EQ(data.Append(), 1);
  EXPECT_EQ(data.Append(), 2);
  data.Row(0)[1] = QString("A");
  data.Row(1)[1] = QString("B");
  data.Row(2)[1] = QString("A");
  // Existing entries stay first, new values follow in row order, and the second "A" is skipped.
  QStringList values{"C"};
  t.CollectDistinctValues("location", values);
  EXPECT_EQ(values, QStringList({"C", "A", "B"}));
  data.Row(1)[1] = QString("a much longer location name than twenty");
  // Cells are joined by ';'. The long text is cut to its first 20 characters, "a much longer
  // locati", and a false boolean reads "False".
  EXPECT_EQ(data.Signature(1), QString(";;a much longer locati;;;False;"));
  // Removing row 0 shifts the others down, so the old row 2 with "A" is now row 1.
  data.DeleteRow(0);
  EXPECT_EQ(data.RowCount(), 2);
  EXPECT_EQ(data.Row(1)[1], TCellValue(QString("A")));
  // Next returns false at the last row without moving CurrentRow past it.
  data.CurrentRow = 0;
  EXPECT_TRUE(data.Next());
  EXPECT_FALSE(data.Next());
  EXPECT_EQ(data.CurrentRow, 1);
}
