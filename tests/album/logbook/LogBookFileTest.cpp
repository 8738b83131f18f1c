/*
 * Checks the bytes a logbook definition saves. A project file must match a stored golden file and
 * save again unchanged after reloading, and the shipped base definitions must round-trip. Texts
 * with markup characters must read back intact, and failed saves must leave the target and folder
 * untouched. Every caption item of the shipped base files must exist in each shipped language
 * file.
 */
#include "LogBookTestSupport.h"

#include "album/logbook/ParseException.h"

#include <QDir>

// The full project fixture: every data type, a redefined base field, layout groups and
// registry entries with routes.
TEST_F(LogBookTest, ProjectFileSavesAsTheGoldenFileAndStaysStable) {
  Load(LogBookFixtures() + "/project.tra");
  const QString first = TempFile("first.tra");
  ASSERT_TRUE(def.SaveToFile(first));
  const QString golden = LogBookFixtures() + "/project.saved.tra";
  // ODYSSA_UPDATE_GOLDEN=1 writes the golden file anew (review the difference before committing).
  if (qEnvironmentVariableIsSet("ODYSSA_UPDATE_GOLDEN")) WriteBytes(golden, ReadBytes(first));
  EXPECT_EQ(ReadBytes(first), ReadBytes(golden))
      << "written:\n" << ReadBytes(first).toStdString();

  TLogBookDef again;
  // Reloading over the same fixture base and saving again must give equal bytes, so loading and
  // saving add, drop and reorder nothing.
  LoadProjectLogBook(again, first, LogBookFixtures(), options, translations);
  const QString second = TempFile("second.tra");
  ASSERT_TRUE(again.SaveToFile(second));
  EXPECT_EQ(ReadBytes(second), ReadBytes(first));
}

TEST_F(LogBookTest, ShippedBaseDefinitionsRoundTrip) {
  const QString data = QStringLiteral(ODYSSA_SOURCE_DATA);
  for (TLogBookProjectType type : {projectGround, projectAir}) {
    SCOPED_TRACE(type);
    TLogBookDef fresh;
    fresh.SetProjectType(type);
    // TempFile("none.tra") does not exist, so only the shipped base definition for the type is
    // loaded from the shipped data folder.
    LoadProjectLogBook(fresh, TempFile("none.tra"), data, options, translations);
    ASSERT_GT(fresh.tables.Count(), 0);
    const TTableDef& records = fresh.tables[0];
    for (const char* name : {"trackname", "date", "location", "length", "duration",
                             "altitude_max", "altitude_above_start", "altitude_absolute_max",
                             "description", "fotolink", "custom_field1", "custom_field4"})
      EXPECT_GE(records.GetFieldIndex(name), 0) << name;
    if (type == projectAir) {
      for (const char* name : {"best_duration", "total_duration", "ground_handling",
                               "launch_method", "qualifying_standard", "type", "mountains"})
        EXPECT_GE(records.GetFieldIndex(name), 0) << name;
    }
    EXPECT_GT(records.Statistics.Count(), 2);
    for (const TTableStatisticItem& item : records.Statistics) {
      // Every calculation other than a count, and every grouping level, must have found its field
      // in the shipped definition.
      for (const TTableStatisticCalculation& c : item.Calculations)
        EXPECT_TRUE(c.ItemType == ctCount || c.Field) << c.fieldName.toStdString();
      for (const TTableStatisticGroupByItem& g : item.GroupByFields)
        EXPECT_TRUE(g.Field) << g.fieldName.toStdString();
    }

    // Add a record and save: only the data goes into the project file.
    const int row = fresh.tables[0].Data.Append();
    fresh.tables[0].Data.Row(row)[0] = TDateValue{EncodeDate(2024, 7, 1)};
    const QString first = TempFile("first.tra"), second = TempFile("second.tra");
    ASSERT_TRUE(fresh.SaveToFile(first));
    // Base field definitions stay out of the project file; only the project's own content is
    // written.
    EXPECT_FALSE(ReadBytes(first).contains("<field name=\"date\""));
    TLogBookDef again;
    LoadProjectLogBook(again, first, data, options, translations);
    ASSERT_TRUE(again.SaveToFile(second));
    EXPECT_EQ(ReadBytes(second), ReadBytes(first));
    EXPECT_EQ(again.ProjectType(), type);
  }
}

TEST_F(LogBookTest, FileLayoutRules) {
  Load(LogBookFixtures() + "/project.tra");
  const QByteArray bytes = def.DefToXML();
  // The file opens with a UTF-8 byte-order mark and the XML declaration ended by CR LF.
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<logbook "));
  EXPECT_TRUE(bytes.endsWith("\r\n\r\n</logbook>\r\n"));
  EXPECT_FALSE(bytes.contains("\n\n"));          // every line ends CR LF
  // Together with the previous check, no LF follows another LF and no CR is doubled.
  EXPECT_FALSE(bytes.contains(QByteArray("\r\r")));
  // Three values: one line each and a closing tag; none: one self-closing line.
  EXPECT_TRUE(bytes.contains("            <value name=\"C &lt; D\"/>\r\n        </field>\r\n"));
  EXPECT_TRUE(bytes.contains("        <field name=\"s\" dataType=\"string\"/>\r\n"));
  // Bare ampersands, escaped "<".
  EXPECT_TRUE(bytes.contains("<location>Monte & Co &lt;north&gt;</location>"));
  EXPECT_TRUE(bytes.contains("    <Units DistanceUnits=\"1\" SpeedUnits=\"3\" AltitudeUnits=\"2\" VarioUnits=\"2\" />\r\n"));
  EXPECT_TRUE(bytes.contains("    <DefaultModel value=\"hawk\"/>\r\n"));
}

TEST_F(LogBookTest, TextsReadBackUnchanged) {
  TLogBookDef written;
  written.SetProjectType(projectAir);
  written.Flags = "a \"quoted\" <flag> & more";  // once written unescaped: a quote broke the file
  written.DefaultModel = "my \"model\"";
  written.ProjectComments = "Line 1\r\nLine 2 ]]> & <tag> \"q\"";
  TTableDef& table = written.tables.AddNew();
  table.Name = "logbook";
  for (const char* name : {"memo", "text", "bad name"}) {
    TFieldDef& f = table.Fields.AddNew();
    f.Name = name;
    f.DataType = QByteArray(name) == "memo" ? dtMemo : dtString;
  }
  const int row = table.Data.Append();
  // The cells hold CR LF, a tab, "]]>", quotes, "&" and "<", all of which must read back
  // unchanged.
  table.Data.Row(row) = {QString("a ]]> b\r\nc & <d> \"e\""), QString("x\ty & <z>"), QString("v")};
  const QString file = TempFile("texts.tra");
  ASSERT_TRUE(written.SaveToFile(file));

  TLogBookDef read;
  // Parsed without any base definition, so only what the file itself holds is read.
  MergeProjectText(read, ReadBytes(file));
  EXPECT_EQ(read.Flags, written.Flags);
  EXPECT_EQ(read.DefaultModel, written.DefaultModel);
  EXPECT_EQ(read.ProjectComments, written.ProjectComments);
  ASSERT_EQ(read.tables.Count(), 1);
  const TTableDataRow& values = read.tables[0].Data.Row(0);
  EXPECT_EQ(CellText(values[0]), CellText(table.Data.Row(0)[0]));
  EXPECT_EQ(CellText(values[1]), CellText(table.Data.Row(0)[1]));
  EXPECT_EQ(CellText(values[2]), QString("v"));  // written as <c>, matched by position
}

TEST_F(LogBookTest, SavingIsAtomicAndReportsFailures) {
  Load(LogBookFixtures() + "/project.tra");
  const QString file = TempFile("project.tra");
  ASSERT_TRUE(def.SaveToFile(file));
  const QByteArray before = ReadBytes(file);
  def.SetModified(true);

  // A folder where the file should be: nothing is written, the reason names the file.
  QString error;
  const QString blocked = TempFile("blocked.tra");
  ASSERT_TRUE(QDir().mkpath(blocked));
  // blocked.tra is a folder, so the save fails, the error names the path and the definition stays
  // modified.
  EXPECT_FALSE(def.SaveToFile(blocked, &error));
  EXPECT_TRUE(error.contains("blocked.tra")) << error.toStdString();
  EXPECT_TRUE(def.Modified());
  // A missing parent folder also makes the save fail with the file named in the error.
  EXPECT_FALSE(def.SaveToFile(TempFile("missing/folder/x.tra"), &error));
  EXPECT_TRUE(error.contains("x.tra"));

  EXPECT_EQ(ReadBytes(file), before);
  // QDir::Files lists no folders, so the blocked.tra folder is not counted; any other file would
  // be left over from a failed save.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"project.tra"}));  // no leftovers
  ASSERT_TRUE(def.SaveToFile(file));
  // Only a successful save clears the modified flag.
  EXPECT_FALSE(def.Modified());
}

// Every caption of the shipped base definitions has a text in every shipped language.
TEST_F(LogBookTest, ShippedLanguagesTranslateTheBaseDefinitions) {
  const QString data = QStringLiteral(ODYSSA_SOURCE_DATA);
  TLocalizationItems collected;
  collected.DefaultItemsToFile = true;
  for (TLogBookProjectType type : {projectGround, projectAir}) {
    TLogBookDef base;
    // One collector gathers the caption items of both base files, since DefaultItemsToFile is set.
    base.LoadFromFile(BaseDefinitionFile(data, type), collected);
  }
  // Requiring more than 80 items keeps the loop below from passing on an empty collection.
  ASSERT_GT(collected.Count(), 80);
  for (const char* language : {"English", "German"}) {
    TLocalizationItems file;
    ASSERT_TRUE(file.LoadFromFile(data + "/LNG/" + language + ".data"));
    for (int i = 0; i < collected.Count(); ++i) {
      const TLocalizationItem& item = collected.Item(i);
      EXPECT_GE(file.IndexOf(item.ModuleName, item.ItemName), 0)
          << language << " lacks [" << item.ModuleName.toStdString() << "] "
          << item.ItemName.toStdString() << "=" << item.Value.toStdString();
    }
  }
}
