#include "devtool/protocols/mlr/MlrLink.h"

#include "devtool/access/DebugTrace.h"
#include "devtool/access/Pause.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/Clock.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/mlr/MlrFrame.h"

#include <algorithm>
#include <optional>
#include <string>

namespace mlr {

namespace {

constexpr std::uint32_t kProductWaitMs = 2000;
constexpr std::size_t kLineMax = 256;  // a longer line is noise

}  // namespace

int AwaitLine(GpsAccessBlock& block, std::uint32_t waitMs,
              const std::function<bool(std::string_view line)>& handle, std::uint32_t silenceMs) {
  std::string line;
  std::uint8_t buffer[256];
  std::uint64_t deadline = TickCount() + waitMs;
  while (TickCount() < deadline) {
    const int count = ReadSerial(block, buffer);
    if (count < 0) return -1;
    if (count > 0) TraceBytes({buffer, static_cast<std::size_t>(count)});
    for (int i = 0; i < count; ++i) {
      const char c = static_cast<char>(buffer[i]);
      if (c == '$') line.clear();
      if (c == '\r' || c == '\n') {
        if (!line.empty() && line[0] == '$') {
          if (handle(line)) return 1;
          if (silenceMs > 0) deadline = TickCount() + silenceMs;
        }
        line.clear();
        continue;
      }
      if (line.size() < kLineMax) line += c;
    }
  }
  return 0;
}

int RequestProduct(GpsAccessBlock& block, const char* caption, ProductAnswer& answer) {
  const int tries = std::max(block.connectTries, 1);
  for (int left = tries; left > 0; left -= 2) {
    ShowAccessStatus(block, FormatPercent("Requesting product info (%)", (left + 1) / 2));
    if (WriteSerialText(block, kProductRequest) != 0) {
      ReportAccessError(block, "E100 COM port write error", caption);
      return -1;
    }
    std::optional<ProductAnswer> found;
    const int end = AwaitLine(block, kProductWaitMs, [&](std::string_view line) {
      found = ParseProductAnswer(line);
      return found.has_value();
    });
    if (end < 0) {
      ReportAccessError(block, "E101 COM port read error", caption);
      return -1;
    }
    if (WriteSerialText(block, kStopCommand) != 0) {
      ReportAccessError(block, "E100 COM port write error", caption);
      return -1;
    }
    if (found) {
      answer = *found;
      ShowAccessStatus(block, "Product data read");
      return 0;
    }
  }
  ReportAccessError(block, "No valid response from GPS", caption);
  return -1;
}

int SwitchToDownloadSpeed(GpsAccessBlock& block, std::string_view command, std::uint32_t speed,
                          const char* writeError, const char* caption) {
  if (WriteSerialText(block, command) != 0) {
    ReportAccessError(block, writeError, caption);
    return -1;
  }
  PauseWorker(block, 300);
  return SetSerialSpeed(block, speed);
}

void ReturnToBaseSpeed(GpsAccessBlock& block, std::uint32_t pauseMs) {
  if (!block.port) return;
  if (block.portSpeed != kBaseSpeed && block.port->Configure({kBaseSpeed, false}) == 0)
    block.portSpeed = kBaseSpeed;
  PauseFor(pauseMs);  // not cut short by a stop: the unit must still hear the stop command
  std::string_view stop = kStopCommand;
  TraceText(stop);
  block.port->Write({reinterpret_cast<const std::uint8_t*>(stop.data()), stop.size()});
}

int ReadInto(GpsAccessBlock& block, FrameReader& reader) {
  std::uint8_t buffer[1024];
  const int count = ReadSerial(block, buffer);
  if (count > 0) {
    TraceBytes({buffer, static_cast<std::size_t>(count)});
    reader.Put({buffer, static_cast<std::size_t>(count)});
  }
  return count;
}

}  // namespace mlr
