#pragma once
// Definition of a logbook table: its typed fields, the layout of the record editor, the
// statistics definitions and the rows.

#include "album/common/ObjectList.h"
#include "album/logbook/DataType.h"
#include "album/logbook/TableData.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <pugixml.hpp>

#include <memory>
#include <vector>

class TLocalizationItems;
class TXmlDocument;
class TXmlLineWriter;

class TFieldDef {
 public:
  QString Name;
  bool BaseFile = false;
  TDataType DataType = dtUnknown;
  TDataType SubType = dtUnknown;  // type of the items of an option or set
  TCollectionType CollectionType = ctUnknown;
  QStringList Values;             // items of an option or set, in file order
  QString RefTable;               // written when not empty, never read
  bool VisibleInGrid = true;
  int GridWidthPercent = 0;
  QString Caption;         // shown to the user; translated
  QString DefaultCaption;   // the caption as the file gives it: the default of translations
  int GroupColumn = 0;                // run time, filled by the record editor

  // Reads a "field" element; values are appended to Values unless already there.
  void LoadFromNode(pugi::xml_node node, const TXmlDocument& doc);
  void ToXML(int indent, TXmlLineWriter& out) const;
};

class TFieldDefList : public TObjectList<TFieldDef> {
 public:
  // Case-insensitive look-up; -1 when absent.
  int IndexOf(const QString& fieldName) const;
};

class TLayoutGroupDef {
 public:
  struct Field {
    QString Name;
    int Column = 0;
  };
  QString Name;     // key of the caption's translation
  QString Caption;
  QString DefaultCaption;
  QString Tab;      // page of the record editor
  QList<Field> Fields;
  bool BaseFile = false;
  int Column = 0;   // column of the record editor the group stands in

  // Adds a field unless it is there already.
  void AddField(const QString& fieldName, int column);
  int IndexOfField(const QString& fieldName) const;
  // The stored column of a field; 1 when absent or 0.
  int getColumn(const QString& fieldName) const;
  // The largest getColumn of the group's fields; 0 for an empty group.
  int getColumns() const;
  void LoadFromNode(pugi::xml_node node, bool baseFile, const TXmlDocument& doc);
  void ToXML(int indent, TXmlLineWriter& out) const;
};

class TLayoutDef {
 public:
  QString TableName;
  TObjectList<TLayoutGroupDef> Groups;

  // Appends one group per "groupBox" child (groups are never merged).
  void LoadFromNode(pugi::xml_node node, bool baseFile, const TXmlDocument& doc);
  // Writes the groups that did not come from the base definition.
  void ToXML(int indent, TXmlLineWriter& out) const;
};

enum TChartType : int { ctChart, ctBar, ctPie };
enum TTableStatisticCalcType : int { ctNone, ctSum, ctAvg, ctCount, ctMax, ctMin };
enum TDatePart : int { dpNone, dpYear, dpMonth };

class TTableStatisticCalculation {
 public:
  QString fieldName;
  QString Caption;
  QString DefaultCaption;
  TTableStatisticCalcType ItemType = ctNone;
  int FieldIndex = -1;
  TFieldDef* Field = nullptr;
  QString WhenFieldTrue;   // "iffield": a boolean field that must be true
  QString WhenFieldFalse;  // "ifnotfield": a boolean field that must be false
  QString Name;
  QString WhereClause;
  bool Visible = true;
  int RecordID = -1;  // run time: the record holding the extreme
};

class TTableStatisticGroupByItem {
 public:
  bool Sorted = false;
  bool SortedAscending = false;
  QString fieldName;
  TDatePart DatePart = dpNone;
  int FieldIndex = -1;
  TFieldDef* Field = nullptr;
  QString Caption;
  QString DefaultCaption;
  QString Name;
};

class TTableStatisticCalculations : public TObjectList<TTableStatisticCalculation> {
 public:
  int Add(TTableStatisticCalcType itemType, const QString& fieldName, const QString& caption);
};

class TTableStatisticGroupBy : public TObjectList<TTableStatisticGroupByItem> {
 public:
  int Add(const QString& fieldName, TDatePart datePart, const QString& caption, bool sorted,
          bool sortedAscending);
};

class TTableStatisticItem {
 public:
  TTableStatisticCalculations Calculations;
  TTableStatisticGroupBy GroupByFields;
  QString Caption;
  QString DefaultCaption;
  bool DrawChart = false;
  TChartType ChartType = ctChart;
  QString Name;
  bool ShowTotal = false;
  QString Parent;
  bool ShowRecords = false;

  void LoadFromNode(pugi::xml_node node);
};

class TTableDef {
 public:
  TTableDef() : Data(this) {}
  TTableDef(const TTableDef&) = delete;
  TTableDef& operator=(const TTableDef&) = delete;

  QString Name;
  TFieldDefList Fields;
  TLayoutDef Layout;
  TTableData Data;
  TObjectList<TTableStatisticItem> Statistics;

  // Exact, case-sensitive look-ups; -1 / none when absent.
  int GetFieldIndex(const QString& fieldName) const;
  TFieldDef* GetField(const QString& fieldName);
  int GetTrackFieldIndex() const { return FirstOfType(dtTrack); }
  int GetFileFieldIndex() const { return FirstOfType(dtFile); }
  int GetPictureFieldIndex() const { return FirstOfType(dtPictureList); }
  int GetDescriptionFieldIndex() const { return GetFieldIndex(QStringLiteral("description")); }
  // Adds to list the distinct non-empty values of a field, first row first.
  void CollectDistinctValues(const QString& fieldName, QStringList& list) const;

  // Merges a "table" element into the table.
  void LoadFromNode(pugi::xml_node node, bool baseFile, const TXmlDocument& doc);
  // Writes the fields and groups that did not come from the base definition, and the rows.
  void ToXML(int indent, TXmlLineWriter& out) const;
  void DataToXML(int indent, TXmlLineWriter& out) const { Data.ToXML(indent, out); }
  // Places every field in exactly one layout group; fields no group places go into one new
  // group at the end, which belongs to the base definition when baseFile is set.
  void FixLayout(bool baseFile = false);
  // Resolves the field names of the statistics definitions.
  void SetStatFields();
  // Translates the captions of fields, groups and statistics in module.
  void Translate(TLocalizationItems& translations, const QString& module);

 private:
  int FirstOfType(TDataType type) const;
};
