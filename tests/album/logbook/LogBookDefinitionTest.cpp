/*
 * Checks how a project logbook file is loaded over the base definition in the fixture data folder.
 * Fields of both files merge, and the project type and units pass into the options. Layout groups
 * are completed, statistics resolve their fields and captions follow the translation table. Bad
 * input throws ParseException and leaves the loaded definition and options as they were. Most
 * tests go through the fixture's Load, which calls LoadProjectLogBook with the fixture folder,
 * options and translations.
 */
#include "LogBookTestSupport.h"

#include "album/logbook/ParseException.h"

namespace {
QByteArray Project(const char* body, const char* attributes = "projecttype=\"air\"") {
  return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<logbook ") + attributes + ">\n" +
         body + "\n</logbook>\n";
}
}  // namespace

TEST_F(LogBookTest, BaseDefinitionThenProjectFileOverIt) {
  const QString file = TempFile("p.tra");
  WriteBytes(file, Project(R"(
    <table name="logbook">
        <field name="GLIDER" dataType="set" collectionDataType="string" collectionType="open">
            <value name="Beta"/>
            <value name="Delta"/>
        </field>
        <field name="extra" dataType="integer" Caption=""/>
    </table>)"));
  // projecttype="air" selects base-air.xml from the DATA folder, whose file name, default model
  // and base fields the checks below expect.
  Load(file);
  ASSERT_EQ(def.tables.Count(), 1);
  const TTableDef& t = def.tables[0];
  EXPECT_EQ(def.ProjectType(), projectAir);
  EXPECT_EQ(def.DefaultModel, QString("para-default"));
  EXPECT_EQ(def.FileNameUsed(), LogBookFixtures() + "/DATA/base-air.xml");

  // The base field redefined with another type: found without letter case, now a project
  // field, base values first and no value twice.
  const int glider = t.Fields.IndexOf("glider");
  ASSERT_EQ(glider, 2);
  EXPECT_EQ(t.Fields[glider].DataType, dtSet);
  EXPECT_FALSE(t.Fields[glider].BaseFile);
  // "Alpha" comes from the base field and stays first; the project's "Beta" and "Delta" follow it.
  EXPECT_EQ(t.Fields[glider].Values, QStringList({"Alpha", "Beta", "Delta"}));
  EXPECT_TRUE(t.Fields[0].BaseFile);
  // Captions: the name when absent or empty.
  EXPECT_EQ(t.Fields[t.GetFieldIndex("duration")].Caption, QString("duration"));
  EXPECT_EQ(t.Fields[t.GetFieldIndex("extra")].Caption, QString("extra"));
  EXPECT_EQ(t.GetFieldIndex("GLIDER"), 2);  // the project's spelling replaces the base's
  EXPECT_EQ(t.GetFieldIndex("glider"), -1);

  // Saving and opening again does not grow the values.
  const QString saved = TempFile("saved.tra");
  ASSERT_TRUE(def.SaveToFile(saved));
  TLogBookDef again;
  // Loading the saved file over the same base again must not add the base value "Alpha" a second
  // time.
  LoadProjectLogBook(again, saved, LogBookFixtures(), options, translations);
  EXPECT_EQ(again.tables[0].Fields[glider].Values, QStringList({"Alpha", "Beta", "Delta"}));
}

TEST_F(LogBookTest, ProjectTypeAndUnits) {
  struct Case {
    const char* attributes;
    const char* body;
    TLogBookProjectType type;
    int distance, speed, altitude, vario;
  };
  // Only the exact text "air" gives projectAir. Without a Units element the units read 0, 1, 1 and
  // 0. An empty Units element still sets speed to 0. A non-number VarioUnits leaves vario at 0,
  // while DistanceUnits="3" is taken.
  const Case cases[] = {
      {"projecttype=\"Air\"", "", projectGround, 0, 1, 1, 0},  // letter case counts; units kept
      {"", "", projectGround, 0, 1, 1, 0},
      {"projecttype=\"air\"", "<Units />", projectAir, 0, 0, 1, 0},
      {"projecttype=\"air\"", "<Units DistanceUnits=\"3\" VarioUnits=\"x\"/>", projectAir, 3, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    // A fresh definition per case, so no type or unit from the previous case carries over.
    TLogBookDef fresh;
    const QString file = TempFile("u.tra");
    WriteBytes(file, Project(c.body, c.attributes));
    // Set to suKT before each load, so the last check shows the loaded speed unit replacing the
    // options' value even when the file has no Units element.
    options.SpeedUnits = suKT;
    LoadProjectLogBook(fresh, file, LogBookFixtures(), options, translations);
    EXPECT_EQ(fresh.ProjectType(), c.type);
    EXPECT_EQ(fresh.DistanceUnits, c.distance);
    EXPECT_EQ(fresh.SpeedUnits, c.speed);
    EXPECT_EQ(fresh.AltitudeUnits, c.altitude);
    EXPECT_EQ(fresh.VarioUnits, c.vario);
    EXPECT_EQ(options.SpeedUnits, c.speed);  // the options take the project's units
  }
}

TEST_F(LogBookTest, FixLayoutPlacesEveryFieldOnce) {
  Load(LogBookFixtures() + "/project.tra");
  const TTableDef& t = def.tables[0];
  // Four groups in order: the base file's group, a generated group for leftover base fields, the
  // project's own group and a generated group for leftover project fields.
  ASSERT_EQ(t.Layout.Groups.Count(), 4);
  const TLayoutGroupDef& base = t.Layout.Groups[0];
  const TLayoutGroupDef& baseRest = t.Layout.Groups[1];
  const TLayoutGroupDef& mine = t.Layout.Groups[2];
  const TLayoutGroupDef& rest = t.Layout.Groups[3];
  // The base fields no base group places: a group of the base definition, never saved.
  EXPECT_TRUE(baseRest.BaseFile);
  ASSERT_EQ(baseRest.Fields.size(), 3);
  EXPECT_EQ(baseRest.Fields[0].Name, QString("trackname"));
  EXPECT_TRUE(base.BaseFile);
  EXPECT_EQ(base.getColumn("location"), 2);
  EXPECT_EQ(base.getColumn("glider"), 1);  // no column: 1
  // The base group spans two columns because "location" sits in column 2.
  EXPECT_EQ(base.getColumns(), 2);
  // "s" twice, "date" already placed by the base group, "gone" no field: only "s" stays.
  ASSERT_EQ(mine.Fields.size(), 1);
  EXPECT_EQ(mine.Fields[0].Name, QString("s"));
  EXPECT_EQ(mine.getColumn("s"), 2);
  EXPECT_EQ(mine.Tab, QString("More..."));
  // Everything else lands in one group at the end, in field order, column 1.
  QStringList restNames;
  for (const auto& f : rest.Fields) restNames << f.Name;
  EXPECT_EQ(restNames,
            QStringList({"b", "st", "lt", "i", "f", "m", "set", "co", "u", "fi", "p"}));
  EXPECT_FALSE(rest.BaseFile);
  EXPECT_EQ(rest.getColumns(), 1);
}

TEST_F(LogBookTest, StatisticsDefinitionsAreReadAndResolved) {
  // An empty path loads no project file, so only the base definition's statistics are present.
  Load({});
  const TTableStatisticItem& s = def.tables[0].Statistics[0];
  EXPECT_EQ(s.Name, QString("year"));
  EXPECT_TRUE(s.DrawChart);  // any letter case
  EXPECT_EQ(s.ChartType, ctBar);
  EXPECT_TRUE(s.ShowTotal);
  EXPECT_FALSE(s.ShowRecords);
  ASSERT_EQ(s.GroupByFields.Count(), 1);
  EXPECT_EQ(s.GroupByFields[0].DatePart, dpYear);
  EXPECT_EQ(s.GroupByFields[0].Name, QString("groupfield1"));
  EXPECT_EQ(s.GroupByFields[0].FieldIndex, 0);
  ASSERT_EQ(s.Calculations.Count(), 4);
  EXPECT_EQ(s.Calculations[0].ItemType, ctCount);
  // A count needs no field, so its FieldIndex stays -1.
  EXPECT_EQ(s.Calculations[0].FieldIndex, -1);
  EXPECT_EQ(s.Calculations[1].ItemType, ctSum);
  EXPECT_EQ(s.Calculations[1].Field, &def.tables[0].Fields[5]);  // "DURATION" without case
  EXPECT_EQ(s.Calculations[1].WhenFieldTrue, QString("ground_handling"));
  EXPECT_EQ(s.Calculations[1].Name, QString("field2"));
  EXPECT_EQ(s.Calculations[2].Field, nullptr);
  // An unrecognised calculation name gives ctNone instead of a load error.
  EXPECT_EQ(s.Calculations[3].ItemType, ctNone);  // "median"
}

TEST_F(LogBookTest, CaptionsAreTranslatedAndFollowALanguageChange) {
  // Items live in module "FILE." plus the base file name. Their names are the field name,
  // "layoutgroup." plus the group name, or "stat." plus the statistic name. For a statistic's
  // parts they add the calculation, field and condition, or the field and date part, joined by
  // dots, as in "stat.year.sum.DURATION.ground_handling".
  const QString module = "FILE.base-air.xml";
  translations.Add(module, "date", "Datum");
  translations.Add(module, "layoutgroup.flight", "Flug");
  translations.Add(module, "stat.year", "Nach Jahr");
  translations.Add(module, "stat.year.sum.DURATION.ground_handling", "Bodenzeit");
  translations.Add(module, "stat.year.date.year", "Jahr");
  // Set before Load so the air base file, which these items are keyed to, is the one read.
  def.SetProjectType(projectAir);
  Load({});
  const TTableDef& t = def.tables[0];
  EXPECT_EQ(t.Fields[0].Caption, QString("Datum"));
  // This field has no item, so its caption stays the one from the file.
  EXPECT_EQ(t.Fields[1].Caption, QString("Launch site"));
  EXPECT_EQ(t.Layout.Groups[0].Caption, QString("Flug"));
  EXPECT_EQ(t.Statistics[0].Caption, QString("Nach Jahr"));
  EXPECT_EQ(t.Statistics[0].Calculations[1].Caption, QString("Bodenzeit"));
  EXPECT_EQ(t.Statistics[0].GroupByFields[0].Caption, QString("Jahr"));
  ASSERT_EQ(t.Layout.Groups.Count(), 2);
  EXPECT_EQ(t.Layout.Groups[1].Caption, QString());  // no caption, no item name shown

  // Another language without these items falls back to the captions of the file.
  TLocalizationItems english;
  // t still refers to the same table, so the captions are updated in place; with an empty table
  // they return to the file's captions.
  def.RefreshLocalization(english);
  EXPECT_EQ(t.Fields[0].Caption, QString("Date"));
  EXPECT_EQ(t.Statistics[0].GroupByFields[0].Caption, QString("Year"));

  // Translator mode collects every caption item of the base file.
  TLocalizationItems collector;
  collector.DefaultItemsToFile = true;
  def.RefreshLocalization(collector);
  // stat.year.count was never added to any table, so finding it shows the collector gathered it
  // during the refresh.
  EXPECT_GE(collector.IndexOf(module, "stat.year.count"), 0);
  // A grouping level falls back to its field's item, which the fields collected already.
  EXPECT_GE(collector.IndexOf(module, "date"), 0);
  EXPECT_GE(collector.IndexOf(module, "layoutgroup.flight"), 0);
}

TEST_F(LogBookTest, DefinitionErrorsStopTheLoadAndChangeNothing) {
  Load(LogBookFixtures() + "/project.tra");
  // The XML of the valid project is the reference that each failed load below must leave
  // unchanged.
  const QByteArray before = def.DefToXML();
  struct Case {
    QByteArray text;
    const char* message;
    int line;
  };
  const Case cases[] = {
      {Project("<table>\n</table>"), "attribute 'name' is empty", 3},
      {Project("<table name=\"logbook\">\n<field dataType=\"string\"/>\n</table>"),
       "attribute 'name' is empty", 4},
      {Project("<table name=\"t\">\n<field name=\"a\" dataType=\"unknown\"/>\n</table>"),
       "wrong data type 'dataType': 'unknown'", 4},
      {Project("<table name=\"t\">\n<field name=\"a\"/>\n</table>"),
       "wrong data type 'dataType': ''", 4},
      {Project("<table name=\"t\">\n\n<field name=\"a\" dataType=\"set\" collectionDataType=\"String\" collectionType=\"open\"/></table>"),
       "wrong data type 'collectionDataType': 'String'", 5},
      {Project("<table name=\"t\">\n<field name=\"a\" dataType=\"option\" collectionDataType=\"string\" collectionType=\"Fixed\"/></table>"),
       "wrong collection type 'collectionType': 'Fixed'", 4},
      {Project("<table name=\"t\"><layout><groupBox><field column=\"1\"/></groupBox></layout></table>"),
       "attribute 'name' is empty", 3},
      {"<?xml version=\"1.0\"?>\n<logbook>\n<table name=\"t\">\n", "Corrupted data file", 3},
      {"<?xml version=\"1.0\"?>\n<logbook>\n<a></b>\n</logbook>", "Corrupted data file", 3},
      {"<?xml version=\"1.0\"?>\n<!-- nothing -->\n", "Corrupted data file", 0},
      {"\x01\x02garbage", "Corrupted data file", 1},
      {"<other/>", "Corrupted data file", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const QString file = TempFile("bad.tra");
    WriteBytes(file, c.text);
    // Reset before each attempt, so the check after it shows a failed load passes no units into
    // the options.
    options.DistanceUnits = duFT;
    try {
      Load(file);
      ADD_FAILURE() << "no exception";
    } catch (const ParseException& e) {
      EXPECT_EQ(e.Message(), QString(c.message));
      if (c.line) {
        EXPECT_EQ(e.Line(), c.line);
      }
    }
    EXPECT_EQ(def.DefToXML(), before);
    EXPECT_EQ(options.DistanceUnits, duFT);
  }

  // An empty file changes nothing and is no error.
  const QString empty = TempFile("empty.tra");
  WriteBytes(empty, "");
  Load(empty);
  EXPECT_EQ(def.DefToXML(), before);
}

TEST_F(LogBookTest, MissingBaseDefinitionIsAnError) {
  TLogBookDef fresh;
  // The base folder does not exist, so no base definition can be read; the load throws and the
  // fresh definition gains no table.
  EXPECT_THROW(LoadProjectLogBook(fresh, TempFile("none.tra"), TempFile("no-data"), options,
                                  translations),
               ParseException);
  EXPECT_EQ(fresh.tables.Count(), 0);
}

TEST_F(LogBookTest, ANewDefinitionHasTheDefaults) {
  TLogBookDef fresh;
  EXPECT_EQ(fresh.DistanceUnits, duKM);
  EXPECT_EQ(fresh.SpeedUnits, suMpS);
  EXPECT_EQ(fresh.AltitudeUnits, auM);
  EXPECT_EQ(fresh.VarioUnits, vuMpS);
  EXPECT_EQ(fresh.ProjectType(), projectGround);
  // A fresh definition reports projectGround; setting the type fills the empty DefaultModel with
  // "land-default", which the later switch to air keeps.
  fresh.SetProjectType(projectGround);
  EXPECT_EQ(fresh.DefaultModel, QString("land-default"));
  fresh.SetProjectType(projectAir);
  EXPECT_EQ(fresh.DefaultModel, QString("land-default"));  // only an empty model is filled
}
