/*
 * Turns a computed statistics result into what the page displays: BuildStatGrid and
 * BuildStatRecordsGrid produce headers and text lines, and BuildStatChart produces numeric series.
 * The grid and the chart both walk the groups through GridOrder, so the chart's categories line up
 * with the grid's lines. Cells are formatted through StatCellText, which handles times by the
 * calculation's field type as looked up in the table. Every builder returns an empty result when
 * stats carries no item.
 */
#include "album/stats/StatisticsGrid.h"

#include "album/locale/Localization.h"

#include <algorithm>
#include <cmath>

namespace {

// Counts always format as integers. A calculation whose field the table lacks gets dtUnknown and
// is therefore formatted as a plain number.
TDataType FieldType(const TTableDef& table, const TTableStatisticCalculation& c) {
  if (c.ItemType == ctCount) return dtInteger;
  const int field = table.Fields.IndexOf(c.fieldName);
  return field < 0 ? dtUnknown : table.Fields[field].DataType;
}

bool IsTime(TDataType type) { return type == dtShortTime || type == dtLongTime; }

QString NumberText(double v) {
  // Whole values print without decimals, so 3.0 gives "3". The 1e15 bound keeps the value inside
  // qint64 before the cast.
  if (v == std::trunc(v) && std::fabs(v) < 1e15) return QString::number(qint64(v));
  // Other values are rounded to two decimals and lose their trailing zeros. For example, 2.5 gives
  // "2.50" and then "2.5", and 4.001 gives "4.00", then "4.", then "4".
  QString text = QString::number(v, 'f', 2);
  while (text.endsWith('0')) text.chop(1);
  if (text.endsWith('.')) text.chop(1);
  return text;
}

QString CalcCaption(const TTableStatisticCalculation& c) {
  return c.Caption.isEmpty() ? c.fieldName : c.Caption;
}

// Sort order of the first column: numbers by value, texts by text, empty keys first.
bool KeyLess(const TStatKey& a, const TStatKey& b) {
  // Dates compare by their day number, so date, int and double keys sort on one numeric scale.
  const auto number = [](const TStatKey& k, double& v) {
    if (const int* i = std::get_if<int>(&k)) return v = *i, true;
    if (const double* d = std::get_if<double>(&k)) return v = *d, true;
    if (const TDateValue* t = std::get_if<TDateValue>(&k)) return v = t->Date, true;
    return false;
  };
  double x = 0, y = 0;
  if (number(a, x) && number(b, y)) return x < y;
  const bool emptyA = CellIsEmpty(a), emptyB = CellIsEmpty(b);
  // This is reached when at least one key is not numeric. Empty keys (rows without a date on a
  // date level) sort before everything else, and the rest sort case-insensitively by text.
  if (emptyA != emptyB) return emptyA;
  return QString::compare(StatKeyText(a), StatKeyText(b), Qt::CaseInsensitive) < 0;
}

// The groups in grid order: by the first column (the first level's key).
std::vector<int> GridOrder(const TStatistics& stats) {
  std::vector<int> order(stats.SValues.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  // The sort is stable, so groups with equal first keys keep their SValues order, which is the
  // order of their first rows. With no levels, that order is kept unchanged.
  if (!stats.SValues.empty() && !stats.SValues[0].keys.empty())
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return KeyLess(stats.SValues[std::size_t(a)].keys[0], stats.SValues[std::size_t(b)].keys[0]);
    });
  return order;
}

}  // namespace

QString StatKeyText(const TStatKey& key) { return CellText(key); }

QString StatCellText(const TTableDef& table, const TTableStatisticCalculation& c,
                     const TStatCell& cell) {
  if (IsTime(FieldType(table, c))) {
    // Minutes are rounded first and the sign is split off, so hours and minutes format as positive
    // numbers: -75.4 rounds to -75 and gives "-01:15".
    const qint64 minutes = std::llround(cell.value);
    const qint64 sign = minutes < 0 ? -1 : 1;
    return QStringLiteral("%1%2:%3")
        .arg(sign < 0 ? QStringLiteral("-") : QString())
        .arg(sign * minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(sign * minutes % 60, 2, 10, QLatin1Char('0'));
  }
  return NumberText(cell.value);
}

TStatGrid BuildStatGrid(const TTableDef& table, const TStatistics& stats) {
  TStatGrid grid;
  if (!stats.item) return grid;
  const TTableStatisticItem& item = *stats.item;
  for (const TTableStatisticGroupByItem& g : item.GroupByFields) {
    grid.headers << (g.Caption.isEmpty() ? g.fieldName : g.Caption);
    grid.visible.push_back(true);
  }
  for (const TTableStatisticCalculation& c : item.Calculations) {
    grid.headers << CalcCaption(c);
    grid.visible.push_back(c.Visible);
  }
  const int levels = item.GroupByFields.Count();
  for (int g : GridOrder(stats)) {
    const TStatGroup& group = stats.SValues[std::size_t(g)];
    TStatGridLine line;
    // group indexes SValues rather than the grid position, so the group behind a sorted line can
    // be found.
    line.group = g;
    for (const TStatKey& key : group.keys) line.texts << StatKeyText(key);
    for (int i = 0; i < item.Calculations.Count(); ++i)
      line.texts << StatCellText(table, item.Calculations[i], group.cells[std::size_t(i)]);
    grid.lines.push_back(line);
  }
  if (stats.hasTotal) {
    TStatGridLine total;
    // The total line keeps the grid's column count: one empty text per level, then one text per
    // calculation, with only sums and counts filled.
    for (int l = 0; l < levels; ++l) total.texts << QString();
    for (int i = 0; i < item.Calculations.Count(); ++i) {
      const TTableStatisticCalculation& c = item.Calculations[i];
      total.texts << (c.ItemType == ctSum || c.ItemType == ctCount
                          ? StatCellText(table, c, stats.STotalValues[std::size_t(i)])
                          : QString());
    }
    const QString caption =
        Tr(QStringLiteral("Main"), QStringLiteral("Stat.TOTAL"), QStringLiteral("TOTAL")) + ':';
    // The caption takes the first column. With no levels, that is the first calculation's column;
    // with no columns at all, it becomes the only text.
    if (total.texts.isEmpty())
      total.texts << caption;
    else
      total.texts[0] = caption;
    grid.lines.push_back(total);
  }
  return grid;
}

TStatGrid BuildStatRecordsGrid(const TTableDef& table, const TStatistics& stats) {
  TStatGrid grid;
  if (!stats.item) return grid;
  // A header falls back to the plain field name when the table has no such field, and to the
  // field's Name when its Caption is empty.
  const auto caption = [&](const char* name) {
    const int f = table.GetFieldIndex(QLatin1String(name));
    if (f < 0) return QString::fromLatin1(name);
    return table.Fields[f].Caption.isEmpty() ? table.Fields[f].Name : table.Fields[f].Caption;
  };
  grid.headers << QString() << QString() << caption("date") << caption("location");
  grid.visible.assign(4, true);
  for (const TStatRecordLine& r : stats.SRecordsValues) {
    const TTableStatisticCalculation& c = stats.item->Calculations[r.calculation];
    TStatGridLine line;
    // Here group holds the calculation index, not an SValues index.
    line.group = r.calculation;
    line.texts << CalcCaption(c) << StatCellText(table, c, r.cell) << r.date << r.location;
    grid.lines.push_back(line);
  }
  return grid;
}

TStatChartData BuildStatChart(const TTableDef& table, const TStatistics& stats) {
  TStatChartData chart;
  // Records mode and charts that are turned off return the default chart type with no categories
  // and no series.
  if (!stats.item || !stats.item->DrawChart || stats.item->ShowRecords) return chart;
  const TTableStatisticItem& item = *stats.item;
  chart.type = item.ChartType;
  const std::vector<int> order = GridOrder(stats);
  for (int g : order) {
    QStringList keys;
    for (const TStatKey& key : stats.SValues[std::size_t(g)].keys) keys << StatKeyText(key);
    // The keys of all levels are joined, so keys "A" and "B" give the category "A / B".
    chart.categories << keys.join(QStringLiteral(" / "));
  }
  for (int i = 0; i < item.Calculations.Count(); ++i) {
    const TTableStatisticCalculation& c = item.Calculations[i];
    // Hidden calculations get no series, but the categories still cover every group.
    if (!c.Visible) continue;
    const bool time = IsTime(FieldType(table, c));
    TStatSeries series;
    series.caption = CalcCaption(c);
    for (int g : order) {
      const double v = stats.SValues[std::size_t(g)].cells[std::size_t(i)].value;
      // Time cells hold minutes and the chart shows hours, so 90 min plots as 1.5.
      series.values.push_back(time ? v / 60 : v);
    }
    chart.series.push_back(series);
  }
  return chart;
}
