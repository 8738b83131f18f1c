#pragma once
// The PMTK sentences of MTK loggers: the commands the program sends and the answers it waits
// for, as pure functions over their text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mtk {

// Commands, sent as they are.
inline constexpr std::string_view kProductQuery = "$PMTK605*31\r\n";
inline constexpr std::string_view kStatusQuery = "$PMTK182,2,7*3C\r\n";
inline constexpr std::string_view kStopLogging = "$PMTK182,5*20\r\n";
inline constexpr std::string_view kMemoryQuery = "$PMTK182,2,8*33\r\n";
inline constexpr std::string_view kStartLogging = "$PMTK182,4*21\r\n";
inline constexpr std::string_view kEraseLog = "$PMTK182,6,1*3E\r\n";

constexpr std::uint32_t kChunkSize = 256;
// "$PMTK182,7,<address>,00000100*hh\r\n", address and size as eight upper-case hex digits.
std::string ChunkRequest(std::uint32_t address);

// The answer a command waits for.
enum class Answer {
  None = 0,
  Product = 1,       // PMTK705,<release>,<build>...
  Status = 2,        // PMTK182,3,7,<decimal>
  StopAck = 3,       // PMTK001,182,5,3
  MemoryUsed = 4,    // PMTK182,3,8,<hex>
  Chunk = 5,         // PMTK182,8,<hex address>,<hex byte pairs>
  StartAck = 6,      // PMTK001,182,4,3
  EraseAck = 7,      // PMTK001,182,6,3
};

struct AnswerValues {
  std::string release, build;  // product, up to 80 characters each
  std::int32_t status = 0;     // logging status
  std::uint32_t memoryUsed = 0;
  std::uint32_t address = 0;
  std::vector<std::uint8_t> chunk;  // 256 bytes, 0xFF where the answer gave none
};

enum class SentenceCheck { Taken, Ignored, BadChecksum };

// Checks a sentence's text (without "$" and line end): with "*" exactly two characters must
// follow, and when both are hexadecimal they must be the exclusive-or of everything before
// "*" (BadChecksum otherwise); two other characters, or no "*", take it unchecked. body gets
// the text before "*".
SentenceCheck CheckSentence(std::string_view sentence, std::string_view& body);

// Whether body (a checked sentence) is the awaited answer; fills values. For a chunk the address
// must be requestedAddress and the data whole byte pairs, at most 256 bytes.
bool MatchAnswer(std::string_view body, Answer awaited, std::uint32_t requestedAddress,
                 AnswerValues& values);

}  // namespace mtk
