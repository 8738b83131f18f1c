/*
 * Writes the small parts every KML document here is made of: text and CDATA child elements from
 * QString as UTF-8, coordinate tuples with a point as decimal separator, and the finished document
 * text with one hand-written declaration.
 */
#include "album/earth/KmlWriter.h"

#include "album/common/NumberText.h"

#include <charconv>
#include <sstream>

namespace kml {

pugi::xml_node Add(pugi::xml_node parent, const char* name, const QString& text) {
  pugi::xml_node node = parent.append_child(name);
  // The text is stored as UTF-8; pugixml escapes characters such as "<" and "&" when the document
  // is saved.
  node.text().set(text.toUtf8().constData());
  return node;
}

pugi::xml_node Add(pugi::xml_node parent, const char* name, const char* text) {
  pugi::xml_node node = parent.append_child(name);
  node.text().set(text);
  return node;
}

pugi::xml_node AddCData(pugi::xml_node parent, const char* name, const QString& text) {
  pugi::xml_node node = parent.append_child(name);
  // pugixml splits a section at "]]>", so no text can end it early.
  node.append_child(pugi::node_cdata).set_value(text.toUtf8().constData());
  return node;
}

void AppendCoordinate(std::string& out, double longitude, double latitude, float altitude) {
  char buffer[FloatToPointCharsSize];
  // Both FloatToPointChars calls reuse buffer, so each result is appended before the next call
  // overwrites it.
  out.append(buffer, FloatToPointChars(longitude, buffer));
  out += ',';
  out.append(buffer, FloatToPointChars(latitude, buffer));
  out += ',';
  // The shortest text that reads back as the same float (no digits of the double widening).
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, altitude);
  out.append(buffer, result.ptr);
  // The trailing blank separates tuples inside one coordinates element; Coordinates removes it for
  // a single tuple.
  out += ' ';
}

QString Coordinates(double longitude, double latitude) {
  return FloatToPointStr(longitude) + ',' + FloatToPointStr(latitude);
}

QString Coordinates(double longitude, double latitude, float altitude) {
  std::string text;
  AppendCoordinate(text, longitude, latitude, altitude);
  // Drops the trailing blank, so "lon,lat,alt " becomes "lon,lat,alt".
  text.pop_back();
  return QString::fromStdString(text);
}

QString Number(double value) {
  return FloatToPointStr(value);
}

QString DocumentText(const pugi::xml_document& doc) {
  std::ostringstream out;
  // pugixml's own declaration is left out so the one written below, naming UTF-8, appears exactly
  // once.
  doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
         QString::fromStdString(out.str());
}

}  // namespace kml
