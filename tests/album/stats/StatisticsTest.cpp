// The statistics engine over small logbooks: grouping, the aggregates with their edge cases,
// the conditions of a calculation, the total line and the records view.

#include "album/common/DateTime.h"
#include "album/logbook/LogBookDef.h"
#include "album/logbook/LogBookXml.h"
#include "album/stats/Statistics.h"
#include "album/stats/StatisticsGrid.h"

#include <gtest/gtest.h>

namespace {

// A record table with every kind of field the statistics read; statistics are added per test.
constexpr char kTable[] = R"(<logbook projecttype="air">
  <table name="logbook">
    <field name="date" dataType="date"/>
    <field name="location" dataType="string"/>
    <field name="length" dataType="float"/>
    <field name="duration" dataType="shorttime"/>
    <field name="total" dataType="longtime"/>
    <field name="ground_handling" dataType="boolean"/>
    <field name="qualifying_standard" dataType="set" collectionDataType="string" collectionType="fixed"/>
    <field name="points" dataType="integer"/>
    %1
  </table>
</logbook>)";

enum Col { cDate, cLocation, cLength, cDuration, cTotal, cGround, cStandard, cPoints };

class StatisticsTest : public ::testing::Test {
 protected:
  // Loads the table with one statistics element.
  TTableDef& Load(const QString& statistics) {
    TXmlDocument doc;
    doc.Parse(QString::fromLatin1(kTable).arg(statistics).toUtf8());
    def.LoadFromNode(doc.Root(), false, doc);
    return def.tables[0];
  }
  TTableDataRow& Add(TTableDef& table) { return table.Data.Row(table.Data.Append()); }
  TTableDataRow& AddDated(TTableDef& table, int y, int m, int d) {
    TTableDataRow& row = Add(table);
    row[cDate] = TDateValue{EncodeDate(y, m, d)};
    return row;
  }
  TStatistics Compute(TTableDef& table) { return ComputeStatistics(table, table.Statistics[0]); }

  TLogBookDef def;
};

TEST_F(StatisticsTest, GroupsByMonthAndYearInOrderOfFirstRowAndGridSortsByFirstColumn) {
  TTableDef& table = Load(R"(<statistics Name="m">
      <groupby fieldname="date" datepart="month"/><count Caption="n"/></statistics>)");
  AddDated(table, 2008, 4, 1);
  AddDated(table, 2008, 3, 3);
  AddDated(table, 2008, 3, 30);
  Add(table);  // no date
  const TStatistics s = Compute(table);
  ASSERT_EQ(s.SValues.size(), 3u);
  EXPECT_EQ(StatKeyText(s.SValues[0].keys[0]), "2008-04");
  EXPECT_EQ(s.SValues[0].cells[0].value, 1);
  EXPECT_EQ(StatKeyText(s.SValues[1].keys[0]), "2008-03");
  EXPECT_EQ(s.SValues[1].cells[0].value, 2);
  EXPECT_EQ(StatKeyText(s.SValues[2].keys[0]), "");  // a record without a date stands alone
  const TStatGrid grid = BuildStatGrid(table, s);
  ASSERT_EQ(grid.lines.size(), 3u);
  EXPECT_EQ(grid.lines[0].texts, QStringList({"", "1"}));
  EXPECT_EQ(grid.lines[1].texts, QStringList({"2008-03", "2"}));
  EXPECT_EQ(grid.lines[2].texts, QStringList({"2008-04", "1"}));

  // Years are numbers and sort as numbers; two levels form one group per pair of keys.
  def.tables.Clear();
  TTableDef& years = Load(R"(<statistics Name="y">
      <groupby fieldname="date" datepart="year"/><groupby fieldname="location"/>
      <count/></statistics>)");
  AddDated(years, 2010, 1, 1)[cLocation] = QStringLiteral("B");
  AddDated(years, 998, 1, 1)[cLocation] = QStringLiteral("A");
  AddDated(years, 2010, 5, 1)[cLocation] = QStringLiteral("B");
  AddDated(years, 2010, 6, 1)[cLocation] = QStringLiteral("A");
  const TStatistics y = Compute(years);
  ASSERT_EQ(y.SValues.size(), 3u);
  EXPECT_EQ(std::get<int>(y.SValues[0].keys[0]), 2010);
  EXPECT_EQ(y.SValues[0].cells[0].value, 2);
  const TStatGrid g = BuildStatGrid(years, y);
  EXPECT_EQ(g.lines[0].texts, QStringList({"998", "A", "1"}));
}

// One calculation over one column of values, in row order.
struct AggregateCase {
  const char* calculation;
  Col column;
  std::vector<double> values;
  double value;
  int count;
  const char* text;
};

TEST_F(StatisticsTest, AggregatesTakeTheDesignedValues) {
  const AggregateCase cases[] = {
      {R"(<avg fieldname="length"/>)", cLength, {10, 20, 30}, 20, 3, "20"},
      {R"(<sum fieldname="length"/>)", cLength, {1.25, 2.5}, 3.75, 2, "3.75"},
      // 0 is "no value yet" for a minimum: it is taken, then replaced by the next value.
      {R"(<min fieldname="length"/>)", cLength, {5, 0, 7}, 7, 3, "7"},
      {R"(<min fieldname="length"/>)", cLength, {5, 7}, 5, 2, "5"},
      {R"(<max fieldname="points"/>)", cPoints, {3, 9, 4}, 9, 3, "9"},
      {R"(<count/>)", cLength, {0, 0, 0, 0}, 4, 4, "4"},
      // Short times hhmm are summed as minutes: 1:30 + 0:45 = 2:15.
      {R"(<sum fieldname="duration"/>)", cDuration, {130, 45}, 135, 2, "02:15"},
      {R"(<avg fieldname="duration"/>)", cDuration, {130, 45}, 67.5, 2, "01:08"},
      // Long times d hh mm likewise: 1 day 1:30 + 0:45 = 26:15.
      {R"(<sum fieldname="total"/>)", cTotal, {10130, 45}, 1575, 2, "26:15"},
      {R"(<max fieldname="total"/>)", cTotal, {30000, 10130}, 4320, 2, "72:00"},
  };
  for (const AggregateCase& c : cases) {
    def.tables.Clear();
    TTableDef& table = Load(QStringLiteral("<statistics Name=\"s\">%1</statistics>")
                                .arg(QLatin1String(c.calculation)));
    for (double v : c.values) {
      TTableDataRow& row = Add(table);
      if (c.column == cDuration || c.column == cTotal)
        row[c.column] = QString::number(v);
      else if (c.column == cPoints)
        row[c.column] = int(v);
      else
        row[c.column] = v;
    }
    const TStatistics s = Compute(table);
    ASSERT_EQ(s.SValues.size(), 1u) << c.calculation;
    EXPECT_DOUBLE_EQ(s.SValues[0].cells[0].value, c.value) << c.calculation;
    EXPECT_EQ(s.SValues[0].cells[0].count, c.count) << c.calculation;
    EXPECT_EQ(BuildStatGrid(table, s).lines[0].texts, QStringList({c.text})) << c.calculation;
  }
}

TEST_F(StatisticsTest, ConditionsChooseTheRowsThatCount) {
  TTableDef& table = Load(R"(<statistics Name="c">
      <count Caption="flying" ifnotfield="ground_handling"/>
      <count Caption="ground" iffield="ground_handling"/>
      <count Caption="any" iffield="no_such_field"/>
      <sum fieldname="length" where="length&gt;0"/>
      <count where="length&gt;0"/>
      <count where="grade(qualifying_standard)=B"/>
      <count where="something else"/></statistics>)");
  struct Row {
    TCellValue ground;
    double length;
    const char* standard;
  } const rows[] = {
      {true, 12.5, "A/B/"}, {false, 0, "B"}, {TCellValue{}, -3, "C/"}, {QString(), 4, ""},
      {QStringLiteral("False"), 1, "B/"},
  };
  for (const Row& r : rows) {
    TTableDataRow& row = Add(table);
    row[cGround] = r.ground;
    row[cLength] = r.length;
    row[cStandard] = QString::fromLatin1(r.standard);
  }
  const TStatistics s = Compute(table);
  ASSERT_EQ(s.SValues.size(), 1u);
  std::vector<double> got;
  for (const TStatCell& cell : s.SValues[0].cells) got.push_back(cell.value);
  // A false, empty or missing boolean, and the text "False", are all "not true".
  EXPECT_EQ(got, (std::vector<double>{4, 1, 5, 17.5, 3, 2, 5}));

  // The where clause as the file holds it and as an XML reader that decodes entities gives it
  // count alike.
  TTableStatisticCalculation& where = table.Statistics[0].Calculations[4];
  ASSERT_EQ(where.WhereClause, "length&gt;0");
  where.WhereClause = QStringLiteral("length>0");
  EXPECT_EQ(Compute(table).SValues[0].cells[4].value, 3);
}

TEST_F(StatisticsTest, TotalLineSumsSumsAndCountsOnly) {
  TTableDef& table = Load(R"(<statistics Name="t" showtotal="true">
      <groupby fieldname="location"/><count/><sum fieldname="duration"/>
      <max fieldname="length"/><avg fieldname="length"/></statistics>)");
  for (int i = 0; i < 10; ++i) {
    TTableDataRow& row = Add(table);
    row[cLocation] = i < 4 ? QStringLiteral("Alpha") : QStringLiteral("Beta");
    row[cDuration] = QStringLiteral("130");
    row[cLength] = double(i);
  }
  const TStatistics s = Compute(table);
  ASSERT_TRUE(s.hasTotal);
  EXPECT_EQ(s.STotalValues[0].value, 10);
  const TStatGrid grid = BuildStatGrid(table, s);
  ASSERT_EQ(grid.lines.size(), 3u);
  EXPECT_EQ(grid.lines[0].texts, QStringList({"Alpha", "4", "06:00", "3", "1.5"}));
  EXPECT_EQ(grid.lines[1].texts, QStringList({"Beta", "6", "09:00", "9", "6.5"}));
  EXPECT_EQ(grid.lines[2].texts, QStringList({"TOTAL:", "10", "15:00", "", ""}));
  EXPECT_EQ(grid.lines[2].group, -1);
}

TEST_F(StatisticsTest, RecordsViewNamesTheRecordOfEachExtreme) {
  TTableDef& table = Load(R"(<statistics Name="r" showrecords="true" drawchart="true">
      <groupby fieldname="location"/>
      <max fieldname="length" Caption="Longest"/><min fieldname="length" Caption="Shortest"/>
      <max fieldname="points" Caption="Most points"/></statistics>)");
  const struct {
    int y;
    const char* location;
    double length;
  } rows[] = {{2007, "Alpha", 30}, {2008, "Beta", 55.5}, {2009, "", 0}, {2010, "Alpha", 8}};
  for (const auto& r : rows) {
    TTableDataRow& row = AddDated(table, r.y, 6, 1);
    row[cLocation] = QString::fromLatin1(r.location);
    row[cLength] = r.length;
  }
  const TStatistics s = Compute(table);
  EXPECT_EQ(table.Statistics[0].Calculations[0].RecordID, 1);
  // The minimum over the groups: the empty location's group only took a 0.
  EXPECT_EQ(table.Statistics[0].Calculations[1].RecordID, 3);
  EXPECT_EQ(table.Statistics[0].Calculations[2].RecordID, -1);  // no points anywhere
  const TStatGrid grid = BuildStatRecordsGrid(table, s);
  ASSERT_EQ(grid.lines.size(), 3u);
  EXPECT_EQ(grid.headers.mid(2), QStringList({"date", "location"}));
  EXPECT_EQ(grid.lines[0].texts, QStringList({"Longest", "55.5", "2008-06-01", "Beta"}));
  EXPECT_EQ(grid.lines[1].texts, QStringList({"Shortest", "8", "2010-06-01", "Alpha"}));
  EXPECT_EQ(grid.lines[2].texts, QStringList({"Most points", "0", "-", "-"}));
  EXPECT_TRUE(BuildStatChart(table, s).series.empty());  // records show no chart
}

TEST_F(StatisticsTest, ChartHasOneSeriesPerVisibleCalculationInGridOrder) {
  TTableDef& table = Load(R"(<statistics Name="c" drawchart="true" charttype="pie">
      <groupby fieldname="date" datepart="year"/><count Caption="Flights"/>
      <sum fieldname="duration" Caption="Time"/><sum fieldname="length" visible="false"/>
      </statistics>)");
  AddDated(table, 2012, 1, 1)[cDuration] = QStringLiteral("130");
  AddDated(table, 2011, 1, 1)[cDuration] = QStringLiteral("45");
  AddDated(table, 2012, 2, 1)[cDuration] = QStringLiteral("100");
  const TStatistics s = Compute(table);
  const TStatChartData chart = BuildStatChart(table, s);
  EXPECT_EQ(chart.type, ctPie);
  EXPECT_EQ(chart.categories, QStringList({"2011", "2012"}));
  ASSERT_EQ(chart.series.size(), 2u);
  EXPECT_EQ(chart.series[0].caption, "Flights");
  EXPECT_EQ(chart.series[0].values, (std::vector<double>{1, 2}));
  EXPECT_EQ(chart.series[1].values, (std::vector<double>{0.75, 2.5}));  // hours
  const TStatGrid grid = BuildStatGrid(table, s);
  EXPECT_EQ(grid.visible, (std::vector<bool>{true, true, true, false}));
}

}  // namespace
