#include "tests/sim/ScriptedDevice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHex(std::string_view text, std::vector<std::uint8_t>& bytes) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return false;
    const int high = HexValue(text[i]), low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    if (i + 2 < text.size() && !std::isspace(static_cast<unsigned char>(text[i + 2]))) return false;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    i += 2;
  }
  return !bytes.empty();
}

bool ParseQuoted(std::string_view text, std::vector<std::uint8_t>& bytes) {
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  text = text.substr(1, text.size() - 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') return false;
    if (c != '\\') {
      bytes.push_back(static_cast<std::uint8_t>(c));
      continue;
    }
    if (++i >= text.size()) return false;
    switch (text[i]) {
      case 'r':
        bytes.push_back('\r');
        break;
      case 'n':
        bytes.push_back('\n');
        break;
      case '\\':
        bytes.push_back('\\');
        break;
      case '"':
        bytes.push_back('"');
        break;
      case 'x': {
        if (i + 2 >= text.size()) return false;
        const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return !bytes.empty();
}

}  // namespace

bool ParseTranscript(std::string_view text, std::vector<TranscriptStep>& steps, int* errorLine) {
  steps.clear();
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
      line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;

    const char direction = line.front();
    std::string_view rest = line.substr(1);
    while (!rest.empty() && rest.front() == ' ')
      rest.remove_prefix(1);
    std::vector<std::uint8_t> bytes;
    const bool ok = (direction == '>' || direction == '<') &&
                    (rest.starts_with('"') ? ParseQuoted(rest, bytes) : ParseHex(rest, bytes));
    if (!ok) {
      if (errorLine) *errorLine = lineNumber;
      return false;
    }
    if (direction == '>') {
      steps.push_back({std::move(bytes), {}});
    } else {
      if (steps.empty()) steps.push_back({});  // the opening answers
      steps.back().answers.push_back(std::move(bytes));
    }
  }
  return true;
}

ScriptedDevice::ScriptedDevice(std::vector<TranscriptStep> steps) : fSteps(std::move(steps)) {}

void ScriptedDevice::Start(DeviceOutput& out) {
  std::vector<std::vector<std::uint8_t>> opening;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (!fSteps.empty() && fSteps.front().request.empty()) {
      opening = fSteps.front().answers;
      fNext = 1;
    }
  }
  for (const auto& answer : opening)
    out.Send(answer);
}

void ScriptedDevice::Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) {
  for (std::uint8_t byte : bytes) {
    std::vector<std::vector<std::uint8_t>> answers;
    {
      std::lock_guard<std::mutex> lock(fMutex);
      if (fNext >= fSteps.size()) {
        ++fUnexpected;
        continue;
      }
      const std::vector<std::uint8_t>& request = fSteps[fNext].request;
      if (request[fMatched] != byte) {
        // Start over: the byte may begin the request afresh.
        fUnexpected += fMatched;
        fMatched = 0;
        if (request[0] != byte) {
          ++fUnexpected;
          continue;
        }
      }
      if (++fMatched < request.size()) continue;
      answers = fSteps[fNext].answers;
      ++fNext;
      fMatched = 0;
    }
    for (const auto& answer : answers)
      out.Send(answer);
  }
}

std::size_t ScriptedDevice::StepsDone() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fNext;
}

std::size_t ScriptedDevice::Steps() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fSteps.size();
}

std::size_t ScriptedDevice::Unexpected() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fUnexpected;
}

bool ScriptedDevice::Finished() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fNext >= fSteps.size();
}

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
    if (bytes.empty()) return;
    {
      std::lock_guard<std::mutex> lock(fOwner.fMutex);
      fOwner.FlushRequest();
      const bool text = TranscriptBytes(bytes).front() == '"';
      for (std::size_t at = 0; at < bytes.size(); at += text ? bytes.size() : 32)
        fOwner.fText +=
            "< " +
            TranscriptBytes(bytes.subspan(
                at, std::min<std::size_t>(text ? bytes.size() : 32, bytes.size() - at))) +
            "\n";
    }
    fOut.Send(bytes);
  }
  using DeviceOutput::Send;

 private:
  RecordingDevice& fOwner;
  DeviceOutput& fOut;
};

void RecordingDevice::Start(DeviceOutput& out) {
  Recorded recorded(*this, out);
  fInner.Start(recorded);
}

void RecordingDevice::Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fPending.insert(fPending.end(), bytes.begin(), bytes.end());
  }
  Recorded recorded(*this, out);
  fInner.Receive(bytes, recorded);
}

std::string RecordingDevice::Text() {
  std::lock_guard<std::mutex> lock(fMutex);
  FlushRequest();
  return fText;
}

void RecordingDevice::FlushRequest() {
  if (!fPending.empty()) fText += "> " + TranscriptBytes(fPending) + "\n";
  fPending.clear();
}
