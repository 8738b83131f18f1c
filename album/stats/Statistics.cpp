#include "album/stats/Statistics.h"

#include "album/common/DateTime.h"
#include "album/common/NumberText.h"

#include <QHash>

#include <cmath>

namespace {

// The first field of that name (any letter case); -1 when the table has none.
int FieldOf(const TTableDef& table, const QString& name) {
  return name.isEmpty() ? -1 : table.Fields.IndexOf(name);
}

const TCellValue& CellOf(const TTableDataRow& row, int field) {
  static const TCellValue kEmpty;
  return field >= 0 && std::size_t(field) < row.size() ? row[std::size_t(field)] : kEmpty;
}

// Neither empty nor false.
bool IsTrue(const TCellValue& value) {
  if (const bool* b = std::get_if<bool>(&value)) return *b;
  if (CellIsEmpty(value)) return false;
  return CellText(value).compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

bool DateOf(const TCellValue& value, TDateTimeParts& parts) {
  const TDateValue* date = std::get_if<TDateValue>(&value);
  if (!date) return false;
  parts = DecodeDateTime(date->Date);
  return parts.year > 0;
}

TStatKey KeyOf(TDatePart datePart, int field, const TTableDataRow& row) {
  const TCellValue& value = CellOf(row, field);
  TDateTimeParts parts;
  switch (datePart) {
    case dpYear:
      return DateOf(value, parts) ? TStatKey(parts.year) : TStatKey(QString());
    case dpMonth:
      return DateOf(value, parts)
                 ? TStatKey(QStringLiteral("%1-%2")
                                .arg(parts.year, 4, 10, QLatin1Char('0'))
                                .arg(parts.month, 2, 10, QLatin1Char('0')))
                 : TStatKey(QString());
    case dpNone:
      break;
  }
  return value;
}

// Groups are found by the texts of their keys: equal keys have equal texts on every level.
QString Signature(const std::vector<TStatKey>& keys) {
  QString s;
  for (const TStatKey& key : keys) s += CellText(key) + QChar(0x1f);
  return s;
}

void Update(TStatCell& cell, TTableStatisticCalcType type, double v, int row) {
  switch (type) {
    case ctCount:
      cell.value += 1;
      ++cell.count;
      break;
    case ctSum:
      cell.value += v;
      ++cell.count;
      break;
    case ctAvg:
      cell.value = cell.count == 0 ? v : (cell.value * cell.count + v) / (cell.count + 1);
      ++cell.count;
      break;
    case ctMax:
      if (v > cell.value) {
        cell.value = v;
        cell.recordRow = row;
      }
      ++cell.count;
      break;
    case ctMin:
      if (cell.value == 0) {
        cell.value = v;
        cell.recordRow = row;
      }
      if (v < cell.value) {
        cell.value = v;
        cell.recordRow = row;
      }
      ++cell.count;
      break;
    case ctNone:
      break;
  }
}

// The better of two extremes of one calculation (over groups).
bool Better(TTableStatisticCalcType type, const TStatCell& candidate, const TStatCell& best) {
  if (candidate.recordRow < 0) return false;
  if (best.recordRow < 0) return true;
  if (type == ctMax) return candidate.value > best.value;
  // Minimum: 0 stands for no value.
  if (best.value == 0) return candidate.value != 0;
  return candidate.value != 0 && candidate.value < best.value;
}

}  // namespace

double ShortTimeMinutes(double hhmm) {
  const qint64 v = qint64(std::llround(hhmm));
  return double(v / 100 * 60 + v % 100);
}

double LongTimeMinutes(double dhhmm) {
  const qint64 v = qint64(std::llround(dhhmm));
  return double(v / 10000 * 1440 + v % 10000 / 100 * 60 + v % 100);
}

double StatValue(const TCellValue& value, TDataType type) {
  double v = 0;
  if (const bool* b = std::get_if<bool>(&value))
    v = *b ? 1 : 0;
  else if (const int* i = std::get_if<int>(&value))
    v = *i;
  else if (const double* d = std::get_if<double>(&value))
    v = *d;
  else if (const TDateValue* date = std::get_if<TDateValue>(&value))
    v = date->Date;
  else if (const QString* text = std::get_if<QString>(&value))
    TryPointStrToFloat(QStringView(*text).trimmed(), v);
  if (!std::isfinite(v)) v = 0;
  if (type == dtShortTime) return ShortTimeMinutes(v);
  if (type == dtLongTime) return LongTimeMinutes(v);
  return v;
}

bool RowCounts(const TTableDef& table, const TTableDataRow& row,
               const TTableStatisticCalculation& c) {
  const int ifField = FieldOf(table, c.WhenFieldTrue);
  if (ifField >= 0 && !IsTrue(CellOf(row, ifField))) return false;
  const int ifNotField = FieldOf(table, c.WhenFieldFalse);
  if (ifNotField >= 0 && IsTrue(CellOf(row, ifNotField))) return false;

  const QString clause = c.WhereClause.trimmed();
  if (clause == QLatin1String("length&gt;0") || clause == QLatin1String("length>0")) {
    const int length = FieldOf(table, QStringLiteral("length"));
    if (length < 0) return true;
    return StatValue(CellOf(row, length), table.Fields[length].DataType) > 0;
  }
  static const QLatin1String kGrade("grade(qualifying_standard)=");
  if (clause.startsWith(kGrade) && clause.size() > kGrade.size()) {
    const int standard = FieldOf(table, QStringLiteral("qualifying_standard"));
    if (standard < 0) return true;
    return CellText(CellOf(row, standard)).contains(clause.at(kGrade.size()) + QLatin1Char('/'));
  }
  return true;
}

TStatistics ComputeStatistics(const TTableDef& table, TTableStatisticItem& item) {
  TStatistics result;
  result.item = &item;
  const int calcs = item.Calculations.Count();
  // The counting of every calculation: its type, field and the field's type.
  struct TCalc {
    TTableStatisticCalcType type;
    int field;
    TDataType dataType;
  };
  std::vector<TCalc> calc;
  for (const TTableStatisticCalculation& c : item.Calculations) {
    const int field = c.ItemType == ctCount ? -1 : table.Fields.IndexOf(c.fieldName);
    calc.push_back({c.ItemType, field, field >= 0 ? table.Fields[field].DataType : dtUnknown});
  }
  std::vector<int> levels;
  for (const TTableStatisticGroupByItem& g : item.GroupByFields)
    levels.push_back(table.Fields.IndexOf(g.fieldName));

  QHash<QString, int> groups;
  std::vector<TStatKey> keys(levels.size());
  for (int r = 0; r < table.Data.RowCount(); ++r) {
    const TTableDataRow& row = table.Data.Row(r);
    for (std::size_t l = 0; l < levels.size(); ++l)
      keys[l] = KeyOf(item.GroupByFields[int(l)].DatePart, levels[l], row);
    const QString signature = Signature(keys);
    auto found = groups.constFind(signature);
    int g;
    if (found == groups.constEnd()) {
      g = int(result.SValues.size());
      groups.insert(signature, g);
      result.SValues.push_back({keys, std::vector<TStatCell>(std::size_t(calcs))});
    } else {
      g = found.value();
    }
    TStatGroup& group = result.SValues[std::size_t(g)];
    for (int i = 0; i < calcs; ++i) {
      const TTableStatisticCalculation& c = item.Calculations[i];
      if (c.ItemType == ctNone || !RowCounts(table, row, c)) continue;
      const TCalc& k = calc[std::size_t(i)];
      // A calculation whose field the table lacks counts rows but takes no values.
      if (k.type != ctCount && k.field < 0) continue;
      const double v = k.type == ctCount ? 0 : StatValue(CellOf(row, k.field), k.dataType);
      Update(group.cells[std::size_t(i)], k.type, v, r);
    }
  }

  // The extremes over all groups.
  for (int i = 0; i < calcs; ++i) {
    TTableStatisticCalculation& c = item.Calculations[i];
    c.RecordID = -1;
    if (c.ItemType != ctMax && c.ItemType != ctMin) continue;
    TStatCell best;
    for (const TStatGroup& group : result.SValues)
      if (Better(c.ItemType, group.cells[std::size_t(i)], best)) best = group.cells[std::size_t(i)];
    c.RecordID = best.recordRow;
  }

  if (item.ShowTotal) {
    result.hasTotal = true;
    result.STotalValues.assign(std::size_t(calcs), TStatCell{});
    for (int i = 0; i < calcs; ++i) {
      const TTableStatisticCalcType type = item.Calculations[i].ItemType;
      if (type != ctSum && type != ctCount) continue;
      TStatCell& total = result.STotalValues[std::size_t(i)];
      for (const TStatGroup& group : result.SValues) {
        total.value += group.cells[std::size_t(i)].value;
        total.count += group.cells[std::size_t(i)].count;
      }
    }
  }

  if (item.ShowRecords) {
    const int date = table.GetFieldIndex(QStringLiteral("date"));
    const int location = table.GetFieldIndex(QStringLiteral("location"));
    for (int i = 0; i < calcs; ++i) {
      const TTableStatisticCalculation& c = item.Calculations[i];
      TStatRecordLine line;
      line.calculation = i;
      line.caption = c.Caption;
      for (const TStatGroup& group : result.SValues)
        if (c.RecordID >= 0 && group.cells[std::size_t(i)].recordRow == c.RecordID)
          line.cell = group.cells[std::size_t(i)];
      if (c.ItemType != ctMax && c.ItemType != ctMin && result.SValues.size() == 1)
        line.cell = result.SValues[0].cells[std::size_t(i)];
      const bool found = c.RecordID >= 0 && c.RecordID < table.Data.RowCount();
      const auto text = [&](int field) {
        if (field < 0 || !found) return QStringLiteral("-");
        const QString t = CellText(CellOf(table.Data.Row(c.RecordID), field));
        return t.isEmpty() ? QStringLiteral("-") : t;
      };
      line.date = text(date);
      line.location = text(location);
      result.SRecordsValues.push_back(line);
    }
  }
  return result;
}
