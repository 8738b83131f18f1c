#include "devtool/protocols/brauniger/BraunigerLink.h"

#include "devtool/access/DebugTrace.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/Clock.h"
#include "devtool/protocols/SentenceText.h"
#include "devtool/waypoints/PositionText.h"

#include <cmath>
#include <cstdio>

namespace brauniger {

void Link::DropPending() {
  fPending.clear();
  fSentence.clear();
  fInSentence = false;
}

int Link::SendRequest(std::string_view body) {
  DropPending();
  std::string text(1, static_cast<char>(kXon));
  text += ChecksummedSentence(body);
  return WriteSerialText(fBlock, text);
}

int Link::SendSentence(std::string_view body) {
  DropPending();
  return WriteSerialText(fBlock, ChecksummedSentence(body));
}

int Link::SendText(std::string_view text) {
  DropPending();
  return WriteSerialText(fBlock, text);
}

ReadResult Link::ReadLine(std::string& line, int idleMs, std::size_t maxLength) {
  std::vector<std::uint8_t> bytes;
  for (;;) {
    const ReadResult r = Read(bytes, idleMs);
    if (r != ReadResult::Data) return r;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = static_cast<char>(bytes[i]);
      if (c == '\n') {
        line.swap(fSentence);
        fSentence.clear();
        fPending.assign(bytes.begin() + static_cast<std::ptrdiff_t>(i) + 1, bytes.end());
        return ReadResult::Data;
      }
      if (c != '\r' && fSentence.size() < maxLength) fSentence += c;
    }
  }
}

ReadResult Link::Read(std::vector<std::uint8_t>& bytes, int idleMs) {
  bytes.clear();
  if (!fPending.empty()) {
    bytes.swap(fPending);
    return ReadResult::Data;
  }
  const std::uint64_t deadline = TickCount() + static_cast<std::uint64_t>(idleMs);
  std::array<std::uint8_t, 100> chunk{};
  for (;;) {
    const int n = ReadSerial(fBlock, chunk);
    if (n < 0) return ReadResult::PortError;
    if (n > 0) {
      TraceBytes({chunk.data(), static_cast<std::size_t>(n)});
      for (int i = 0; i < n; ++i)
        if (chunk[i] != kXon && chunk[i] != kXoff) bytes.push_back(chunk[i]);
      if (!bytes.empty()) return ReadResult::Data;
    }
    if (TickCount() >= deadline) return ReadResult::Timeout;
  }
}

ReadResult Link::ReadSentence(std::string& sentence, int idleMs, std::size_t maxLength) {
  std::vector<std::uint8_t> bytes;
  for (;;) {
    const ReadResult r = Read(bytes, idleMs);
    if (r != ReadResult::Data) return r;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = static_cast<char>(bytes[i]);
      if (c == '$') {
        fInSentence = true;
        fSentence = "$";
      } else if (c == '\r' || c == '\n') {
        if (fInSentence) {
          fInSentence = false;
          sentence.swap(fSentence);
          fSentence.clear();
          fPending.assign(bytes.begin() + static_cast<std::ptrdiff_t>(i) + 1, bytes.end());
          return ReadResult::Data;
        }
      } else if (fInSentence && fSentence.size() < maxLength) {
        fSentence += c;
      }
    }
  }
}

int SplitSentence(const std::string& sentence, std::vector<std::string>& fields) {
  std::vector<std::string_view> parts;
  if (SplitNmeaSentence(sentence, parts, 100) < 0) return -1;
  fields.clear();
  for (std::size_t i = 0; i < parts.size(); ++i)
    fields.emplace_back(i == 0 ? "$" + std::string(parts[0]) : std::string(parts[i]));
  return static_cast<int>(fields.size());
}

std::string DegreesMinutes(double degrees, bool latitude, char& hemisphere) {
  const long long total = std::llround(std::fabs(degrees) * 60000);
  hemisphere = latitude ? (degrees < 0 && total ? 'S' : 'N') : (degrees < 0 && total ? 'W' : 'E');
  char text[24];
  std::snprintf(text, sizeof text, latitude ? "%02lld%02lld.%03lld" : "%03lld%02lld.%03lld",
                total / 60000, total / 1000 % 60, total % 1000);
  return text;
}

bool ParseDegreesMinutes(std::string_view field, std::string_view hemisphere, bool latitude,
                         double& degrees) {
  const std::optional<double> value = ParseNmeaAngle(field);  // [rad]
  if (!value || hemisphere.size() != 1) return false;
  const char h = hemisphere[0];
  const double d = *value * 180 / 3.14159265358979323846;
  if (d > (latitude ? 90 : 180) + 1e-9) return false;
  if (latitude ? (h != 'N' && h != 'S') : (h != 'E' && h != 'W')) return false;
  degrees = (h == 'S' || h == 'W') ? -d : d;
  return true;
}

}  // namespace brauniger
