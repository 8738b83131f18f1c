#pragma once

#include <string>
#include <string_view>

// Sentences of the NMEA-style instrument protocols ("$PFMWPR,...*3C\r\n"), shared by every
// family that speaks them.
// Text the user typed (pilot name, glider, waypoint name) made safe to stand as one field of a
// sentence: "," "*" "$" "!" and every control character (CR, LF, XON, XOFF, DEL, ...) become a
// blank, so that the text can neither add a field nor end or start a sentence. Other bytes
// (letters of any language) stay as they are.
std::string SentenceFieldText(std::string_view text);

enum class HexCase { Upper, Lower };

// "$" + body + "*" + the exclusive-or of every byte of body as two hexadecimal digits in the
// given case + CR LF. The body is sent as it is: clean user text with SentenceFieldText first.
std::string ChecksummedSentence(std::string_view body, HexCase hexCase = HexCase::Upper);
