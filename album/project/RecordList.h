#pragma once
// The lines of the record list: one per row of the records table (table 0), its columns the
// fields shown in the grid, each value shown by the field's type, with two state images.

#include "album/logbook/DataType.h"
#include "album/logbook/TableData.h"

#include <QString>
#include <QStringList>

#include <vector>

class TFieldDef;
class TTableDef;

// A value as the record list shows it: dates in the user's short date format, short times
// (hhmm) as "hh:mm", long times (d * 10000 + hh * 100 + mm) as "d Days hh:mm", anything else as
// its text.
QString RecordCellText(const TFieldDef& field, const TCellValue& value);

struct TRecordLine {
  int row = 0;          // row of the table
  QStringList columns;  // the grid fields' texts
  // 0, + 1 with a description, + 2 with pictures; and 4 with a track name, else 0.
  int stateImage = 0;
  int trackImage = 0;
};

// The indices of the fields shown in the grid, in field order.
std::vector<int> RecordListFields(const TTableDef& table);
TRecordLine RecordLine(const TTableDef& table, int row);
// Every row's line, sorted by the first grid column's value (dates by date), then by row.
std::vector<TRecordLine> RecordLines(const TTableDef& table);
