#pragma once
// Pieces the waypoint file readers and writers share: lines and fields, number texts that never
// follow the locale, altitudes, the text rules that keep a written field from breaking its
// line, and the XML text of the GPX and KML files.

#include "devtool/files/TrackFileText.h"
#include "devtool/files/XmlScan.h"
#include "devtool/tracklog/SafeFileWrite.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// "Bad line %d".
std::string BadLineText(int line);

// Blanks (space and tab) removed at both ends.
std::string_view TrimBlanks(std::string_view text);
// Whether the line holds nothing but blanks.
bool IsBlankLine(std::string_view line);

// The fields of line between separator characters (every field, empty ones too).
std::vector<std::string_view> SplitFields(std::string_view line, char separator);

// A decimal number [m] or [ft] rounded half away from zero to whole metres; nothing when it does
// not fit a waypoint's altitude (beyond +-1000000 m) or is not a number.
std::optional<std::int32_t> RoundMetres(double metres);
std::optional<std::int32_t> FeetToMetres(double feet);

// value with decimals and "." (whatever the locale), right-aligned in width characters.
std::string FixedText(double value, int decimals, int width = 0);

// text followed by blanks up to width characters (not cut when longer).
std::string PadRight(std::string_view text, std::size_t width);

// |semicircles| in thousandths of a minute of arc, rounded: the unit of the "ddmm.mmm" forms.
std::int64_t ThousandthsOfMinute(std::int32_t semicircles);

// The identifier upper-cased (ASCII letters) and cut to six characters, as the readers of
// CompeGPS, SeeYou and WinPilot files take it.
std::string UpperCaseId(std::string_view text);

// Written text fields. A field that holds a character in forbidden (or a control character) is
// written through the identifier rule (modified) or the comment rule, which turn such characters
// into "-"; other fields are written as they are.
std::string IdentifierField(std::string_view id, std::string_view forbidden);
std::string CommentField(std::string_view comment, std::string_view forbidden);

// Single-byte text as XML element text in UTF-8: "&", "<", ">" and '"' become entity
// references. A control character (other than tab) cannot stand in XML at all: such a text is
// passed through the comment rule first (for an identifier: the identifier rule).
std::string XmlCommentText(std::string_view comment);
std::string XmlIdentifierText(std::string_view id);

// Element text as an XML reader found it (raw: entities undecoded) as single-byte text: the
// predefined entities and character references decoded (unless the text was a CDATA section),
// blanks normalised, UTF-8 converted to Windows-1252 ("?" for characters it lacks). Text that is
// not UTF-8 is taken as Windows-1252 already.
std::string XmlElementText(std::string_view raw, bool cdata);
// Whether text, a view into document, is the content of a CDATA section.
bool IsCdataView(std::string_view document, std::string_view text);

// Text of another program's file as single-byte text: UTF-8 is converted (characters
// Windows-1252 lacks become "?"), anything else is taken as it is.
std::string SingleByteText(std::string_view text);

// Builds a file's text and writes it safely: "Memory allocation error" when building fails, then
// the texts of WriteFileOrReport, all with caption. Gives 0 or -1.
int WriteWaypointFile(const std::string& path, FileCreation creation, std::string_view caption,
                      const std::function<std::string()>& build);

// Reads the waypoints of an XML file with a handler of Handler (constructed from the text, the
// context and the list it fills): their count, or -1 with error (the scanner's or the
// handler's). waypoints is replaced only on success.
template <class Handler>
int ParseXmlWaypoints(std::string_view text, bool requireDeclaration,
                      const WaypointReadContext& context, Waypoints& waypoints,
                      std::string& error) {
  Waypoints found;
  found.reserve(kWaypointListStart);
  Handler handler(text, context, found);
  const int walked = WalkXml(text, requireDeclaration, handler, error);
  if (walked < 0) return -1;
  if (walked > 0) {
    error = handler.Error();
    return -1;
  }
  waypoints = std::move(found);
  return static_cast<int>(waypoints.size());
}
