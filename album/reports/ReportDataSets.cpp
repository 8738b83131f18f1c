#include "album/reports/ReportDataSets.h"

#include "album/common/DateTime.h"
#include "album/project/RecordList.h"
#include "album/stats/StatisticsGrid.h"

#include <algorithm>

namespace {

bool IsTimeField(const TTableDef& table, const QString& fieldName) {
  const int field = table.Fields.IndexOf(fieldName);
  if (field < 0) return false;
  const TDataType type = table.Fields[field].DataType;
  return type == dtShortTime || type == dtLongTime;
}

// The sort key of a row's date: yyyyMMdd; empty for a row without a readable date.
QString DateKey(const TCellValue& value) {
  const TDateValue* date = std::get_if<TDateValue>(&value);
  return date ? FormatDateTime(u"yyyymmdd", date->Date) : QString();
}

}  // namespace

// ---- LogBookDataSet

TLogBookDataSet::TLogBookDataSet(const TTableDef* table)
    : TReportDataSet(QStringLiteral("LogBookDataSet")), fTable(table) {
  if (fTable)
    for (const TFieldDef& field : fTable->Fields) fFields << field.Name;
  First();
}

void TLogBookDataSet::First() {
  fCursor = 0;
  fOrder.clear();
  if (!fTable) return;
  const int rows = fTable->Data.RowCount();
  fOrder.resize(std::size_t(rows));
  for (int r = 0; r < rows; ++r) fOrder[std::size_t(r)] = r;
  const int date = fTable->Fields.IndexOf(QStringLiteral("date"));
  if (date < 0) return;  // table order
  std::vector<QString> keys(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    const TTableDataRow& row = fTable->Data.Row(r);
    if (std::size_t(date) < row.size()) keys[std::size_t(r)] = DateKey(row[std::size_t(date)]);
  }
  // Records of one date keep their table order.
  std::stable_sort(fOrder.begin(), fOrder.end(),
                   [&](int a, int b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; });
}

int TLogBookDataSet::RowCount() const {
  // The live table: rows added or removed since First() end the data early rather than read
  // outside it.
  return fTable ? std::min(int(fOrder.size()), fTable->Data.RowCount()) : 0;
}

int TLogBookDataSet::TableRow() const {
  if (Eof()) return -1;
  const int row = fOrder[std::size_t(fCursor)];
  return row < fTable->Data.RowCount() ? row : -1;
}

TCellValue TLogBookDataSet::Value(const QString& name) const {
  const int row = TableRow();
  const int field = fTable ? fTable->Fields.IndexOf(name) : -1;
  if (row < 0 || field < 0) return {};
  const TTableDataRow& values = fTable->Data.Row(row);
  return std::size_t(field) < values.size() ? values[std::size_t(field)] : TCellValue();
}

QString TLogBookDataSet::Text(const QString& name) const {
  const int field = fTable ? fTable->Fields.IndexOf(name) : -1;
  if (field < 0) return {};
  return RecordCellText(fTable->Fields[field], Value(name));
}

// ---- YearStatDataSet, YearTotalsDataSet

TYearStatDataSet::TYearStatDataSet(const TTableDef* table, const TStatistics* stats, bool totals)
    : TReportDataSet(totals ? QStringLiteral("YearTotalsDataSet")
                            : QStringLiteral("YearStatDataSet")),
      fTable(table),
      fStats(stats && stats->item ? stats : nullptr),
      fTotals(totals) {
  if (fStats) {
    for (const TTableStatisticGroupByItem& g : fStats->item->GroupByFields) fFields << g.Name;
    for (const TTableStatisticCalculation& c : fStats->item->Calculations) fFields << c.Name;
  }
  First();
}

void TYearStatDataSet::First() {
  fCursor = 0;
  fOrder.clear();
  if (!fStats || fTotals) return;
  const std::vector<TStatGroup>& groups = fStats->SValues;
  fOrder.resize(groups.size());
  std::vector<QString> keys(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    fOrder[g] = int(g);
    if (!groups[g].keys.empty()) keys[g] = StatKeyText(groups[g].keys[0]);
  }
  std::stable_sort(fOrder.begin(), fOrder.end(),
                   [&](int a, int b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; });
}

int TYearStatDataSet::RowCount() const {
  if (!fStats) return 0;
  return fTotals ? 1 : int(fOrder.size());
}

int TYearStatDataSet::Column(const QString& name) const { return int(fFields.lastIndexOf(name)); }

const TStatCell* TYearStatDataSet::Cell(int column) const {
  const int levels = fStats->item->GroupByFields.Count();
  const int calc = column - levels;
  if (calc < 0) return nullptr;
  if (fTotals) {
    const TTableStatisticCalcType type = fStats->item->Calculations[calc].ItemType;
    if (!fStats->hasTotal || (type != ctSum && type != ctCount) ||
        std::size_t(calc) >= fStats->STotalValues.size())
      return nullptr;
    return &fStats->STotalValues[std::size_t(calc)];
  }
  const TStatGroup& group = fStats->SValues[std::size_t(fOrder[std::size_t(fCursor)])];
  return std::size_t(calc) < group.cells.size() ? &group.cells[std::size_t(calc)] : nullptr;
}

TCellValue TYearStatDataSet::Value(const QString& name) const {
  const int column = Column(name);
  if (column < 0 || Eof()) return {};
  const int levels = fStats->item->GroupByFields.Count();
  if (column < levels) {
    if (fTotals) return {};
    const TStatGroup& group = fStats->SValues[std::size_t(fOrder[std::size_t(fCursor)])];
    return std::size_t(column) < group.keys.size() ? group.keys[std::size_t(column)] : TCellValue();
  }
  const TStatCell* cell = Cell(column);
  return cell ? TCellValue(cell->value) : TCellValue();
}

QString TYearStatDataSet::Text(const QString& name) const {
  const int column = Column(name);
  if (column < 0 || Eof()) return {};
  const int levels = fStats->item->GroupByFields.Count();
  if (column < levels) return StatKeyText(Value(name));
  const TStatCell* cell = Cell(column);
  if (!cell) return {};
  return StatCellText(*fTable, fStats->item->Calculations[column - levels], *cell);
}

// ---- RecordsDataSet

TRecordsDataSet::TRecordsDataSet(const TTableDef* table, const TStatistics* records)
    : TReportDataSet(QStringLiteral("RecordsDataSet")),
      fTable(table),
      fRecords(records && records->item ? records : nullptr) {
  fFields << QStringLiteral("record_name") << QStringLiteral("record_caption")
          << QStringLiteral("record_value") << QStringLiteral("date")
          << QStringLiteral("location");
}

int TRecordsDataSet::RowCount() const {
  return fRecords ? int(fRecords->SRecordsValues.size()) : 0;
}

TCellValue TRecordsDataSet::Value(const QString& name) const {
  int field = -1;
  for (int i = 0; i < fFields.size() && field < 0; ++i)
    if (fFields[i].compare(name, Qt::CaseInsensitive) == 0) field = i;
  if (field < 0 || Eof()) return {};
  const TStatRecordLine& line = fRecords->SRecordsValues[std::size_t(fCursor)];
  const TTableStatisticCalculation& c = fRecords->item->Calculations[line.calculation];
  switch (field) {
    case 0:
      return c.fieldName;
    case 1:
      return c.Caption;
    case 2: {
      // An extreme no record gave (no rows, or none that counted) has no value: its 0 would
      // read as a record.
      const bool extreme = c.ItemType == ctMax || c.ItemType == ctMin;
      if (fRecords->SValues.empty() || (extreme && line.cell.recordRow < 0))
        return QStringLiteral("-");
      if (IsTimeField(*fTable, c.fieldName)) return StatCellText(*fTable, c, line.cell);
      return line.cell.value;
    }
    case 3:
      return line.date;
    default:
      return line.location;
  }
}

QString TRecordsDataSet::Text(const QString& name) const {
  const TCellValue value = Value(name);
  // The record's date as the record list shows it.
  if (name.compare(QLatin1String("date"), Qt::CaseInsensitive) == 0 && !Eof()) {
    const int row = fRecords->SRecordsValues[std::size_t(fCursor)].cell.recordRow;
    const int field = fTable->GetFieldIndex(QStringLiteral("date"));
    if (row >= 0 && row < fTable->Data.RowCount() && field >= 0 &&
        std::size_t(field) < fTable->Data.Row(row).size()) {
      const QString text =
          RecordCellText(fTable->Fields[field], fTable->Data.Row(row)[std::size_t(field)]);
      if (!text.isEmpty()) return text;
    }
  }
  if (std::holds_alternative<double>(value)) {
    const TStatRecordLine& line = fRecords->SRecordsValues[std::size_t(fCursor)];
    return StatCellText(*fTable, fRecords->item->Calculations[line.calculation], line.cell);
  }
  return CellText(value);
}

// ---- preparing the data

int RecordsDefinition(const TTableDef& table) {
  for (int i = 0; i < table.Statistics.Count(); ++i)
    if (table.Statistics[i].Name == QLatin1String("YourRecords")) return i;
  for (int i = 0; i < table.Statistics.Count(); ++i)
    if (table.Statistics[i].ShowRecords) return i;
  return -1;
}

TReportData::TReportData(TTableDef* table) {
  if (table && table->Statistics.Count() > 0) {
    const int records = RecordsDefinition(*table);
    if (records >= 0) fRecords = ComputeStatistics(*table, table->Statistics[records]);
    fYear = ComputeStatistics(*table, table->Statistics[0]);
    // Definition 0 may be the records definition itself: its extremes are the same either way.
  }
  fSets.push_back(std::make_unique<TLogBookDataSet>(table));
  fSets.push_back(std::make_unique<TYearStatDataSet>(table, &fYear, false));
  fSets.push_back(std::make_unique<TYearStatDataSet>(table, &fYear, true));
  fSets.push_back(std::make_unique<TRecordsDataSet>(table, &fRecords));
}

TReportDataSet* TReportData::DataSet(const QString& userName) const {
  for (const auto& set : fSets)
    if (set->UserName() == userName) return set.get();
  return nullptr;
}
