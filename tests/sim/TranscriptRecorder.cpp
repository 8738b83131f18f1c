#include "tests/sim/TranscriptRecorder.h"

#include <algorithm>
#include <cstdio>

std::string TranscriptBytes(std::span<const std::uint8_t> bytes) {
  bool text = !bytes.empty();
  for (std::uint8_t b : bytes)
    text = text && ((b >= 0x20 && b < 0x7F && b != '"' && b != '\\') || b == '\r' || b == '\n');
  std::string out;
  char hex[4];
  if (text) {
    out = "\"";
    for (std::uint8_t b : bytes)
      out += b == '\r' ? "\\r" : b == '\n' ? "\\n" : std::string(1, static_cast<char>(b));
    return out + "\"";
  }
  for (std::uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, "%02X ", b);
    out += hex;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

class RecordingDevice::Recorded final : public DeviceOutput {
 public:
  Recorded(RecordingDevice& owner, DeviceOutput& out) : fOwner(owner), fOut(out) {}
  void Send(std::span<const std::uint8_t> bytes) override {
    fOwner.FlushRequest();
    const bool text = TranscriptBytes(bytes).front() == '"';
    for (std::size_t at = 0; at < bytes.size(); at += text ? bytes.size() : 32)
      fOwner.fText += "< " +
                      TranscriptBytes(bytes.subspan(
                          at, std::min<std::size_t>(text ? bytes.size() : 32, bytes.size() - at))) +
                      "\n";
    fOut.Send(bytes);
  }
  using DeviceOutput::Send;

 private:
  RecordingDevice& fOwner;
  DeviceOutput& fOut;
};

void RecordingDevice::Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) {
  fPending.insert(fPending.end(), bytes.begin(), bytes.end());
  Recorded recorded(*this, out);
  fInner.Receive(bytes, recorded);
}

std::string RecordingDevice::Text() {
  FlushRequest();
  return fText;
}

void RecordingDevice::FlushRequest() {
  if (!fPending.empty()) fText += "> " + TranscriptBytes(fPending) + "\n";
  fPending.clear();
}
