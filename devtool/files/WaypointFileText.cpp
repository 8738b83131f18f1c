/*
 * Provides text helpers shared by the waypoint readers and writers. These cover field splitting
 * and trimming, altitude rounding within a fixed limit, padded numbers, angle units, and the
 * sanitising of identifiers and comments before they are written. XML text takes two paths.
 * Outgoing single-byte text is cleaned of characters XML forbids, converted from Windows-1252 to
 * UTF-8 and escaped. Incoming element text is checked for UTF-8, decoded and brought back to
 * Windows-1252. WriteWaypointFile joins building and writing and catches failures of the build
 * step.
 */
#include "devtool/files/WaypointFileText.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/StatusText.h"
#include "devtool/files/XmlScan.h"
#include "platform/Windows1252.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

constexpr double kMetresPerFoot = 0.3048;
constexpr double kAltitudeLimit = 1000000;  // [m]

bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

// Control characters always need the rule, so a field holding a tab or a line break is rewritten
// even when forbidden is empty.
bool NeedsRule(std::string_view text, std::string_view forbidden) {
  for (char c : text)
    if (IsControl(c) || forbidden.find(c) != std::string_view::npos) return true;
  return false;
}

// Whether text is well-formed UTF-8 (characters up to U+10FFFF, no surrogates, shortest form).
bool IsUtf8(std::string_view text, bool& nonAscii) {
  nonAscii = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // nonAscii is set at the first byte above 0x7F, even when the text then proves invalid.
    nonAscii = true;
    int length;
    char32_t value;
    if ((c & 0xE0) == 0xC0) {
      length = 2;
      value = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      value = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      value = c & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    // kShortest[length] is the smallest code point that needs length bytes; smaller values are
    // overlong forms.
    static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kShortest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
      return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

std::string EscapeForXml(std::string_view singleByte) {
  return XmlEscaped(platform::Windows1252ToUtf8(singleByte));
}

// Control characters XML 1.0 does not allow at all (tab, LF and CR it does).
bool HasXmlForbidden(std::string_view text) {
  // Unlike IsControl, this does not count DEL (0x7F).
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
  }
  return false;
}

}  // namespace

std::string BadLineText(int line) {
  return FormatPercent("Bad line %", line);
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

bool IsBlankLine(std::string_view line) {
  return TrimBlanks(line).empty();
}

// Example: "a,,b," gives "a", "", "b" and ""; an empty line gives one empty field.
std::vector<std::string_view> SplitFields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t at = line.find(separator);
    fields.push_back(line.substr(0, at));
    if (at == std::string_view::npos) break;
    line.remove_prefix(at + 1);
  }
  return fields;
}

std::optional<std::int32_t> RoundMetres(double metres) {
  // The ±1000000 m limit keeps the lround result well inside int32, and NaN and infinities fail
  // isfinite. lround takes halves away from zero, so -2.5 gives -3.
  if (!std::isfinite(metres) || std::fabs(metres) > kAltitudeLimit) return std::nullopt;
  return static_cast<std::int32_t>(std::lround(metres));
}

// Example: 1000 ft is 304.8 m, rounded to 305.
std::optional<std::int32_t> FeetToMetres(double feet) {
  return RoundMetres(feet * kMetresPerFoot);
}

std::string FixedText(double value, int decimals, int width) {
  std::string text = FormatFixed(value, decimals);
  // A text that already fills width or more is left as it is.
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

std::string PadRight(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

std::int64_t ThousandthsOfMinute(std::int32_t semicircles) {
  // There are 60000 thousandths per degree. The sign is dropped and the hemisphere is left to the
  // caller. Example: 32.66° gives 1959600.
  return std::llround(std::fabs(SemicirclesToDegrees(semicircles)) * 60000.0);
}

std::string UpperCaseId(std::string_view text) {
  // The identifier is cut at kWaypointIdMax bytes before upper-casing. Only a to z change; other
  // bytes stay.
  std::string id(text.substr(0, kWaypointIdMax));
  for (char& c : id)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return id;
}

std::string IdentifierField(std::string_view id, std::string_view forbidden) {
  if (!NeedsRule(id, forbidden)) return std::string(id);
  std::string modified;
  // modified, filled by CheckWaypointId, is returned in place of id.
  CheckWaypointId(id, true, modified);
  return modified;
}

std::string CommentField(std::string_view comment, std::string_view forbidden) {
  if (!NeedsRule(comment, forbidden)) return std::string(comment);
  return CleanWaypointComment(comment);
}

std::string XmlCommentText(std::string_view comment) {
  return EscapeForXml(HasXmlForbidden(comment) ? CleanWaypointComment(comment)
                                               : std::string(comment));
}

std::string XmlIdentifierText(std::string_view id) {
  if (!HasXmlForbidden(id)) return EscapeForXml(id);
  std::string modified;
  CheckWaypointId(id, true, modified);
  return EscapeForXml(modified);
}

bool IsCdataView(std::string_view document, std::string_view text) {
  constexpr std::string_view kOpen = "<![CDATA[";
  // The pointer check keeps the offset arithmetic inside document. After it, the nine characters
  // just before text must be the CDATA opening.
  if (text.data() < document.data() || text.data() > document.data() + document.size())
    return false;
  const auto offset = static_cast<std::size_t>(text.data() - document.data());
  return offset >= kOpen.size() && document.substr(offset - kOpen.size(), kOpen.size()) == kOpen;
}

std::string XmlElementText(std::string_view raw, bool cdata) {
  // Fast path: pure ASCII without '&' has nothing to decode or convert, so only the blanks are
  // normalised.
  if (raw.find_first_of("&") == std::string_view::npos &&
      std::none_of(raw.begin(), raw.end(),
                   [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    return NormaliseText(raw);
  bool nonAscii = false;
  // Raw text that is not valid UTF-8 is taken as Windows-1252 and converted, so both encodings
  // reach the decoder as UTF-8.
  std::string utf8 = IsUtf8(raw, nonAscii) ? std::string(raw) : platform::Windows1252ToUtf8(raw);
  // CDATA content is literal, so references inside it stay as written.
  if (!cdata) utf8 = DecodeXmlReferences(utf8);
  return platform::Utf8ToWindows1252(NormaliseText(utf8));
}

std::string SingleByteText(std::string_view text) {
  bool nonAscii = false;
  // ASCII-only text is the same in both encodings, and invalid UTF-8 is taken as single-byte
  // already. So only valid UTF-8 with non-ASCII characters is converted.
  if (IsUtf8(text, nonAscii) && nonAscii) return platform::Utf8ToWindows1252(text);
  return std::string(text);
}

int WriteWaypointFile(const std::string& path, FileCreation creation, std::string_view caption,
                      const std::function<std::string()>& build) {
  std::string text;
  // Only the build runs under the try: a std::exception from it gives the box and -1. Write errors
  // are reported by WriteFileOrReport.
  try {
    text = build();
  } catch (const std::exception&) {
    ShowErrorBox(caption, "Memory allocation error");
    return -1;
  }
  return WriteFileOrReport(path, text, creation, caption);
}
