#pragma once
// A device that plays a transcript: for each request the program is expected to send, the
// answers to send back.
//
// Transcript text, one direction per line, bytes in hexadecimal as in the debug trace:
//   # a comment (headers: device, firmware, who recorded it)
//   > 10 FE 00 02 10 03       the program sends
//   < 10 06 02 FE 00 FA 10 03 the device answers (several lines: several answers)
//   < "text\r\n"              an answer as text in quotes (\r, \n, \\, \" and \xHH escapes)
// A "<" line before the first ">" is sent as soon as the simulator starts. Requests may come
// in pieces; a byte that does not fit the expected request is counted as unexpected and
// skipped.

#include "tests/sim/Simulator.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct TranscriptStep {
  std::vector<std::uint8_t> request;  // empty for the opening answers
  std::vector<std::vector<std::uint8_t>> answers;
};

// Parses transcript text; gives false and the 1-based line in errorLine on a malformed line.
bool ParseTranscript(std::string_view text, std::vector<TranscriptStep>& steps,
                     int* errorLine = nullptr);

// Bytes in the transcript's form: text in quotes when it is all printable text and line ends,
// else hexadecimal.
std::string TranscriptBytes(std::span<const std::uint8_t> bytes);

// Writes what passes through it in the transcript's form: a request that comes in pieces stays
// one "> " line, each answer is one or more "< " lines (32 bytes each for binary data); what the
// device sends as it starts comes first.
class RecordingDevice final : public Device {
 public:
  explicit RecordingDevice(Device& inner) : fInner(inner) {}
  void Start(DeviceOutput& out) override;
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override;
  std::string Text();

 private:
  class Recorded;
  void FlushRequest();

  Device& fInner;
  std::mutex fMutex;
  std::string fText;
  std::vector<std::uint8_t> fPending;  // the request received since the last answer
};

class ScriptedDevice final : public Device {
 public:
  explicit ScriptedDevice(std::vector<TranscriptStep> steps);

  void Start(DeviceOutput& out) override;
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override;

  // Steps played so far (the opening answers count as one) and in all; bytes that fitted no
  // request. Thread-safe.
  std::size_t StepsDone() const;
  std::size_t Steps() const;
  std::size_t Unexpected() const;
  bool Finished() const;

 private:
  mutable std::mutex fMutex;
  std::vector<TranscriptStep> fSteps;
  std::size_t fNext = 0;     // the step whose request is awaited
  std::size_t fMatched = 0;  // bytes of that request received so far
  std::size_t fUnexpected = 0;
};
