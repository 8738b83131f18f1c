/*
 * Converts between cp1252 bytes and Unicode, both as Qt strings and as UTF-8 held in std::string.
 * A 256-entry decode table built at compile time maps each byte to one UTF-16 unit. A sorted
 * reverse table holds the bytes whose characters lie above U+00FF, so encoding can binary-search
 * them while other characters map to their own value. The UTF-8 path checks well-formedness
 * strictly, so each malformed byte becomes one replacement.
 */
#include "platform/Windows1252.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace platform {

namespace {

// Bytes 0x80..0x9F; the undefined ones keep their own value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

constexpr std::array<char16_t, 256> MakeDecodeTable() {
  std::array<char16_t, 256> table{};
  for (int i = 0; i < 256; ++i)
    table[i] = (i >= 0x80 && i < 0xA0) ? kHigh[i - 0x80] : static_cast<char16_t>(i);
  return table;
}
constexpr std::array<char16_t, 256> kDecode = MakeDecodeTable();

struct ReverseEntry {
  char16_t unicode;
  unsigned char byte;
};

// The characters of 0x80..0x9F above U+00FF, sorted by code point.
constexpr std::array<ReverseEntry, 27> MakeReverseTable() {
  std::array<ReverseEntry, 27> table{};
  // n counts the entries filled, and the sort below runs over those alone.
  std::size_t n = 0;
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] > 0xFF) table[n++] = {kHigh[i], static_cast<unsigned char>(0x80 + i)};
  // Insertion sort: constexpr and only 27 entries.
  for (std::size_t i = 1; i < n; ++i)
    for (std::size_t j = i; j > 0 && table[j - 1].unicode > table[j].unicode; --j) {
      ReverseEntry t = table[j];
      table[j] = table[j - 1];
      table[j - 1] = t;
    }
  return table;
}
constexpr std::array<ReverseEntry, 27> kReverse = MakeReverseTable();
// If fewer than 27 entries were found, the tail keeps its zero-initialized entries and the last
// one has code point 0.
static_assert(kReverse.back().unicode != 0, "cp1252 has 27 characters above U+00FF");

bool IsUndefinedByte(char32_t c) {
  return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// Writes two bytes below U+0800 and three otherwise; a char16_t never needs four. Example: 0xE9
// gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one well-formed UTF-8 sequence at s[i]; returns its length, or 0 when the byte at i
// does not start one (then the byte counts as malformed on its own).
int DecodeUtf8(std::string_view s, std::size_t i, char32_t& c) {
  const auto byte = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  int length;
  // Narrowing the second byte's range rejects overlong forms, UTF-16 surrogates and code points
  // above U+10FFFF, so c is a scalar value whenever a length is returned.
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    // Continuation bytes, C0, C1 and F5..FF never start a sequence.
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed.
  if (i + length > s.size()) return 0;
  for (int k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  return length;
}

}  // namespace

char32_t Windows1252ToUnicode(unsigned char byte) { return kDecode[byte]; }

int UnicodeToWindows1252(char32_t c) {
  // ASCII, Latin-1 and the five undefined bytes map to the same value.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF) || IsUndefinedByte(c)) return static_cast<int>(c);
  if (c < 0x152 || c > 0x2122) return -1;
  // The binary search needs kReverse sorted by code point, which MakeReverseTable ensures.
  const auto it = std::lower_bound(kReverse.begin(), kReverse.end(), c,
                                   [](const ReverseEntry& e, char32_t v) { return e.unicode < v; });
  return (it != kReverse.end() && it->unicode == c) ? it->byte : -1;
}

QString DecodeWindows1252(QByteArrayView bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  QChar* out = text.data();
  for (char b : bytes) *out++ = QChar(kDecode[static_cast<unsigned char>(b)]);
  return text;
}

QByteArray EncodeWindows1252(QStringView text, char replacement) {
  // Each UTF-16 unit gives at most one byte, and a surrogate pair gives one byte for two units;
  // the truncate at the end drops the slack. Example: 'a' plus a pair is 3 units and gives 2
  // bytes.
  QByteArray bytes(text.size(), Qt::Uninitialized);
  char* out = bytes.data();
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
      *out++ = static_cast<char>(c);
      continue;
    }
    const int b = UnicodeToWindows1252(c);  // surrogates are never found
    *out++ = b < 0 ? replacement : static_cast<char>(b);
    // Steps over the low half of a pair so the pair yields one replacement; a lone half is not
    // skipped and gives its own.
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) ++i;
  }
  bytes.truncate(out - bytes.data());
  return bytes;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  // Each input byte gives one to three UTF-8 bytes; the extra eighth is only a reserve hint.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char b : bytes) AppendUtf8(out, kDecode[static_cast<unsigned char>(b)]);
  return out;
}

std::string Utf8ToWindows1252(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    const int length = DecodeUtf8(utf8, i, c);
    if (length == 0) {
      out += replacement;
      // Consumes one byte per failure, so each byte of a broken sequence gets its own replacement.
      // A truncated E2 82 gives two: E2 fails, and 82 cannot start a sequence.
      ++i;
      continue;
    }
    const int b = UnicodeToWindows1252(c);
    out += b < 0 ? replacement : static_cast<char>(b);
    i += length;
  }
  return out;
}

}  // namespace platform
