#pragma once
// Texts in files written with the Windows code page 1252 (Western European). Bytes below 0x80
// are ASCII and 0xA0..0xFF are Latin-1; 0x80..0x9F hold the typographic characters (euro sign,
// quotes, dashes). The five bytes cp1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode
// to the C1 control of the same value, as Windows does, so every byte round-trips.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

namespace platform {

char32_t Windows1252ToUnicode(unsigned char byte);
// The byte of c, or -1 when cp1252 has no such character.
int UnicodeToWindows1252(char32_t c);

QString DecodeWindows1252(QByteArrayView bytes);
// Characters cp1252 lacks become replacement; a surrogate pair is one character and gives one
// replacement, a lone surrogate gives one too.
QByteArray EncodeWindows1252(QStringView text, char replacement = '?');

// The same for the device tool's single-byte texts held in std::string (UTF-8 on our side).
std::string Windows1252ToUtf8(std::string_view bytes);
// Each byte that is not part of a well-formed UTF-8 sequence gives one replacement, as does
// each well-formed character cp1252 lacks.
std::string Utf8ToWindows1252(std::string_view utf8, char replacement = '?');

}  // namespace platform
