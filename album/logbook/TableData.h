#pragma once
// The rows of a logbook table.

#include "album/common/DateTime.h"

#include <QString>
#include <pugixml.hpp>

#include <memory>
#include <variant>
#include <vector>

class TGPSWayPointList;
class TTableDef;
class TXmlLineWriter;

// A date held in a row.
struct TDateValue {
  TDateTime Date = 0;
  bool operator==(const TDateValue&) const = default;
};

// One value of a row: empty, text, boolean, integer, floating point or date. Which kind a
// field holds follows its data type: booleans, integers, floats and dates for those types,
// text for every other type (and for dates that could not be read).
using TCellValue = std::variant<std::monostate, QString, bool, int, double, TDateValue>;
using TTableDataRow = std::vector<TCellValue>;

// The text of a value: booleans "True"/"False", dates yyyy-mm-dd, numbers with a point.
QString CellText(const TCellValue& value);
// Empty: no value, or an empty text.
bool CellIsEmpty(const TCellValue& value);

class TTableDataRowClass {
 public:
  TTableDataRow Value;
  // The positions of the record's pictures once they are placed on the map and the record's
  // track; built at run time, never stored; null until placed (or after a picture changed).
  std::shared_ptr<TGPSWayPointList> PicturePoints;
};

class TTableData {
 public:
  explicit TTableData(TTableDef* tableDef) : TableDef(tableDef) {}
  TTableData(const TTableData&) = delete;
  TTableData& operator=(const TTableData&) = delete;

  TTableDef* TableDef;  // the owning table
  int CurrentRow = 0;   // cursor of sequential readers (Next)

  int RowCount() const { return int(fRows.size()); }
  // Adds a row with one typed default per field (false, 0 for floats, empty otherwise);
  // gives its index.
  int Append();
  // Removes a row; later rows move up by one.
  void DeleteRow(int rowIndex);
  void Clear();
  TTableDataRowClass& GetRowClass(int index) { return *fRows[size_t(index)]; }
  const TTableDataRowClass& GetRowClass(int index) const { return *fRows[size_t(index)]; }
  TTableDataRow& Row(int index) { return fRows[size_t(index)]->Value; }
  const TTableDataRow& Row(int index) const { return fRows[size_t(index)]->Value; }
  // Advances CurrentRow; false (and CurrentRow unchanged) at the last row.
  bool Next();
  // ";" + the first 20 characters of each value's text, for finding a row again.
  QString Signature(int rowIndex) const;

  // Replaces the rows with those of a "data" element; values are matched to fields by
  // position and converted by the field's type.
  void LoadFromNode(pugi::xml_node node);
  void ToXML(int indent, TXmlLineWriter& out) const;

 private:
  TCellValue DefaultValue(int fieldIndex) const;
  std::vector<std::unique_ptr<TTableDataRowClass>> fRows;
};
