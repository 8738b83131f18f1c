/*
 * Reads, merges and writes back the XML definition of a logbook table (typed fields, record-editor
 * layout groups, statistics definitions and rows) and translates its captions.
 * TTableDef::LoadFromNode walks the children of a "table" element. It merges a field into an
 * existing one of the same name (letter case ignored) and appends layout groups and statistics
 * items. It then resolves the statistics' field names and places every field in exactly one layout
 * group. The same table can be loaded from a base definition (baseFile set) and then from a
 * project; ToXML skips fields and groups flagged BaseFile. Translate overwrites each Caption from
 * DefaultCaption, so it belongs after loading.
 */
#include "album/logbook/TableDef.h"

#include "album/common/XmlText.h"
#include "album/locale/Localization.h"
#include "album/logbook/LogBookXml.h"
#include "album/logbook/ParseException.h"

#include <cstring>

namespace {

// A required name attribute; throws "attribute 'name' is empty" when absent or empty.
QString RequiredName(pugi::xml_node node, const TXmlDocument& doc) {
  QString name = Attr(node, "name");
  if (name.isEmpty()) throw ParseException(QStringLiteral("attribute 'name' is empty"), doc.LineOf(node));
  return name;
}

// Throws both for a name DataTypeFromName rejects and for one that maps to dtUnknown, so a
// returned type is never dtUnknown; the message names the attribute and quotes its text.
TDataType RequiredDataType(pugi::xml_node node, const char* attribute, const TXmlDocument& doc) {
  const QString text = Attr(node, attribute);
  TDataType type = dtUnknown;
  if (!DataTypeFromName(text, type) || type == dtUnknown)
    throw ParseException(
        QStringLiteral("wrong data type '%1': '%2'").arg(QLatin1String(attribute), text),
        doc.LineOf(node));
  return type;
}

// Only element nodes match, and the name comparison is exact and case-sensitive; text and comment
// nodes never match.
bool IsElement(pugi::xml_node node, const char* name) {
  return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

}  // namespace

// ---- fields -------------------------------------------------------------------------------

void TFieldDef::LoadFromNode(pugi::xml_node node, const TXmlDocument& doc) {
  // Scalar properties are overwritten on every call, so a project redefining a base field replaces
  // its attributes while Values keeps accumulating; a missing name throws before anything is
  // assigned.
  Name = RequiredName(node, doc);
  DataType = RequiredDataType(node, "dataType", doc);
  VisibleInGrid = AttrBool(node, "VisibleInGrid", true);
  GridWidthPercent = AttrInt(node, "GridWidthPercent", 0);
  DefaultCaption = Attr(node, "Caption");
  // Name is non-empty here, so DefaultCaption is never empty; Caption is reset too, dropping an
  // earlier translation until Translate runs again.
  if (DefaultCaption.isEmpty()) DefaultCaption = Name;
  Caption = DefaultCaption;
  // Only options and sets read an item type and collection kind; any collectionType other than
  // exactly "fixed" or "open" throws, and for other types SubType and CollectionType keep what
  // they held.
  if (DataType == dtOption || DataType == dtSet) {
    SubType = RequiredDataType(node, "collectionDataType", doc);
    const QString collection = Attr(node, "collectionType");
    if (collection == QLatin1String("fixed"))
      CollectionType = ctFixed;
    else if (collection == QLatin1String("open"))
      CollectionType = ctOpen;
    else
      throw ParseException(
          QStringLiteral("wrong collection type '%1': '%2'").arg("collectionType", collection),
          doc.LineOf(node));
  }
  // A value element without a name attribute contributes an empty string, once.
  for (pugi::xml_node child : node.children("value")) {
    // A value already present is not added again, so a base field that a project redefines
    // does not collect its base values once more on every open and save.
    const QString value = Attr(child, "name");
    if (!Values.contains(value)) Values << value;
  }
}

// Writes name, type, the collection attributes, refTable and values only; VisibleInGrid,
// GridWidthPercent and the caption are not written.
void TFieldDef::ToXML(int indent, TXmlLineWriter& out) const {
  out.Indent(indent) << "<field";
  out.EscapedAttr("name", Name).RawAttr("dataType", DataTypeName(DataType));
  if (DataType == dtOption || DataType == dtSet)
    out.RawAttr("collectionDataType", DataTypeName(SubType))
        .RawAttr("collectionType", CollectionTypeName(CollectionType));
  if (!RefTable.isEmpty()) out.EscapedAttr("refTable", RefTable);
  // Without values the element is self-closed; otherwise each value is a self-closed "value" line
  // one indent deeper, followed by a closing "field" line.
  if (Values.isEmpty()) {
    out << "/>";
    out.End();
    return;
  }
  out << ">";
  out.End();
  for (const QString& value : Values) {
    out.Indent(indent + 1) << "<value";
    out.EscapedAttr("name", value) << "/>";
    out.End();
  }
  out.Indent(indent) << "</field>";
  out.End();
}

// Letter case is ignored, so "Date" finds "date"; TTableDef::LoadFromNode and SetStatFields rely
// on this, unlike the case-sensitive TTableDef::GetFieldIndex.
int TFieldDefList::IndexOf(const QString& fieldName) const {
  for (int i = 0; i < Count(); ++i)
    if ((*this)[i].Name.compare(fieldName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// ---- layout -------------------------------------------------------------------------------

void TLayoutGroupDef::AddField(const QString& fieldName, int column) {
  // Duplicates are detected by exact, case-sensitive name; the first column given for a name wins.
  if (IndexOfField(fieldName) < 0) Fields.push_back({fieldName, column});
}

int TLayoutGroupDef::IndexOfField(const QString& fieldName) const {
  for (int i = 0; i < Fields.size(); ++i)
    if (Fields[i].Name == fieldName) return i;
  return -1;
}

int TLayoutGroupDef::getColumn(const QString& fieldName) const {
  const int i = IndexOfField(fieldName);
  // A stored 0 (no column in the file) and an unknown field both give 1, so columns count from 1.
  return i < 0 || Fields[i].Column == 0 ? 1 : Fields[i].Column;
}

int TLayoutGroupDef::getColumns() const {
  int columns = 0;
  // Example: stored columns 0, 2 and 1 read as 1, 2 and 1, giving 2.
  for (const Field& f : Fields) columns = std::max(columns, getColumn(f.Name));
  return columns;
}

void TLayoutGroupDef::LoadFromNode(pugi::xml_node node, bool baseFile, const TXmlDocument& doc) {
  Name = Attr(node, "name");
  DefaultCaption = Caption = Attr(node, "Caption");
  Tab = Attr(node, "tab");
  Column = AttrInt(node, "column", 0);
  BaseFile = baseFile;
  // Children other than "field" are ignored, and a field element without a name throws.
  for (pugi::xml_node child : node.children("field"))
    AddField(RequiredName(child, doc), AttrInt(child, "column", 0));
}

void TLayoutGroupDef::ToXML(int indent, TXmlLineWriter& out) const {
  out.Indent(indent) << "<groupBox>";
  out.End();
  for (const Field& f : Fields) {
    out.Indent(indent + 1) << "<field";
    out.EscapedAttr("name", f.Name).IntAttr("column", getColumn(f.Name))
        << "/>";
    out.End();
  }
  out.Indent(indent) << "</groupBox>";
  out.End();
}

void TLayoutDef::LoadFromNode(pugi::xml_node node, bool baseFile, const TXmlDocument& doc) {
  // Each call appends; groups with the same Name are not merged.
  for (pugi::xml_node child : node.children("groupBox"))
    Groups.AddNew().LoadFromNode(child, baseFile, doc);
}

void TLayoutDef::ToXML(int indent, TXmlLineWriter& out) const {
  out.Indent(indent) << "<layout>";
  out.End();
  for (const TLayoutGroupDef& group : Groups)
    if (!group.BaseFile) group.ToXML(indent + 1, out);
  out.Indent(indent) << "</layout>";
  out.End();
}

// ---- statistics ---------------------------------------------------------------------------

int TTableStatisticCalculations::Add(TTableStatisticCalcType itemType, const QString& fieldName,
                                     const QString& caption) {
  TTableStatisticCalculation& c = AddNew();
  c.ItemType = itemType;
  c.fieldName = fieldName;
  c.Caption = c.DefaultCaption = caption;
  // The index lets the caller set further properties on the item it just added.
  return Count() - 1;
}

int TTableStatisticGroupBy::Add(const QString& fieldName, TDatePart datePart,
                                const QString& caption, bool sorted, bool sortedAscending) {
  TTableStatisticGroupByItem& g = AddNew();
  g.fieldName = fieldName;
  g.DatePart = datePart;
  g.Caption = g.DefaultCaption = caption;
  g.Sorted = sorted;
  g.SortedAscending = sortedAscending;
  return Count() - 1;
}

// Non-element children are skipped; "groupby" children become grouping levels and every other
// element becomes a calculation.
void TTableStatisticItem::LoadFromNode(pugi::xml_node node) {
  Caption = DefaultCaption = Attr(node, "Caption");
  DrawChart = AttrBool(node, "drawchart", false);
  Name = Attr(node, "Name");
  Parent = Attr(node, "Parent");
  const QString chart = Attr(node, "charttype");
  // Any charttype other than "bar" or "pie", including a missing one, gives ctChart.
  ChartType = chart == QLatin1String("bar") ? ctBar : chart == QLatin1String("pie") ? ctPie : ctChart;
  ShowTotal = AttrBool(node, "showtotal", false);
  ShowRecords = AttrBool(node, "showrecords", false);

  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (IsElement(child, "groupby")) {
      const QString part = Attr(child, "datepart");
      const TDatePart datePart = part == QLatin1String("year")    ? dpYear
                                 : part == QLatin1String("month") ? dpMonth
                                                                  : dpNone;
      const int i = GroupByFields.Add(Attr(child, "fieldname"), datePart, Attr(child, "Caption"),
                                      AttrBool(child, "sorted", false),
                                      AttrBool(child, "ascending", false));
      const QString name = Attr(child, "name");
      // An explicitly empty name attribute stays empty; without the attribute the name comes from
      // the 1-based position, so the second grouping level becomes "groupfield2".
      GroupByFields[i].Name = child.attribute("name") ? name : QStringLiteral("groupfield%1").arg(i + 1);
      continue;
    }
    struct {
      const char* name;
      TTableStatisticCalcType type;
    } static constexpr kTypes[] = {
        {"sum", ctSum}, {"avg", ctAvg}, {"count", ctCount}, {"max", ctMax}, {"min", ctMin}};
    // An element matching none of the kTypes names still becomes a calculation, with ctNone, and
    // Translate leaves its caption alone.
    TTableStatisticCalcType type = ctNone;
    for (const auto& t : kTypes)
      if (IsElement(child, t.name)) type = t.type;
    const int i = Calculations.Add(type, Attr(child, "fieldname"), Attr(child, "Caption"));
    TTableStatisticCalculation& c = Calculations[i];
    c.WhenFieldTrue = Attr(child, "iffield");
    c.WhenFieldFalse = Attr(child, "ifnotfield");
    c.WhereClause = Attr(child, "where");
    // The number counts calculations only, not groupby siblings: the third calculation without a
    // name becomes "field3".
    c.Name = child.attribute("name") ? Attr(child, "name") : QStringLiteral("field%1").arg(i + 1);
    c.Visible = AttrBool(child, "visible", true);
  }
}

// ---- table --------------------------------------------------------------------------------

int TTableDef::GetFieldIndex(const QString& fieldName) const {
  for (int i = 0; i < Fields.Count(); ++i)
    if (Fields[i].Name == fieldName) return i;
  return -1;
}

TFieldDef* TTableDef::GetField(const QString& fieldName) {
  const int i = GetFieldIndex(fieldName);
  // Gives nullptr when no field matches exactly.
  return i < 0 ? nullptr : &Fields[i];
}

int TTableDef::FirstOfType(TDataType type) const {
  for (int i = 0; i < Fields.Count(); ++i)
    if (Fields[i].DataType == type) return i;
  return -1;
}

// Rows shorter than the field's index are skipped rather than read out of range; empty texts and
// texts already in list, including those the caller put there, are not added.
void TTableDef::CollectDistinctValues(const QString& fieldName, QStringList& list) const {
  const int field = GetFieldIndex(fieldName);
  if (field < 0) return;
  for (int row = 0; row < Data.RowCount(); ++row) {
    const TTableDataRow& values = Data.Row(row);
    if (size_t(field) >= values.size()) continue;
    const QString text = CellText(values[size_t(field)]);
    if (!text.isEmpty() && !list.contains(text)) list << text;
  }
}

// Name is required and overwritten on every load; children of unknown names are ignored.
void TTableDef::LoadFromNode(pugi::xml_node node, bool baseFile, const TXmlDocument& doc) {
  Name = RequiredName(node, doc);
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (IsElement(child, "field")) {
      int i = Fields.IndexOf(Attr(child, "name"));
      // Reusing the matched field keeps its position in Fields.
      TFieldDef& field = i < 0 ? Fields.AddNew() : Fields[i];
      field.LoadFromNode(child, doc);
      // Set after loading, so a project redefining a base field turns it into a project field that
      // ToXML writes.
      field.BaseFile = baseFile;
    } else if (IsElement(child, "layout")) {
      // TableName is set only when a layout element is present.
      Layout.TableName = Name;
      Layout.LoadFromNode(child, baseFile, doc);
    } else if (IsElement(child, "data")) {
      Data.LoadFromNode(child);
    } else if (IsElement(child, "statistics")) {
      Statistics.AddNew().LoadFromNode(child);
    }
  }
  // Both run after the loop because they need every field and group of this load; running on each
  // load re-resolves indices for fields a later load added.
  SetStatFields();
  FixLayout(baseFile);
}

// Count calculations are skipped because they need no field, so their FieldIndex and Field keep
// earlier values; others get -1 and nullptr when the name matches no field.
void TTableDef::SetStatFields() {
  for (TTableStatisticItem& item : Statistics) {
    for (TTableStatisticGroupByItem& g : item.GroupByFields) {
      g.FieldIndex = Fields.IndexOf(g.fieldName);
      g.Field = g.FieldIndex < 0 ? nullptr : &Fields[g.FieldIndex];
    }
    for (TTableStatisticCalculation& c : item.Calculations) {
      if (c.ItemType == ctCount) continue;
      c.FieldIndex = Fields.IndexOf(c.fieldName);
      c.Field = c.FieldIndex < 0 ? nullptr : &Fields[c.FieldIndex];
    }
  }
}

// A name leaves unplaced the first time a group lists it (exact comparison), so earlier groups
// win. Example: fields A, B, C; group 1 lists A and X; group 2 lists A and B. Group 1 keeps A and
// drops X, group 2 drops A and keeps B, and C goes into a new group.
void TTableDef::FixLayout(bool baseFile) {
  QStringList unplaced;
  for (const TFieldDef& f : Fields) unplaced << f.Name;
  for (TLayoutGroupDef& group : Layout.Groups) {
    QList<TLayoutGroupDef::Field>& names = group.Fields;
    // i advances only when the entry is kept, because removeAt shifts the next entry into position
    // i.
    for (int i = 0; i < names.size();) {
      if (unplaced.removeOne(names[i].Name))
        ++i;
      else
        names.removeAt(i);
    }
  }
  if (unplaced.isEmpty()) return;
  // The group of the fields no group places belongs to the definition being loaded: made while
  // loading the base definition it is not written into the project (where it would come back
  // beside the one made again at the next open, and grow the file on every save).
  TLayoutGroupDef& rest = Layout.Groups.AddNew();
  rest.BaseFile = baseFile;
  // The leftover group has an empty Name and caption and puts every field in column 1.
  for (const QString& name : unplaced) rest.AddField(name, 1);
}

// Rows follow the layout; statistics definitions are not written.
void TTableDef::ToXML(int indent, TXmlLineWriter& out) const {
  out.Indent(indent) << "<table";
  out.EscapedAttr("name", Name) << ">";
  out.End();
  for (const TFieldDef& field : Fields)
    if (!field.BaseFile) field.ToXML(indent + 1, out);
  Layout.ToXML(indent + 1, out);
  DataToXML(indent + 1, out);
  out.Indent(indent) << "</table>";
  out.End();
}

namespace {
// The translation of a caption; a caption without text and without a translation stays
// empty instead of showing the item's name.
QString TranslateCaption(TLocalizationItems& t, const QString& module, const QString& item,
                         const QString& defaultCaption) {
  // When DefaultItemsToFile is set the call always reaches TranslateItem, even for an empty
  // caption.
  if (defaultCaption.isEmpty() && !t.DefaultItemsToFile && t.IndexOf(module, item) < 0) return {};
  return t.TranslateItem(module, item, defaultCaption);
}
}  // namespace

void TTableDef::Translate(TLocalizationItems& t, const QString& module) {
  for (TLayoutGroupDef& group : Layout.Groups)
    group.Caption = TranslateCaption(t, module, "layoutgroup." + group.Name, group.DefaultCaption);
  for (TFieldDef& field : Fields)
    field.Caption = TranslateCaption(t, module, field.Name, field.DefaultCaption);
  for (TTableStatisticItem& item : Statistics) {
    const QString stat = "stat." + item.Name;
    item.Caption = TranslateCaption(t, module, stat, item.DefaultCaption);
    for (TTableStatisticCalculation& c : item.Calculations) {
      QString suffix;
      switch (c.ItemType) {
        case ctSum:
          suffix = "sum." + c.fieldName;
          // Only sums append the iffield name, so the sum of "duration" when "solo" is true in
          // "stat.flights" is "stat.flights.sum.duration.solo"; ifnotfield never enters a key.
          if (!c.WhenFieldTrue.isEmpty()) suffix += '.' + c.WhenFieldTrue;
          break;
        case ctAvg: suffix = "avg." + c.fieldName; break;
        case ctCount: suffix = QStringLiteral("count"); break;
        case ctMax: suffix = "max." + c.fieldName; break;
        case ctMin: suffix = "min." + c.fieldName; break;
        case ctNone: break;
      }
      // A calculation of no known type has no item of its own and keeps its caption.
      if (!suffix.isEmpty())
        c.Caption = TranslateCaption(t, module, stat + '.' + suffix, c.DefaultCaption);
    }
    // A grouping level takes the item specific to this statistic when it exists, else the
    // field's own item; when neither exists it keeps its caption (and translator mode collects
    // the specific item).
    for (TTableStatisticGroupByItem& g : item.GroupByFields) {
      // A grouping of "date" by year in "stat.flights" first tries "stat.flights.date.year", then
      // "date".
      QString specific = stat + '.' + g.fieldName;
      if (g.DatePart == dpYear) specific += QStringLiteral(".year");
      if (g.DatePart == dpMonth) specific += QStringLiteral(".month");
      if (t.IndexOf(module, specific) >= 0)
        g.Caption = t.TranslateItem(module, specific, g.DefaultCaption);
      else if (t.IndexOf(module, g.fieldName) >= 0)
        g.Caption = t.TranslateItem(module, g.fieldName, g.DefaultCaption);
      else
        g.Caption = TranslateCaption(t, module, specific, g.DefaultCaption);
    }
  }
}
