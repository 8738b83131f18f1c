#pragma once
// The small XML reader behind the device tool's GPX and KML track readers: a tag scanner, the
// attribute look-up, the text normalisation and a walk over the elements that checks their
// nesting. It reads a bounded, read-only view of the text and never writes into it, so no input
// can make it read past its end; entities are not decoded (values are taken as written) until a
// caller asks DecodeXmlReferences.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// One tag of the text, with the text that stands before it.
struct XmlTag {
  // The text between the previous tag and this one, without leading and trailing blanks; empty
  // when there is none. A text that is one CDATA section gives the section's content.
  std::string_view text;
  // "trkpt", "/trkpt", "?xml"; comments have the name "!--", other declarations "!DOCTYPE" etc.
  std::string_view name;
  // What follows the name up to the closing ">" (without a closing "/" or "?"), blanks around it
  // removed; a comment's content.
  std::string_view attributes;
  bool empty = false;     // the tag ends with "/>" (or "?>")
  std::size_t begin = 0;  // offset of its "<"
  std::size_t end = 0;    // offset one past its ">"
};

constexpr int kXmlEnd = -1;        // no further tag
constexpr int kXmlTruncated = -2;  // the text ends inside a tag, comment or CDATA section

class XmlScanner {
 public:
  explicit XmlScanner(std::string_view text) : fText(text) {}
  // Gives 0 and the next tag. At the end of the text gives kXmlEnd with tag.text holding what
  // follows the last tag (empty when only blanks do), or kXmlTruncated. Blanks are space, tab,
  // CR and LF. A ">" inside a quoted attribute value does not end a tag.
  int Next(XmlTag& tag);
  std::size_t Offset() const { return fAt; }

 private:
  std::string_view fText;
  std::size_t fAt = 0;
};

bool IsXmlBlank(char c);

// The value of attribute name in attributes: the name, "=" (blanks allowed around it) and the
// value in double or single quotes. Nothing when it is absent or malformed.
std::optional<std::string_view> FindXmlAttribute(std::string_view attributes,
                                                 std::string_view name);

// Runs of blanks (space, tab, CR, LF) become one blank; leading and trailing ones are removed.
std::string NormaliseText(std::string_view text);

// The predefined entities ("&amp;", "&lt;", ...) and character references ("&#38;", "&#x26;")
// of text replaced by their characters in UTF-8; a reference that names no character (unknown,
// zero, a surrogate, above U+10FFFF) stays as written.
std::string DecodeXmlReferences(std::string_view text);

// Text for an attribute or element: "&", "<", ">" and the double quote as entities.
std::string XmlEscaped(std::string_view text);

// Receives the elements of a walk. path holds the names of the open elements from the root, the
// element concerned last. Returning false stops the walk (the handler keeps its own reason).
class IXmlElementHandler {
 public:
  virtual ~IXmlElementHandler() = default;
  virtual bool Open(std::span<const std::string_view> path, const XmlTag& tag) = 0;
  // text: what stands directly before the closing tag (empty for an empty-element tag).
  virtual bool Close(std::span<const std::string_view> path, std::string_view text,
                     const XmlTag& tag) = 0;
};

// The deepest nesting a walk accepts.
constexpr int kXmlNestingMax = 19;

// Walks the elements of text. With requireDeclaration the first tag must be "?xml". Only a UTF-8
// byte order mark may stand before the first tag. Comments, declarations and processing
// instructions are skipped. Gives 0 when the walk reached the end, 1 when the handler stopped
// it, or -1 with error: "No tags found", "Missing opening tag '<?xml>'", "Unknown BOM before
// opening tag '<?xml>'" ("Unknown BOM before opening tag" without requireDeclaration),
// "Nesting limit exceeded at tag <name>", "Data found before tag <name>", "Tag <name> is
// terminated by </name>", "Terminating tag </name> encountered at root level", "End-of-file
// encountered within a tag", "Nesting level not zero at end-of-file", "Data found after last
// tag". Names in the texts are cut to 20 characters followed by "...".
int WalkXml(std::string_view text, bool requireDeclaration, IXmlElementHandler& handler,
            std::string& error);

// name as the error texts show it: at most 20 characters followed by "...", control characters
// as "?".
std::string XmlNameForMessage(std::string_view name);
