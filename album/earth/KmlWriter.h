#pragma once
// Helpers shared by the KML documents: elements with text, coordinate triples, the document
// text with its declaration.

#include <QString>

#include <pugixml.hpp>

#include <string>

namespace kml {

inline constexpr const char* Kml20Namespace = "http://earth.google.com/kml/2.0";
inline constexpr const char* Kml21Namespace = "http://earth.google.com/kml/2.1";

// A child element holding text.
pugi::xml_node Add(pugi::xml_node parent, const char* name, const QString& text);
pugi::xml_node Add(pugi::xml_node parent, const char* name, const char* text);
// A child element holding a CDATA section.
pugi::xml_node AddCData(pugi::xml_node parent, const char* name, const QString& text);

// Appends "lon,lat,alt " in the files' number form (a point as decimal separator).
void AppendCoordinate(std::string& out, double longitude, double latitude, float altitude);
// "lon,lat" or "lon,lat,alt" without a trailing blank.
QString Coordinates(double longitude, double latitude);
QString Coordinates(double longitude, double latitude, float altitude);
// A number in the files' form.
QString Number(double value);

// The document as UTF-8 text, indented, after "<?xml version="1.0" encoding="UTF-8"?>\n".
QString DocumentText(const pugi::xml_document& doc);

}  // namespace kml
