#include "devtool/files/XmlScan.h"

#include <array>

namespace {

constexpr std::string_view kCdataOpen = "<![CDATA[";
constexpr std::string_view kCdataClose = "]]>";
constexpr std::string_view kCommentOpen = "<!--";
constexpr std::string_view kCommentClose = "-->";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view TrimBlanks(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsXmlBlank(text[first]))
    ++first;
  while (last > first && IsXmlBlank(text[last - 1]))
    --last;
  return text.substr(first, last - first);
}

bool IsNameEnd(std::string_view text, std::size_t at, std::size_t nameStart) {
  const char c = text[at];
  if (IsXmlBlank(c) || c == '>') return true;
  // "/>" and "?>" end the name too, but not a leading "/" or "?" ("</a>", "<?xml").
  return (c == '/' || c == '?') && at > nameStart && at + 1 < text.size() && text[at + 1] == '>';
}

}  // namespace

bool IsXmlBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int XmlScanner::Next(XmlTag& tag) {
  tag = XmlTag{};
  const std::size_t size = fText.size();
  std::size_t textBegin = std::string_view::npos, textEnd = 0;
  int cdataSections = 0;
  bool plainText = false;  // text outside CDATA sections
  std::string_view cdata;
  auto finishText = [&] {
    if (textBegin == std::string_view::npos) return;
    if (cdataSections == 1 && !plainText)
      tag.text = cdata;
    else
      tag.text = TrimBlanks(fText.substr(textBegin, textEnd - textBegin));
  };

  while (true) {
    while (fAt < size && IsXmlBlank(fText[fAt]))
      ++fAt;
    if (fAt >= size) {
      finishText();
      return kXmlEnd;
    }
    if (fText[fAt] != '<') {
      if (textBegin == std::string_view::npos) textBegin = fAt;
      plainText = true;
      const std::size_t lt = fText.find('<', fAt);
      fAt = lt == std::string_view::npos ? size : lt;
      textEnd = fAt;
      continue;
    }
    const std::string_view rest = fText.substr(fAt);
    if (rest.starts_with(kCdataOpen)) {
      const std::size_t close = fText.find(kCdataClose, fAt + kCdataOpen.size());
      if (close == std::string_view::npos) return kXmlTruncated;
      if (textBegin == std::string_view::npos) textBegin = fAt;
      ++cdataSections;
      cdata = fText.substr(fAt + kCdataOpen.size(), close - fAt - kCdataOpen.size());
      fAt = close + kCdataClose.size();
      textEnd = fAt;
      continue;
    }
    finishText();
    tag.begin = fAt;
    if (rest.starts_with(kCommentOpen)) {
      const std::size_t close = fText.find(kCommentClose, fAt + kCommentOpen.size());
      if (close == std::string_view::npos) return kXmlTruncated;
      tag.name = fText.substr(fAt + 1, 3);
      tag.attributes = fText.substr(fAt + kCommentOpen.size(), close - fAt - kCommentOpen.size());
      fAt = close + kCommentClose.size();
      tag.end = fAt;
      return 0;
    }
    const std::size_t nameStart = fAt + 1;
    std::size_t at = nameStart;
    while (at < size && !IsNameEnd(fText, at, nameStart))
      ++at;
    if (at >= size) return kXmlTruncated;
    tag.name = fText.substr(nameStart, at - nameStart);
    const std::size_t attributesStart = at;
    char quote = 0;
    while (at < size && (quote || fText[at] != '>')) {
      if (quote) {
        if (fText[at] == quote) quote = 0;
      } else if (fText[at] == '"' || fText[at] == '\'') {
        quote = fText[at];
      }
      ++at;
    }
    if (at >= size) return kXmlTruncated;
    std::string_view attributes = TrimBlanks(fText.substr(attributesStart, at - attributesStart));
    if (!attributes.empty() &&
        (attributes.back() == '/' || (attributes.back() == '?' && tag.name.starts_with('?')))) {
      tag.empty = true;
      attributes = TrimBlanks(attributes.substr(0, attributes.size() - 1));
    }
    tag.attributes = attributes;
    fAt = at + 1;
    tag.end = fAt;
    return 0;
  }
}

std::optional<std::string_view> FindXmlAttribute(std::string_view attributes,
                                                 std::string_view name) {
  std::size_t at = 0;
  const std::size_t size = attributes.size();
  while (at < size) {
    while (at < size && IsXmlBlank(attributes[at]))
      ++at;
    const std::size_t nameStart = at;
    while (at < size && !IsXmlBlank(attributes[at]) && attributes[at] != '=')
      ++at;
    const std::string_view found = attributes.substr(nameStart, at - nameStart);
    while (at < size && IsXmlBlank(attributes[at]))
      ++at;
    if (at >= size || attributes[at] != '=') {
      if (found.empty()) return std::nullopt;
      continue;  // a name without value: look at what follows
    }
    ++at;
    while (at < size && IsXmlBlank(attributes[at]))
      ++at;
    if (at >= size || (attributes[at] != '"' && attributes[at] != '\'')) return std::nullopt;
    const char quote = attributes[at++];
    const std::size_t close = attributes.find(quote, at);
    if (close == std::string_view::npos) return std::nullopt;
    if (found == name) return attributes.substr(at, close - at);
    at = close + 1;
  }
  return std::nullopt;
}

std::string NormaliseText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool blank = false;
  for (char c : text) {
    if (IsXmlBlank(c)) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string XmlNameForMessage(std::string_view name) {
  constexpr std::size_t kShown = 20;
  std::string out;
  for (char c : name.substr(0, kShown))
    out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  if (name.size() > kShown) out += "...";
  return out;
}

int WalkXml(std::string_view text, bool requireDeclaration, IXmlElementHandler& handler,
            std::string& error) {
  XmlScanner scanner(text);
  XmlTag tag;
  int result = scanner.Next(tag);
  if (result == kXmlEnd) {
    error = "No tags found";
    return -1;
  }
  if (result == kXmlTruncated) {
    error = "End-of-file encountered within a tag";
    return -1;
  }
  if (!tag.text.empty() && tag.text != kUtf8Bom) {
    error = requireDeclaration ? "Unknown BOM before opening tag '<?xml>'"
                               : "Unknown BOM before opening tag";
    return -1;
  }
  if (requireDeclaration && tag.name != "?xml") {
    error = "Missing opening tag '<?xml>'";
    return -1;
  }
  tag.text = {};

  std::array<std::string_view, kXmlNestingMax> path;
  int depth = 0;
  while (true) {
    if (tag.name.starts_with('!') || tag.name.starts_with('?')) {
      // Comments, declarations and processing instructions carry no element.
    } else if (tag.name.starts_with('/')) {
      const std::string_view name = tag.name.substr(1);
      if (depth == 0) {
        error = "Terminating tag <" + XmlNameForMessage(tag.name) + "> encountered at root level";
        return -1;
      }
      if (name != path[depth - 1]) {
        error = "Tag <" + XmlNameForMessage(path[depth - 1]) + "> is terminated by <" +
                XmlNameForMessage(tag.name) + ">";
        return -1;
      }
      if (!handler.Close(std::span(path.data(), depth), tag.text, tag)) return 1;
      --depth;
    } else {
      if (!tag.text.empty()) {
        error = "Data found before tag <" + XmlNameForMessage(tag.name) + ">";
        return -1;
      }
      if (depth == kXmlNestingMax) {
        error = "Nesting limit exceeded at tag <" + XmlNameForMessage(tag.name) + ">";
        return -1;
      }
      path[depth++] = tag.name;
      const std::span<const std::string_view> open(path.data(), depth);
      if (!handler.Open(open, tag)) return 1;
      if (tag.empty) {
        if (!handler.Close(open, {}, tag)) return 1;
        --depth;
      }
    }
    result = scanner.Next(tag);
    if (result == kXmlTruncated) {
      error = "End-of-file encountered within a tag";
      return -1;
    }
    if (result == kXmlEnd) break;
  }
  if (depth != 0) {
    error = "Nesting level not zero at end-of-file";
    return -1;
  }
  if (!tag.text.empty()) {
    error = "Data found after last tag";
    return -1;
  }
  return 0;
}

namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character of a reference body ("amp", "#38", "#x26"); 0 when it is none.
char32_t ReferencedCharacter(std::string_view name) {
  if (name == "amp") return '&';
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "quot") return '"';
  if (name == "apos") return '\'';
  if (name.size() < 2 || name[0] != '#') return 0;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return 0;
  char32_t value = 0;
  for (char d : digits) {
    int v;
    if (d >= '0' && d <= '9')
      v = d - '0';
    else if (hex && d >= 'a' && d <= 'f')
      v = d - 'a' + 10;
    else if (hex && d >= 'A' && d <= 'F')
      v = d - 'A' + 10;
    else
      return 0;
    value = value * (hex ? 16 : 10) + static_cast<char32_t>(v);
  }
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return value;
}

}  // namespace

std::string DecodeXmlReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      // An entity is at most a dozen characters: look no further for its ";", or a long text
      // full of "&" would be searched to its end for each of them.
      const std::size_t semicolon = text.substr(0, i + 13).find(';', i + 1);
      if (semicolon != std::string_view::npos) {
        if (const char32_t c = ReferencedCharacter(text.substr(i + 1, semicolon - i - 1))) {
          AppendUtf8(out, c);
          i = semicolon;
          continue;
        }
      }
    }
    out += text[i];
  }
  return out;
}

std::string XmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}
