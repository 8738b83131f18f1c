#include "album/project/RecordList.h"

#include "album/common/DateTime.h"
#include "album/logbook/TableDef.h"

#include <QLocale>

#include <algorithm>

namespace {

bool IsBlank(const TTableDef& table, int row, const char* fieldName) {
  const int field = table.GetFieldIndex(QLatin1String(fieldName));
  if (field < 0) return true;
  const TTableDataRow& values = table.Data.Row(row);
  return std::size_t(field) >= values.size() ||
         CellText(values[std::size_t(field)]).trimmed().isEmpty();
}

int WholeNumber(const TCellValue& value, bool& ok) {
  if (const int* i = std::get_if<int>(&value)) {
    ok = true;
    return *i;
  }
  return CellText(value).trimmed().toInt(&ok);
}

}  // namespace

QString RecordCellText(const TFieldDef& field, const TCellValue& value) {
  if (CellIsEmpty(value)) return {};
  switch (field.DataType) {
    case dtDate:
      if (const TDateValue* date = std::get_if<TDateValue>(&value))
        return QLocale().toString(DateTimeToQDateTime(date->Date).date(), QLocale::ShortFormat);
      break;
    case dtShortTime: {
      bool ok = false;
      const int hhmm = WholeNumber(value, ok);
      if (ok)
        return QStringLiteral("%1:%2")
            .arg(hhmm / 100, 2, 10, QLatin1Char('0'))
            .arg(hhmm % 100, 2, 10, QLatin1Char('0'));
      break;
    }
    case dtLongTime: {
      bool ok = false;
      const int v = WholeNumber(value, ok);
      if (ok)
        return QStringLiteral("%1 Days %2:%3")
            .arg(v / 10000)
            .arg(v / 100 % 100, 2, 10, QLatin1Char('0'))
            .arg(v % 100, 2, 10, QLatin1Char('0'));
      break;
    }
    default:
      break;
  }
  return CellText(value);
}

std::vector<int> RecordListFields(const TTableDef& table) {
  std::vector<int> fields;
  for (int i = 0; i < table.Fields.Count(); ++i)
    if (table.Fields[i].VisibleInGrid) fields.push_back(i);
  return fields;
}

TRecordLine RecordLine(const TTableDef& table, int row) {
  TRecordLine line;
  line.row = row;
  const TTableDataRow& values = table.Data.Row(row);
  for (int field : RecordListFields(table))
    line.columns.append(std::size_t(field) < values.size()
                            ? RecordCellText(table.Fields[field], values[std::size_t(field)])
                            : QString());
  line.stateImage =
      (IsBlank(table, row, "description") ? 0 : 1) + (IsBlank(table, row, "fotolink") ? 0 : 2);
  line.trackImage = IsBlank(table, row, "trackname") ? 0 : 4;
  return line;
}

std::vector<TRecordLine> RecordLines(const TTableDef& table) {
  std::vector<TRecordLine> lines;
  for (int row = 0; row < table.Data.RowCount(); ++row)
    lines.push_back(RecordLine(table, row));
  const std::vector<int> fields = RecordListFields(table);
  if (fields.empty()) return lines;
  const int key = fields.front();
  auto sortKey = [&](int row) -> QString {
    const TTableDataRow& values = table.Data.Row(row);
    if (std::size_t(key) >= values.size()) return {};
    if (const TDateValue* date = std::get_if<TDateValue>(&values[std::size_t(key)]))
      return QString::number(date->Date, 'f', 6).rightJustified(20, '0');
    return CellText(values[std::size_t(key)]);
  };
  std::stable_sort(lines.begin(), lines.end(), [&](const TRecordLine& a, const TRecordLine& b) {
    return sortKey(a.row) < sortKey(b.row);
  });
  return lines;
}
