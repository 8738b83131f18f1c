#include "devtool/protocols/SentenceText.h"

#include "devtool/files/MagellanTrackFile.h"

std::string SentenceFieldText(std::string_view text) {
  std::string safe(text);
  for (char& c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == ',' || c == '*' || c == '$' || c == '!') c = ' ';
  }
  return safe;
}

std::string ChecksummedSentence(std::string_view body, HexCase hexCase) {
  const char* digits = hexCase == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  const unsigned char sum = NmeaChecksum(body);
  std::string sentence;
  sentence.reserve(body.size() + 6);
  sentence += '$';
  sentence += body;
  sentence += '*';
  sentence += digits[sum >> 4];
  sentence += digits[sum & 0x0F];
  sentence += "\r\n";
  return sentence;
}
