#pragma once
// Recording a conversation with a simulated device as a transcript (ScriptedDevice.h gives the
// form), so that a test can play it back later byte for byte.

#include "tests/sim/Simulator.h"

#include <span>
#include <string>
#include <vector>

// Bytes in the transcript's form: text in quotes when it is a sentence, else hexadecimal.
std::string TranscriptBytes(std::span<const std::uint8_t> bytes);

// Writes what passes through it in the transcript's form: a request that comes in pieces stays
// one "> " line, each answer is one or more "< " lines (32 bytes each for binary data).
class RecordingDevice final : public Device {
 public:
  explicit RecordingDevice(Device& inner) : fInner(inner) {}
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override;
  std::string Text();

 private:
  class Recorded;
  void FlushRequest();

  Device& fInner;
  std::string fText;
  std::vector<std::uint8_t> fPending;  // the request received since the last answer
};
