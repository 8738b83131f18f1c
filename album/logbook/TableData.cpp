#include "album/logbook/TableData.h"

#include "album/common/NumberText.h"
#include "album/common/XmlText.h"
#include "album/logbook/LogBookXml.h"
#include "album/logbook/TableDef.h"
#include "platform/NumberText.h"

#include <charconv>
#include <cstring>

namespace {

// The date a written empty date stands for (day 0 of the date scale).
constexpr int kZeroDate = 18991230;

// The raw text of a cell: usually its one text child, read in place.
class TRawCell {
 public:
  explicit TRawCell(pugi::xml_node cell) {
    pugi::xml_node child = cell.first_child();
    if (child && !child.next_sibling() &&
        (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)) {
      fData = child.value();
      fSize = std::strlen(fData);
    } else if (child) {
      fStorage = NodeText(cell).toUtf8();
      fData = fStorage.constData();
      fSize = std::size_t(fStorage.size());
    }
  }
  const char* Data() const { return fData; }
  std::size_t Size() const { return fSize; }
  bool Equals(const char* text) const { return std::strcmp(fData, text) == 0; }
  // The text as the program keeps it: decoded and unescaped.
  QString Text() const { return UnescapeXmlText(QString::fromUtf8(fData, qsizetype(fSize))); }

 private:
  const char* fData = "";
  std::size_t fSize = 0;
  QByteArray fStorage;
};

bool ReadDigits(const char* text, int count, int& value) {
  value = 0;
  for (int i = 0; i < count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// yyyymmdd (characters after the eighth are ignored); anything else stays text. Escapes
// only ever make characters that are no digits, so the raw bytes decide.
TCellValue ReadDate(const TRawCell& raw) {
  int year = 0, month = 0, day = 0;
  const char* s = raw.Data();
  if (raw.Size() >= 8 && ReadDigits(s, 4, year) && ReadDigits(s + 4, 2, month) &&
      ReadDigits(s + 6, 2, day)) {
    // The writer gives an empty date as the zero of the scale: read it back as empty.
    if (year * 10000 + month * 100 + day == kZeroDate && raw.Size() == 8) return std::monostate();
    TDateTime date = 0;
    if (TryEncodeDate(year, month, day, date)) return TDateValue{date};
  }
  return raw.Text();
}

// A decimal integer; 0 when the text is none.
int ReadInteger(const TRawCell& raw) {
  int value = 0;
  return platform::ParseInteger(raw.Data(), raw.Size(), value) ? value : 0;
}

TCellValue Convert(TDataType type, const TRawCell& raw) {
  switch (type) {
    case dtBoolean:
      return qstricmp(raw.Data(), "true") == 0 || raw.Equals("1");
    case dtDate: return ReadDate(raw);
    // An integer never typed in is written empty and stays empty, so that open and save
    // leave the file as it was.
    case dtInteger: return raw.Size() == 0 ? TCellValue() : TCellValue(ReadInteger(raw));
    case dtFloat: {
      double value = 0;
      return TryPointStrToFloat(raw.Data(), raw.Size(), value) ? value : 0.0;
    }
    default: return raw.Text();
  }
}

// yyyymmdd into out (8 characters).
void DateDigits(TDateTime date, char* out) {
  const TDateTimeParts p = DecodeDateTime(date);
  const int digits = p.year * 10000 + p.month * 100 + p.day;
  for (int i = 7, v = digits; i >= 0; --i, v /= 10) out[i] = char('0' + v % 10);
}

}  // namespace

QString CellText(const TCellValue& value) {
  struct Visitor {
    QString operator()(std::monostate) const { return {}; }
    QString operator()(const QString& s) const { return s; }
    QString operator()(bool b) const { return b ? QStringLiteral("True") : QStringLiteral("False"); }
    QString operator()(int i) const { return QString::number(i); }
    QString operator()(double d) const { return FloatToPointStr(d); }
    QString operator()(TDateValue d) const { return FormatDateTime(u"yyyy-mm-dd", d.Date); }
  };
  return std::visit(Visitor(), value);
}

bool CellIsEmpty(const TCellValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return true;
  const QString* text = std::get_if<QString>(&value);
  return text && text->isEmpty();
}

TCellValue TTableData::DefaultValue(int fieldIndex) const {
  switch (TableDef->Fields[fieldIndex].DataType) {
    case dtBoolean: return false;
    case dtFloat: return 0.0;
    default: return std::monostate();
  }
}

int TTableData::Append() {
  auto row = std::make_unique<TTableDataRowClass>();
  const int fields = TableDef->Fields.Count();
  row->Value.reserve(size_t(fields));
  for (int i = 0; i < fields; ++i) row->Value.push_back(DefaultValue(i));
  fRows.push_back(std::move(row));
  return RowCount() - 1;
}

void TTableData::DeleteRow(int rowIndex) {
  if (rowIndex >= 0 && rowIndex < RowCount()) fRows.erase(fRows.begin() + rowIndex);
}

void TTableData::Clear() {
  fRows.clear();
  CurrentRow = 0;
}

bool TTableData::Next() {
  if (CurrentRow + 1 >= RowCount()) return false;
  ++CurrentRow;
  return true;
}

QString TTableData::Signature(int rowIndex) const {
  QString signature;
  for (const TCellValue& value : Row(rowIndex)) signature += ';' + CellText(value).left(20);
  return signature;
}

void TTableData::LoadFromNode(pugi::xml_node node) {
  Clear();
  const int fields = TableDef->Fields.Count();
  std::vector<TDataType> types;
  for (int i = 0; i < fields; ++i) types.push_back(TableDef->Fields[i].DataType);
  std::vector<TCellValue> defaults;
  for (int i = 0; i < fields; ++i) defaults.push_back(DefaultValue(i));
  for (pugi::xml_node rowNode = node.first_child(); rowNode; rowNode = rowNode.next_sibling()) {
    if (rowNode.type() != pugi::node_element) continue;
    // As Append, with the typed defaults worked out once for all rows.
    fRows.push_back(std::make_unique<TTableDataRowClass>());
    TTableDataRow& row = fRows.back()->Value;
    row = defaults;
    int j = 0;
    for (pugi::xml_node cell = rowNode.first_child(); cell; cell = cell.next_sibling()) {
      if (cell.type() != pugi::node_element) continue;
      const TRawCell raw(cell);
      if (j < fields)
        row[size_t(j)] = Convert(types[size_t(j)], raw);
      else
        row.push_back(raw.Text());
      ++j;
    }
  }
}

void TTableData::ToXML(int indent, TXmlLineWriter& out) const {
  const int fields = TableDef->Fields.Count();
  // Values are matched to fields by position when read, so a field name that cannot be an
  // element name is written as "c", like values beyond the last field.
  std::vector<QByteArray> names;
  for (int i = 0; i < fields; ++i) {
    const QString& name = TableDef->Fields[i].Name;
    names.push_back(IsXmlName(name) ? name.toUtf8() : QByteArray("c"));
  }
  out.Indent(indent) << "<data>";
  out.End();
  for (const auto& rowClass : fRows) {
    out.Indent(indent + 1) << "<r>";
    out.End();
    const TTableDataRow& row = rowClass->Value;
    for (size_t j = 0; j < row.size(); ++j) {
      const QByteArray& name = j < names.size() ? names[j] : QByteArray("c");
      const TCellValue& value = row[j];
      out.Indent(indent + 2) << "<" << name.constData() << ">";
      const TDataType type = j < names.size() ? TableDef->Fields[int(j)].DataType : dtUnknown;
      if (type == dtDate && !std::holds_alternative<QString>(value)) {
        // A date that could not be read stays the text it was; an empty date is the zero.
        char digits[8] = {'1', '8', '9', '9', '1', '2', '3', '0'};
        if (const TDateValue* date = std::get_if<TDateValue>(&value)) DateDigits(date->Date, digits);
        out.Append(digits, 8);
      } else if (type == dtMemo) {
        out.CData(EscapeXmlText(CellText(value)));
      } else if (const double* number = std::get_if<double>(&value)) {
        char text[FloatToPointCharsSize];
        out.Append(text, qsizetype(FloatToPointChars(*number, text)));
      } else if (const QString* text = std::get_if<QString>(&value)) {
        out.Escaped(*text);
      } else if (const bool* flag = std::get_if<bool>(&value)) {
        out << (*flag ? "True" : "False");
      } else if (const int* whole = std::get_if<int>(&value)) {
        out << qint64(*whole);
      } else {
        out.Escaped(CellText(value));
      }
      out << "</" << name.constData() << ">";
      out.End();
    }
    out.Indent(indent + 1) << "</r>";
    out.End();
  }
  out.Indent(indent) << "</data>";
  out.End();
}
