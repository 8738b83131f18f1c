#pragma once
// The statistics engine: the records of the record table grouped by the grouping levels of one
// statistics definition and, per group, the sums, averages, counts, maxima and minima of its
// calculations. The report data sets read the results (SValues, STotalValues, SRecordsValues)
// as they are.
//
// Values taken from the rows: numbers as they are; short times (hhmm) and long times
// (d * 10000 + hh * 100 + mm) as minutes [min]; booleans 1 or 0; texts read as numbers with
// "." (empty or unreadable text is 0); dates as TDateTime days.

#include "album/logbook/TableData.h"
#include "album/logbook/TableDef.h"

#include <QString>

#include <vector>

// One cell of a group: a sum, count, maximum or minimum is `value` (0 at the start; for a
// minimum 0 also means "no value yet", so a logbook's empty numbers never stand as a minimum);
// an average is the running average `value` over `count` values. recordRow is the row that
// holds a maximum or minimum, -1 while none.
struct TStatCell {
  double value = 0;
  int count = 0;
  int recordRow = -1;
};

// A key of a grouping level: the year (integer) for dpYear, "yyyy-mm" (text) for dpMonth, the
// row's value for dpNone. A row without a date has an empty key on a date level.
using TStatKey = TCellValue;

struct TStatGroup {
  std::vector<TStatKey> keys;    // one per grouping level
  std::vector<TStatCell> cells;  // one per calculation
};

// The record of one calculation's extreme (definitions with ShowRecords).
struct TStatRecordLine {
  int calculation = -1;  // index into the definition's calculations
  QString caption;
  TStatCell cell;
  QString date;      // the record's "date" value; "-" when the field or the record is missing
  QString location;  // the same for "location"
};

struct TStatistics {
  const TTableStatisticItem* item = nullptr;
  std::vector<TStatGroup> SValues;  // in order of the groups' first rows
  // Sum and count calculations summed over the groups; other cells stay empty (count 0,
  // value 0). Filled only when the definition has ShowTotal.
  std::vector<TStatCell> STotalValues;
  bool hasTotal = false;
  std::vector<TStatRecordLine> SRecordsValues;  // filled only with ShowRecords
};

// The value of a row's cell as the statistics take it, for a field of the given type.
double StatValue(const TCellValue& value, TDataType type);
// Minutes [min] of a short time hhmm.
double ShortTimeMinutes(double hhmm);
// Minutes [min] of a long time d * 10000 + hh * 100 + mm.
double LongTimeMinutes(double dhhmm);

// Whether row counts for calculation c: its "iffield" must be true (not empty, not false), its
// "ifnotfield" false or empty, and its where clause hold. The clauses understood are
// "length>0" (also as written in the file, "length&gt;0") and "grade(qualifying_standard)=G"
// (the row's qualifying standard holds "G/"); any other clause, and a condition naming a field
// the table lacks, counts every row.
bool RowCounts(const TTableDef& table, const TTableDataRow& row,
               const TTableStatisticCalculation& c);

// Computes item over the rows of table (the record table). Sets each calculation's RecordID to
// the row of its extreme over all groups (-1 when none).
TStatistics ComputeStatistics(const TTableDef& table, TTableStatisticItem& item);
