// The report data sets over small logbooks: the logbook's order, the statistics sets of
// definition 0, the records set, the sets without statistics, and the templates a project's
// menu lists.

#include "album/common/DateTime.h"
#include "album/logbook/LogBookDef.h"
#include "album/logbook/LogBookXml.h"
#include "album/reports/ReportDataSets.h"
#include "album/reports/ReportTemplates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr char kTable[] = R"(<logbook projecttype="air">
  <table name="logbook">
    %1
    <field name="location" dataType="string"/>
    <field name="length" dataType="float"/>
    <field name="duration" dataType="shorttime"/>
    %2
  </table>
</logbook>)";
constexpr char kDateField[] = R"(<field name="date" dataType="date"/>)";

// Definition 0 by year with a total line, and a records definition.
constexpr char kStatistics[] = R"(
    <statistics Name="year" showtotal="true">
      <groupby fieldname="date" datepart="year"/>
      <count/><sum fieldname="duration"/><max fieldname="length"/><avg fieldname="length"/>
    </statistics>
    <statistics Name="YourRecords" showrecords="true">
      <max fieldname="length" Caption="Longest"/><max fieldname="duration" Caption="Longest time"/>
    </statistics>)";

class ReportDataSetsTest : public ::testing::Test {
 protected:
  TTableDef& Load(bool withDate, const char* statistics) {
    TXmlDocument doc;
    doc.Parse(QString::fromLatin1(kTable)
                  .arg(withDate ? QLatin1String(kDateField) : QLatin1String(""),
                       QLatin1String(statistics))
                  .toUtf8());
    def.LoadFromNode(doc.Root(), false, doc);
    return def.tables[0];
  }
  // A row; with a date when the table has that field (first), location, length, duration.
  void Add(TTableDef& table, QDate date, const QString& location, double length = 0,
           int duration = 0) {
    TTableDataRow& row = table.Data.Row(table.Data.Append());
    const int offset = table.Fields.IndexOf(QStringLiteral("date")) == 0 ? 1 : 0;
    if (offset) row[0] = TDateValue{EncodeDate(date.year(), date.month(), date.day())};
    row[std::size_t(offset)] = location;
    row[std::size_t(offset + 1)] = length;
    row[std::size_t(offset + 2)] = QString::number(duration);
  }
  static QStringList Column(TReportDataSet& set, const QString& name) {
    QStringList texts;
    for (set.First(); !set.Eof(); set.Next()) texts << set.Text(name);
    return texts;
  }

  TLogBookDef def;
};

TEST_F(ReportDataSetsTest, LogBookRunsByDateAndRecordsOfOneDateKeepTableOrder) {
  TTableDef& table = Load(true, "");
  Add(table, {2010, 5, 2}, "C");
  Add(table, {2009, 7, 1}, "A");
  Add(table, {2010, 1, 15}, "B");
  TReportData data(&table);
  TReportDataSet& log = *data.DataSet(QStringLiteral("LogBookDataSet"));
  EXPECT_EQ(Column(log, "location"), QStringList({"A", "B", "C"}));
  EXPECT_EQ(log.FieldNames(), QStringList({"date", "location", "length", "duration"}));

  // Field names in any letter case; a name that is no field is empty, also past the end.
  log.First();
  EXPECT_EQ(std::get<TDateValue>(log.Value("DATE")).Date, EncodeDate(2009, 7, 1));
  EXPECT_TRUE(CellIsEmpty(log.Value("glider")));
  log.Next();
  log.Prior();
  EXPECT_EQ(log.Text("LOCATION"), "A");
  for (int i = 0; i < 3; ++i) log.Next();
  EXPECT_TRUE(log.Eof());
  EXPECT_TRUE(CellIsEmpty(log.Value("location")));

  // Many records on a few dates (enough for an unstable sort to reorder them).
  def.tables.Clear();
  TTableDef& many = Load(true, "");
  QStringList expected[3];
  for (int i = 0; i < 60; ++i) {
    const int day = (i * 7) % 3;
    Add(many, {2020, 6, day + 1}, QString::number(i));
    expected[day] << QString::number(i);
  }
  TReportData manyData(&many);
  EXPECT_EQ(Column(*manyData.DataSet("LogBookDataSet"), "location"),
            expected[0] + expected[1] + expected[2]);
}

TEST_F(ReportDataSetsTest, LogBookWithoutDateFieldKeepsTableOrder) {
  TTableDef& table = Load(false, "");
  for (const char* location : {"C", "A", "B", "A"}) Add(table, {}, QLatin1String(location));
  TReportData data(&table);
  EXPECT_EQ(Column(*data.DataSet("LogBookDataSet"), "location"),
            QStringList({"C", "A", "B", "A"}));
}

TEST_F(ReportDataSetsTest, YearStatisticsRunByFirstKeyWithOneTotalsRow) {
  TTableDef& table = Load(true, kStatistics);
  Add(table, {2011, 3, 1}, "A", 20, 130);
  Add(table, {2009, 3, 1}, "B", 5, 45);
  Add(table, {2011, 4, 1}, "C", 10, 15);
  TReportData data(&table);
  TReportDataSet& years = *data.DataSet("YearStatDataSet");
  EXPECT_EQ(years.FieldNames(), QStringList({"groupfield1", "field1", "field2", "field3", "field4"}));
  EXPECT_EQ(Column(years, "groupfield1"), QStringList({"2009", "2011"}));
  EXPECT_EQ(Column(years, "field1"), QStringList({"1", "2"}));
  EXPECT_EQ(Column(years, "field2"), QStringList({"00:45", "01:45"}));  // 1:30 + 0:15
  EXPECT_EQ(Column(years, "field4"), QStringList({"5", "15"}));         // running average
  years.First();
  years.Next();
  EXPECT_EQ(std::get<int>(years.Value("groupfield1")), 2011);
  EXPECT_DOUBLE_EQ(std::get<double>(years.Value("field2")), 105);  // [min]
  EXPECT_TRUE(CellIsEmpty(years.Value("field9")));

  // One row: sums and counts; the maximum and average columns stay empty.
  TReportDataSet& totals = *data.DataSet("YearTotalsDataSet");
  EXPECT_EQ(Column(totals, "field1"), QStringList({"3"}));
  EXPECT_EQ(Column(totals, "field2"), QStringList({"02:30"}));
  EXPECT_EQ(Column(totals, "field3"), QStringList({""}));
  EXPECT_EQ(Column(totals, "groupfield1"), QStringList({""}));

  // Without a total line still exactly one row, with empty cells.
  def.tables.Clear();
  TTableDef& noTotal = Load(true, R"(<statistics Name="y"><groupby fieldname="date" datepart="year"/>
      <count/></statistics>)");
  Add(noTotal, {2011, 3, 1}, "A");
  TReportData noTotalData(&noTotal);
  EXPECT_EQ(Column(*noTotalData.DataSet("YearTotalsDataSet"), "field1"), QStringList({""}));
}

TEST_F(ReportDataSetsTest, RecordsGiveValueDateAndLocationOfTheExtreme) {
  TTableDef& table = Load(true, kStatistics);
  Add(table, {2011, 3, 1}, "A", 20, 130);
  Add(table, {2009, 3, 1}, "B", 35.5, 45);
  TReportData data(&table);
  TReportDataSet& records = *data.DataSet("RecordsDataSet");
  EXPECT_EQ(records.FieldNames(),
            QStringList({"record_name", "record_caption", "record_value", "date", "location"}));
  EXPECT_EQ(Column(records, "record_name"), QStringList({"length", "duration"}));
  EXPECT_EQ(Column(records, "Record_Caption"), QStringList({"Longest", "Longest time"}));
  EXPECT_EQ(Column(records, "record_value"), QStringList({"35.5", "01:30"}));
  // Dates as the record list shows them.
  EXPECT_EQ(Column(records, "date"), QStringList({QLocale().toString(QDate(2009, 3, 1), QLocale::ShortFormat),
                                                  QLocale().toString(QDate(2011, 3, 1), QLocale::ShortFormat)}));
  EXPECT_EQ(Column(records, "location"), QStringList({"B", "A"}));
  records.First();
  EXPECT_DOUBLE_EQ(std::get<double>(records.Value("record_value")), 35.5);
  EXPECT_EQ(std::get<QString>(records.Value("date")), "2009-03-01");
}

TEST_F(ReportDataSetsTest, RecordWhoseCalculationTookNoRecordIsADash) {
  // Records with no length: the maximum's 0 is no record. No rows at all: no group.
  TTableDef& table = Load(true, kStatistics);
  Add(table, {2011, 3, 1}, "A", 0, 130);
  TReportData data(&table);
  TReportDataSet& records = *data.DataSet("RecordsDataSet");
  EXPECT_EQ(Column(records, "record_value"), QStringList({"-", "01:30"}));
  EXPECT_EQ(Column(records, "location"), QStringList({"-", "A"}));

  table.Data.Clear();
  TReportData empty(&table);
  EXPECT_EQ(Column(*empty.DataSet("RecordsDataSet"), "record_value"), QStringList({"-", "-"}));
  EXPECT_EQ(Column(*empty.DataSet("RecordsDataSet"), "date"), QStringList({"-", "-"}));
  EXPECT_EQ(Column(*empty.DataSet("YearTotalsDataSet"), "field1"), QStringList({"0"}));
}

TEST_F(ReportDataSetsTest, RecordsDefinitionIsYourRecordsElseTheFirstShowingRecords) {
  TTableDef& table = Load(true, R"(
    <statistics Name="year"><groupby fieldname="date" datepart="year"/><count/></statistics>
    <statistics Name="records" showrecords="true"><max fieldname="length" Caption="Far"/></statistics>)");
  Add(table, {2011, 3, 1}, "A", 12);
  EXPECT_EQ(RecordsDefinition(table), 1);
  TReportData data(&table);
  EXPECT_EQ(Column(*data.DataSet("RecordsDataSet"), "record_caption"), QStringList({"Far"}));

  def.tables.Clear();
  TTableDef& named = Load(true, R"(
    <statistics Name="records" showrecords="true"><max fieldname="length"/></statistics>
    <statistics Name="YourRecords" showrecords="true"><max fieldname="length"/></statistics>)");
  EXPECT_EQ(RecordsDefinition(named), 1);
}

TEST_F(ReportDataSetsTest, NoStatisticsDefinitionGivesEmptyStatisticsSets) {
  TTableDef& table = Load(true, "");
  Add(table, {2011, 3, 1}, "A", 12);
  TReportData data(&table);
  for (const char* name : {"YearStatDataSet", "YearTotalsDataSet", "RecordsDataSet"}) {
    TReportDataSet& set = *data.DataSet(QLatin1String(name));
    set.First();
    EXPECT_TRUE(set.Eof()) << name;
    EXPECT_TRUE(CellIsEmpty(set.Value("field1"))) << name;
  }
  EXPECT_TRUE(data.DataSet("YearStatDataSet")->FieldNames().isEmpty());
  EXPECT_EQ(data.DataSet("LogBookDataSet")->RowCount(), 1);

  TReportData none(nullptr);  // no project
  for (const auto& set : none.DataSets()) EXPECT_TRUE(set->Eof()) << set->UserName().toStdString();
}

// ---- the templates of the menu

QStringList Captions(const std::vector<TReportTemplateFile>& list) {
  QStringList captions;
  for (const TReportTemplateFile& t : list) captions << t.caption + '|' + t.fileName;
  return captions;
}

void Touch(const QString& folder, const QStringList& names) {
  QDir().mkpath(folder);
  for (const QString& name : names) {
    QFile file(QDir(folder).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
}

TEST(ReportTemplatesTest, NameRuleChoosesByProjectTypeAndLanguage) {
  struct Case {
    const char* name;
    bool air;
    const char* language;
    const char* caption;  // null: not offered
  } const cases[] = {
      {"Log-air-de.ort", true, "de", "Log"},
      {"Log-air-all.ort", true, "de", "Log"},
      {"Log-air-en.ort", true, "de", nullptr},
      {"Log-land-de.ort", true, "de", nullptr},
      {"Log-land-de.ort", false, "DE", "Log"},
      {"Summary-AIR-ALL.ORT", true, "en", "Summary"},
      {"Flights by year-air-en.ort", true, "en", "Flights by year"},
      {"Totals-land-all.ort", false, "fr", "Totals"},
      {"Totals-land-all.ort", true, "fr", nullptr},
      {"Log-air-english.ort", true, "en", nullptr},
  };
  for (const Case& c : cases) {
    QString caption;
    const bool suits = ReportTemplateSuits(QLatin1String(c.name), c.air, QLatin1String(c.language),
                                           &caption);
    EXPECT_EQ(suits, c.caption != nullptr) << c.name << " " << c.language;
    if (c.caption) {
      EXPECT_EQ(caption, QLatin1String(c.caption)) << c.name;
    }
  }
}

TEST(ReportTemplatesTest, InstalledAndUserTemplatesAreListedTogether) {
  QTemporaryDir dir;
  const QString installed = dir.filePath("installed"), user = dir.filePath("user");
  Touch(installed, {"Log-air-de.ort", "Log-air-all.ort", "Log-air-en.ort", "Log-land-de.ort",
                    "Notes-air-de.txt"});
  Touch(user, {"Mine-air-de.ort", "Log-air-de.ort"});
  const auto list = SuitableReportTemplates(installed, user, true, "de");
  // The user's copy stands in the place of the installed template of its name.
  EXPECT_EQ(Captions(list),
            QStringList({"Log|Log-air-all.ort", "Log|Log-air-de.ort", "Mine|Mine-air-de.ort"}));
  EXPECT_FALSE(list[0].user);
  EXPECT_TRUE(list[1].user);
  EXPECT_EQ(list[1].path, QDir(user).filePath("Log-air-de.ort"));
  // No folder: nothing.
  EXPECT_TRUE(SuitableReportTemplates(dir.filePath("none"), QString(), true, "de").empty());
  EXPECT_EQ(AllReportTemplates(installed, user).size(), 5u);
}

TEST(ReportTemplatesTest, CopyKeepsTheNameRule) {
  QTemporaryDir dir;
  Touch(dir.filePath("installed"), {"Log-air-en.ort"});
  const QString source = dir.filePath("installed/Log-air-en.ort");
  QFile::setPermissions(source, QFile::ReadOwner);
  const QString user = dir.filePath("user/Reports");
  QString error;
  const QString first = CopyReportTemplate(source, user, &error);
  EXPECT_EQ(first, QDir(user).filePath("Log-air-en.ort")) << error.toStdString();
  EXPECT_TRUE(QFile::permissions(first) & QFile::WriteOwner);
  const QString second = CopyReportTemplate(source, user, &error);
  EXPECT_EQ(second, QDir(user).filePath("Log (2)-air-en.ort"));
  EXPECT_TRUE(ReportTemplateSuits(QFileInfo(second).fileName(), true, "en"));
  EXPECT_TRUE(CopyReportTemplate(dir.filePath("missing-air-en.ort"), user, &error).isEmpty());
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
