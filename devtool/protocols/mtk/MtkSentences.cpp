#include "devtool/protocols/mtk/MtkSentences.h"

#include "devtool/core/DigitText.h"
#include "devtool/protocols/SentenceText.h"

#include <cstdio>

namespace mtk {

namespace {

constexpr std::size_t kMaxFields = 20;  // after the name
constexpr std::size_t kMaxProductText = 80;

std::vector<std::string_view> Split(std::string_view body) {
  std::vector<std::string_view> fields;
  while (fields.size() <= kMaxFields) {
    const std::size_t comma = body.find(',');
    fields.push_back(body.substr(0, comma));
    if (comma == std::string_view::npos) break;
    body.remove_prefix(comma + 1);
  }
  return fields;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool ParseDecimal(std::string_view text, std::int32_t& value) {
  text = Trimmed(text);
  if (text.empty()) return false;
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > 2147483647) return false;
  }
  value = static_cast<std::int32_t>(v);
  return true;
}

bool ParseHex(std::string_view text, std::uint32_t& value) {
  text = Trimmed(text);
  if (text.empty() || text.size() > 8) return false;
  std::uint32_t v = 0;
  for (char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    v = v << 4 | static_cast<std::uint32_t>(digit);
  }
  value = v;
  return true;
}

bool Fields(const std::vector<std::string_view>& f, std::string_view name,
            std::initializer_list<std::string_view> fixed) {
  if (f.empty() || f[0] != name || f.size() < fixed.size() + 1) return false;
  std::size_t i = 1;
  for (std::string_view text : fixed)
    if (f[i++] != text) return false;
  return true;
}

}  // namespace

std::string ChunkRequest(std::uint32_t address) {
  char body[40];
  std::snprintf(body, sizeof body, "PMTK182,7,%08X,%08X", address, kChunkSize);
  return ChecksummedSentence(body, HexCase::Upper);
}

SentenceCheck CheckSentence(std::string_view sentence, std::string_view& body) {
  const std::size_t star = sentence.find('*');
  body = sentence.substr(0, star);
  if (star == std::string_view::npos) return SentenceCheck::Taken;
  if (sentence.size() - star - 1 != 2) return SentenceCheck::Ignored;
  const int high = HexDigit(sentence[star + 1]), low = HexDigit(sentence[star + 2]);
  if (high < 0 || low < 0) return SentenceCheck::Taken;
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  return sum == static_cast<unsigned>(high * 16 + low) ? SentenceCheck::Taken
                                                       : SentenceCheck::BadChecksum;
}

bool MatchAnswer(std::string_view body, Answer awaited, std::uint32_t requestedAddress,
                 AnswerValues& values) {
  const std::vector<std::string_view> f = Split(body);
  switch (awaited) {
    case Answer::Product:
      if (!Fields(f, "PMTK705", {}) || f.size() < 3) return false;
      values.release = std::string(f[1].substr(0, kMaxProductText));
      values.build = std::string(f[2].substr(0, kMaxProductText));
      return true;
    case Answer::Status:
      return Fields(f, "PMTK182", {"3", "7"}) && f.size() >= 4 && ParseDecimal(f[3], values.status);
    case Answer::MemoryUsed:
      return Fields(f, "PMTK182", {"3", "8"}) && f.size() >= 4 && ParseHex(f[3], values.memoryUsed);
    case Answer::StopAck: return Fields(f, "PMTK001", {"182", "5", "3"});
    case Answer::StartAck: return Fields(f, "PMTK001", {"182", "4", "3"});
    case Answer::EraseAck: return Fields(f, "PMTK001", {"182", "6", "3"});
    case Answer::Chunk: {
      std::uint32_t address = 0;
      if (!Fields(f, "PMTK182", {"8"}) || f.size() < 4 || !ParseHex(f[2], address) ||
          address != requestedAddress)
        return false;
      const std::string_view data = f[3];
      if (data.size() % 2 != 0 || data.size() / 2 > kChunkSize) return false;
      std::vector<std::uint8_t> chunk(kChunkSize, 0xFF);
      for (std::size_t i = 0; i < data.size(); i += 2) {
        const int high = HexDigit(data[i]), low = HexDigit(data[i + 1]);
        if (high < 0 || low < 0) return false;
        chunk[i / 2] = static_cast<std::uint8_t>(high * 16 + low);
      }
      values.address = address;
      values.chunk = std::move(chunk);
      return true;
    }
    case Answer::None: return false;
  }
  return false;
}

}  // namespace mtk
