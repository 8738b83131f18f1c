#pragma once
// The Flymaster conversation on the running transfer's port: sentences out, received sentences
// collected line by line, raw bytes for the flight downloads, and the check of a received
// sentence.

#include "devtool/access/GpsAccessBlock.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace flymaster {

enum class ReadResult { Line, Timeout, PortError };

class SentenceLink {
 public:
  explicit SentenceLink(GpsAccessBlock& block) : fBlock(block) {}

  GpsAccessBlock& Block() { return fBlock; }

  // Sends text as it is: 0, or -1 when the port failed.
  int Send(std::string_view text);
  int Send(std::span<const std::uint8_t> bytes);

  // The next received sentence: its text from "$" up to the CR, handed over at the LF, cut to
  // maxLength characters. Bytes before the "$" are skipped. Waits until timeoutMs [ms] pass
  // without any byte (idle) or in all (idle false). Every byte read goes to the debug trace;
  // bytes after the line stay for the next read.
  ReadResult ReadLine(int timeoutMs, bool idle, std::size_t maxLength, std::string& line);

  // Up to buffer.size() bytes: first what an earlier line read left, else one read of the port
  // (kSerialReadTimeoutMs). The count, 0, or -1 when the port failed.
  int ReadBytes(std::span<std::uint8_t> buffer);

  // Forgets what earlier reads left.
  void Discard() { fLeftSize = fLeftUsed = 0; }

 private:
  GpsAccessBlock& fBlock;
  std::array<std::uint8_t, 256> fLeft{};
  std::size_t fLeftSize = 0, fLeftUsed = 0;
  std::string fLine;
  bool fInLine = false;  // a "$" came and no LF yet
  bool fClosed = false;  // the CR of that line came
};

// The check of a received sentence: "$NAME,field,...*hh" with the exclusive-or of the characters
// between "$" and "*" as two hexadecimal digits (either case) and nothing after them. Gives the
// number of fields (fields[0] is the name with its "$"), or the negative error number: -1 a bad
// or missing checksum digit, -2 characters after the checksum, -3 a checksum mismatch, -4 no
// "*".
int CheckSentence(std::string_view line, std::vector<std::string_view>& fields);

}  // namespace flymaster
