#pragma once
// The four data sets a report reads, each with its own cursor over the open logbook and the
// last statistics results:
//   "LogBookDataSet"     the records of the record table, by date (table order without a
//                        "date" field; records of one date keep their table order); its fields
//                        are the record table's fields.
//   "YearStatDataSet"    the groups of statistics definition 0, by the text of their first key;
//                        its fields are the grouping levels' and calculations' names ("groupfield1",
//                        "field1", ... unless the definition names them).
//   "YearTotalsDataSet"  one row, the total line of definition 0 (empty cells where the
//                        definition has no total line or the column is not a sum or count).
//   "RecordsDataSet"     one row per calculation of the records definition: "record_name",
//                        "record_caption", "record_value", "date", "location".
// Without any statistics definition the three statistics sets have neither rows nor fields.
//
// A data set is read as: First(), then while !Eof() read Value/Text and Next(). Value gives the
// raw value (rows' values as held by the table, aggregates as numbers); Text what a report
// shows of it. A name that is not a field of the set gives an empty value, never an error.

#include "album/logbook/TableDef.h"
#include "album/stats/Statistics.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TReportDataSet {
 public:
  explicit TReportDataSet(QString userName) : fUserName(std::move(userName)) {}
  virtual ~TReportDataSet() = default;
  TReportDataSet(const TReportDataSet&) = delete;
  TReportDataSet& operator=(const TReportDataSet&) = delete;

  const QString& UserName() const { return fUserName; }
  const QStringList& FieldNames() const { return fFields; }
  // Puts the cursor on the first row (and orders the rows).
  virtual void First() { fCursor = 0; }
  void Next() { ++fCursor; }
  void Prior() { --fCursor; }
  // Whether the cursor stands outside the rows.
  bool Eof() const { return fCursor < 0 || fCursor >= RowCount(); }
  int Cursor() const { return fCursor; }
  virtual int RowCount() const = 0;
  // The value of a field at the cursor; empty for an unknown name or outside the rows.
  virtual TCellValue Value(const QString& name) const = 0;
  virtual QString Text(const QString& name) const = 0;

 protected:
  QStringList fFields;
  int fCursor = 0;

 private:
  QString fUserName;
};

class TLogBookDataSet : public TReportDataSet {
 public:
  explicit TLogBookDataSet(const TTableDef* table);
  void First() override;
  int RowCount() const override;
  TCellValue Value(const QString& name) const override;
  // Values as the record list shows them (dates in the short date format, times hh:mm).
  QString Text(const QString& name) const override;
  // The row of the record table at the cursor; -1 outside.
  int TableRow() const;

 private:
  const TTableDef* fTable;
  std::vector<int> fOrder;
};

class TYearStatDataSet : public TReportDataSet {
 public:
  // Reads stats, the result of a computation over table (both outlive the set).
  TYearStatDataSet(const TTableDef* table, const TStatistics* stats, bool totals);
  void First() override;
  int RowCount() const override;
  TCellValue Value(const QString& name) const override;
  // Keys as the statistics grid shows them; times hh:mm, other numbers with up to two decimals.
  QString Text(const QString& name) const override;

 private:
  // The column of a name (the last of equal names); -1 when none.
  int Column(const QString& name) const;
  const TStatCell* Cell(int column) const;

  const TTableDef* fTable;
  const TStatistics* fStats;
  bool fTotals;
  std::vector<int> fOrder;
};

class TRecordsDataSet : public TReportDataSet {
 public:
  TRecordsDataSet(const TTableDef* table, const TStatistics* records);
  int RowCount() const override;
  // "record_value" is the calculation's value as a number, or for a short or long time field
  // the text hh:mm; "-" when the calculation took no record. Text gives the date in the short
  // date format, as the record list does.
  TCellValue Value(const QString& name) const override;
  QString Text(const QString& name) const override;

 private:
  const TTableDef* fTable;
  const TStatistics* fRecords;
};

// The data of one report run, prepared from the record table: the records definition (the one
// named "YourRecords", else the first that shows records) and definition 0 are computed, and
// the four data sets read those results.
class TReportData {
 public:
  // table may be null (no project): every set is then empty.
  explicit TReportData(TTableDef* table);
  TReportData(const TReportData&) = delete;
  TReportData& operator=(const TReportData&) = delete;

  // The sets in their fixed order: LogBook, YearStat, YearTotals, Records.
  const std::vector<std::unique_ptr<TReportDataSet>>& DataSets() const { return fSets; }
  // By user name (exact); null when there is none of that name.
  TReportDataSet* DataSet(const QString& userName) const;

  const TStatistics& YearStatistics() const { return fYear; }
  const TStatistics& RecordsStatistics() const { return fRecords; }

 private:
  TStatistics fYear;
  TStatistics fRecords;
  std::vector<std::unique_ptr<TReportDataSet>> fSets;
};

// The records definition of a table: the one named "YourRecords", else the first with
// ShowRecords; -1 when none.
int RecordsDefinition(const TTableDef& table);
