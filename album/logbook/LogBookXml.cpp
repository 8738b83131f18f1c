/*
 * Parses logbook XML with pugixml while keeping the raw bytes, so that parse faults and node
 * offsets can be turned into 1-based line numbers. Small readers turn attributes and element texts
 * into numbers, booleans and strings, falling back when a value is missing or malformed.
 * TXmlLineWriter builds the output by appending indentation, raw or escaped UTF-8 text,
 * attributes, CR LF line ends and CDATA sections to one growing byte array. LineOf only means
 * something after Parse, because it counts from the same start that was handed to the parser.
 */
#include "album/logbook/LogBookXml.h"

#include "album/common/NumberText.h"
#include "album/common/XmlText.h"
#include "album/logbook/ParseException.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {
const QString kCorrupted = QStringLiteral("Corrupted data file");
}

void TXmlDocument::Parse(QByteArray bytes) {
  // The bytes are kept (shared, not copied) to find the lines of nodes; a byte-order mark is
  // skipped, not removed, for the same reason.
  fBytes = std::move(bytes);
  // pugixml reports offsets relative to the buffer it received, which starts after the mark;
  // LineOfOffset adds fStart back so that the counted bytes match.
  fStart = fBytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  // Raw texts: no entity decoding, no line-end or attribute white-space normalisation; a
  // text of blanks only is kept when it is the element's only content.
  const unsigned options = pugi::parse_cdata | pugi::parse_ws_pcdata_single;
  const pugi::xml_parse_result result = fDocument.load_buffer(
      fBytes.constData() + fStart, size_t(fBytes.size() - fStart), options, pugi::encoding_utf8);
  // result.offset points into the parsed buffer and is turned into a line so that the message
  // shows where the file breaks.
  if (!result) throw ParseException(kCorrupted, LineOfOffset(result.offset));
  // A text holding only a declaration or comments can parse without error yet have no root
  // element, so it is rejected here with no line.
  if (!fDocument.document_element()) throw ParseException(kCorrupted);
}

int TXmlDocument::LineOfOffset(std::ptrdiff_t offset) const {
  if (offset < 0) return 0;
  const char* text = fBytes.constData() + fStart;
  offset = std::min<std::ptrdiff_t>(offset, fBytes.size() - fStart);
  return int(std::count(text, text + offset, '\n')) + 1;
}

int TXmlDocument::LineOf(pugi::xml_node node) const {
  // A null node has no offset, so its line is 0 (unknown).
  return node ? LineOfOffset(node.offset_debug()) : 0;
}

int AttrInt(pugi::xml_node node, const char* name, int fallback) {
  const pugi::xml_attribute a = node.attribute(name);
  // An attribute that is present but is not a number gives fallback, just like an absent one.
  return a ? IntText(a.value(), fallback) : fallback;
}

int IntText(const char* s, int fallback) {
  int value = 0;
  return platform::ParseInteger(s, std::strlen(s), value) ? value : fallback;
}

bool AttrBool(pugi::xml_node node, const char* name, bool fallback) {
  const pugi::xml_attribute a = node.attribute(name);
  if (!a) return fallback;
  const QLatin1String text(a.value());
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  // Any other spelling, such as "1" or "yes", gives fallback.
  if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  return fallback;
}

QString NodeText(pugi::xml_node node) {
  pugi::xml_node child = node.first_child();
  if (!child) return {};
  // The common case: one text child.
  if (!child.next_sibling() && (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata))
    return QString::fromUtf8(child.value());
  // Mixed content joins only the text and CDATA pieces, in document order; comments and child
  // elements add nothing.
  QByteArray text;
  for (; child; child = child.next_sibling())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      text.append(child.value());
  return QString::fromUtf8(text);
}

bool IsXmlName(QStringView name) {
  if (name.isEmpty()) return false;
  // A name must start with a letter, an underscore or a colon, so "1a" and "-x" fail, while
  // "a-1.b" passes.
  auto nameStart = [](QChar c) { return c.isLetter() || c == '_' || c == ':'; };
  if (!nameStart(name[0])) return false;
  for (QChar c : name)
    if (!nameStart(c) && !c.isDigit() && c != '-' && c != '.' && !c.isMark()) return false;
  return true;
}

// Reserves 64 KiB so that the first lines do not regrow the array each time.
TXmlLineWriter::TXmlLineWriter() { fOut.reserve(1 << 16); }

TXmlLineWriter& TXmlLineWriter::Indent(int level) {
  static constexpr char kSpaces[] = "                                                                ";
  constexpr int kMax = int(sizeof kSpaces) - 1;
  // Appends four blanks per level in chunks of at most kMax taken from the fixed block, so any
  // depth works; a level of 0 or below appends nothing.
  for (int n = 4 * level; n > 0; n -= kMax) fOut.append(kSpaces, std::min(n, kMax));
  return *this;
}

void TXmlLineWriter::AppendUtf8(QStringView text, bool escape) {
  const char16_t* p = text.utf16();
  const char16_t* const end = p + text.size();
  // With escape off, "<", ">" and the double quote are copied as they are; "&" is never escaped by
  // this writer.
  auto plain = [escape](char16_t c) { return c < 0x80 && !(escape && (c == u'<' || c == u'>' || c == u'"')); };
  while (p < end) {
    // A run of plain ASCII is copied in one go.
    const char16_t* run = p;
    while (p < end && plain(*p)) ++p;
    if (p > run) {
      // Grows the array once per run and narrows each UTF-16 unit to one byte, which is exact
      // because every unit in the run is below 0x80.
      const qsizetype old = fOut.size();
      fOut.resize(old + (p - run));
      char* out = fOut.data() + old;
      for (const char16_t* q = run; q < p; ++q) *out++ = char(*q);
    }
    if (p == end) break;
    if (*p == u'<') {
      fOut.append("&lt;");
      ++p;
    } else if (*p == u'>') {
      fOut.append("&gt;");
      ++p;
    } else if (*p == u'"') {
      fOut.append("&quot;");
      ++p;
    } else {
      // Anything beyond ASCII goes through the UTF-8 encoder.
      run = p;
      while (p < end && *p >= 0x80) ++p;
      fOut.append(QStringView(run, p - run).toUtf8());
    }
  }
}

TXmlLineWriter& TXmlLineWriter::Escaped(QStringView text) {
  AppendUtf8(text, true);
  return *this;
}

TXmlLineWriter& TXmlLineWriter::operator<<(qint64 number) {
  char text[24];
  // 24 bytes hold any qint64 in decimal (at most 20 characters with the sign), so to_chars always
  // fits.
  const auto result = std::to_chars(text, text + sizeof text, number);
  fOut.append(text, result.ptr - text);
  return *this;
}

TXmlLineWriter& TXmlLineWriter::IntAttr(const char* name, qint64 value) {
  fOut.append(' ').append(name).append("=\"");
  *this << value;
  fOut.append('"');
  return *this;
}

TXmlLineWriter& TXmlLineWriter::PointAttr(const char* name, double value) {
  char text[FloatToPointCharsSize];
  const std::size_t n = FloatToPointChars(value, text);
  fOut.append(' ').append(name).append("=\"").append(text, qsizetype(n)).append('"');
  return *this;
}

TXmlLineWriter& TXmlLineWriter::EscapedAttr(const char* name, QStringView value) {
  fOut.append(' ').append(name).append("=\"");
  Escaped(value);
  fOut.append('"');
  return *this;
}

TXmlLineWriter& TXmlLineWriter::RawAttr(const char* name, const char* value) {
  // The value is written unescaped, so the caller must pass text without a double quote, "<" or
  // "&".
  fOut.append(' ').append(name).append("=\"").append(value).append('"');
  return *this;
}

TXmlLineWriter& TXmlLineWriter::End() {
  fOut.append("\r\n");
  return *this;
}

TXmlLineWriter& TXmlLineWriter::CData(QStringView text) {
  fOut.append("<![CDATA[");
  qsizetype from = 0;
  // Each "]]>" is split between two sections, and from skips its three characters. For example,
  // "a]]>b" becomes <![CDATA[a]]]]><![CDATA[>b]]>, which NodeText joins back into "a]]>b".
  for (qsizetype at; (at = text.indexOf(QLatin1String("]]>"), from)) >= 0; from = at + 3) {
    AppendUtf8(text.sliced(from, at - from), false);
    fOut.append("]]]]><![CDATA[>");
  }
  // Writes the rest after the last match, or the whole text when there is none.
  AppendUtf8(text.sliced(from), false);
  fOut.append("]]>");
  return *this;
}
