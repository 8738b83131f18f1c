#pragma once
// The Brauniger/Flytec serial link on the running transfer's port (57600 baud, XON/XOFF): the
// requests, which begin with XON (0x11) because the instrument waits for one, the stored
// sentences, and the reads. XON and XOFF bytes among received data are dropped everywhere: a
// port without flow control in the system passes them on.

#include "devtool/access/GpsAccessBlock.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brauniger {

constexpr std::uint8_t kXon = 0x11;
constexpr std::uint8_t kXoff = 0x13;

enum class ReadResult { Data, Timeout, PortError };

class Link {
 public:
  explicit Link(GpsAccessBlock& block) : fBlock(block) {}
  GpsAccessBlock& Block() { return fBlock; }

  // What is left of earlier answers (the LF after a sentence's CR) is dropped when a request or
  // sentence goes out, so that it cannot become part of the next answer (an IGC file).
  //
  // XON, "$" + body + "*" + checksum, CR LF: 0 or -1.
  int SendRequest(std::string_view body);
  // "$" + body + "*" + checksum, CR LF, without XON: 0 or -1.
  int SendSentence(std::string_view body);
  // text as it is (the plain command lines of IQ Basic and Flytec 6015): 0 or -1.
  int SendText(std::string_view text);

  // Received bytes without XON and XOFF; waits until something arrives or idleMs [ms] pass
  // (TickCount). Every byte read goes to the debug trace.
  ReadResult Read(std::vector<std::uint8_t>& bytes, int idleMs);

  // The next sentence: from "$" up to CR (bytes before "$" skipped, at most maxLength
  // characters kept, the rest of a longer one dropped), given at the LF or CR that ends it.
  // Data: a sentence in sentence; Timeout: idleMs without a byte.
  ReadResult ReadSentence(std::string& sentence, int idleMs, std::size_t maxLength = 80);
  // The next line: the bytes up to LF (CR dropped; at most maxLength kept, the rest of a longer
  // line dropped), given at its LF. Data: a line in line; Timeout: idleMs without a byte.
  ReadResult ReadLine(std::string& line, int idleMs, std::size_t maxLength = 120);

 private:
  void DropPending();

  GpsAccessBlock& fBlock;
  std::vector<std::uint8_t> fPending;  // read but not yet taken by ReadSentence
  std::string fSentence;
  bool fInSentence = false;
};

// Checks "$...*hh" and splits it at ","; fields[0] is the name with its "$". -1 when the
// sentence cannot be checked and split.
int SplitSentence(const std::string& sentence, std::vector<std::string>& fields);

// An angle [deg] as degrees, minutes and thousandths of minutes: "%02d%02d.%03d" (latitude) or
// "%03d%02d.%03d" (longitude), with the hemisphere letter apart.
std::string DegreesMinutes(double degrees, bool latitude, char& hemisphere);
// "ddmm.mmm" (any number of degree digits) with its hemisphere letter as degrees; false for a
// malformed field, minutes of 60 or more, or a value beyond the axis's limit.
bool ParseDegreesMinutes(std::string_view field, std::string_view hemisphere, bool latitude,
                         double& degrees);

}  // namespace brauniger
