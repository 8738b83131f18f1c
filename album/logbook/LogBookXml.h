#pragma once
// Reading and writing the logbook's XML.
//
// Reading: the file is parsed without entity decoding and without line-end or white-space
// normalisation, so every text reaches the program exactly as it stands in the file (files the
// album wrote carry bare "&"); callers unescape where the file format says so.
// Writing: by hand, line by line, UTF-8, CR LF, four blanks per nesting level.

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

class TXmlDocument {
 public:
  // Parses bytes (a UTF-8 byte-order mark is skipped). Throws ParseException("Corrupted data
  // file") with the line of the fault when the bytes are not well-formed XML or hold no element.
  void Parse(QByteArray bytes);
  pugi::xml_node Root() const { return fDocument.document_element(); }
  // 1-based line of a node in the parsed text; 0 when unknown.
  int LineOf(pugi::xml_node node) const;

 private:
  int LineOfOffset(std::ptrdiff_t offset) const;
  QByteArray fBytes;
  qsizetype fStart = 0;  // after a byte-order mark
  pugi::xml_document fDocument;
};

// The raw text of an attribute; empty when absent.
inline QString Attr(pugi::xml_node node, const char* name) {
  return QString::fromUtf8(node.attribute(name).value());
}
// A text as a whole number (decimal, optional sign); fallback when it is none.
int IntText(const char* text, int fallback);
// An attribute as a whole number; fallback when absent or not a number.
int AttrInt(pugi::xml_node node, const char* name, int fallback);
// An attribute as a boolean ("true"/"false" in any letter case); fallback otherwise.
bool AttrBool(pugi::xml_node node, const char* name, bool fallback);
// The text content of an element: its text and CDATA children joined, raw.
QString NodeText(pugi::xml_node node);
// Whether a text is a name an XML element can carry.
bool IsXmlName(QStringView name);

class TXmlLineWriter {
 public:
  TXmlLineWriter();
  // Starts a line indented by level nesting levels.
  TXmlLineWriter& Indent(int level);
  TXmlLineWriter& operator<<(const char* ascii) {
    fOut.append(ascii);
    return *this;
  }
  TXmlLineWriter& operator<<(QStringView text) {
    AppendUtf8(text, false);
    return *this;
  }
  TXmlLineWriter& operator<<(const QString& text) { return *this << QStringView(text); }
  TXmlLineWriter& operator<<(qint64 number);
  // Appends ASCII bytes as they are.
  TXmlLineWriter& Append(const char* data, qsizetype size) {
    fOut.append(data, size);
    return *this;
  }
  // Appends text with "<", ">" and the double quote escaped.
  TXmlLineWriter& Escaped(QStringView text);
  // Appends an attribute: a blank, name="escaped value".
  TXmlLineWriter& EscapedAttr(const char* name, QStringView value);
  // Appends an attribute whose value is written as it is.
  TXmlLineWriter& RawAttr(const char* name, const char* value);
  TXmlLineWriter& RawAttr(const char* name, const QByteArray& value) {
    return RawAttr(name, value.constData());
  }
  // Appends an attribute holding a whole number, or a number in the files' point format.
  TXmlLineWriter& IntAttr(const char* name, qint64 value);
  TXmlLineWriter& PointAttr(const char* name, double value);
  // Ends the line with CR LF.
  TXmlLineWriter& End();
  // Appends a CDATA section holding text; a "]]>" inside the text is split over two sections
  // so that it cannot end the section early.
  TXmlLineWriter& CData(QStringView text);

  const QByteArray& Bytes() const { return fOut; }

 private:
  // Appends text as UTF-8, with "<", ">" and the double quote escaped when escape is set.
  void AppendUtf8(QStringView text, bool escape);
  QByteArray fOut;
};
