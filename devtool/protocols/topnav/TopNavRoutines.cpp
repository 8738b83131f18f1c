#include "devtool/protocols/topnav/TopNavRoutines.h"

#include "devtool/access/AccessTypes.h"
#include "devtool/access/DebugTrace.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccessBlock.h"
#include "devtool/access/RemainingTime.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/Clock.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/StatusText.h"
#include "devtool/files/TopNavLogFile.h"
#include "devtool/protocols/topnav/MxpLog.h"
#include "devtool/protocols/topnav/TopNavWaypoints.h"

#include <any>
#include <functional>
#include <new>
#include <string>

namespace topnav {

namespace {

namespace fn = access_function;
namespace pt = protocol_type;

constexpr std::uint8_t kXon = 0x11, kXoff = 0x13;
constexpr std::uint32_t kMxpFirstDataMs = 10000;
constexpr std::uint32_t kMxpSilenceMs = 2000;
constexpr std::uint32_t kWaypointSilenceMs = 2000;  // ends a waypoint list without "@EOF"
constexpr std::uint32_t kAcknowledgeMs = 5000;

enum class LineEnd { Stopped, Silence, ReadFailed, TooLong };

// Reads lines (cut at LF, XON and XOFF dropped) and hands each to handle until it gives false.
// Before the first byte the wait is firstMs, after it silenceMs (0: no limit for either).
LineEnd ReadLines(GpsAccessBlock& block, std::uint32_t firstMs, std::uint32_t silenceMs,
                  std::size_t lineMax, const std::function<bool(std::string_view)>& handle) {
  std::uint8_t buffer[512];
  std::string line;
  bool any = false;
  std::uint64_t last = TickCount();
  for (;;) {
    const std::uint32_t wait = any ? silenceMs : firstMs;
    if (wait > 0 && TickCount() - last >= wait) return LineEnd::Silence;
    const int count = ReadSerial(block, buffer);
    if (count < 0) return LineEnd::ReadFailed;
    if (count == 0) continue;
    TraceBytes({buffer, static_cast<std::size_t>(count)});
    any = true;
    last = TickCount();
    for (int i = 0; i < count; ++i) {
      const char c = static_cast<char>(buffer[i]);
      if (buffer[i] == kXon || buffer[i] == kXoff) continue;
      if (c != '\n') {
        line += c;
        const std::size_t cr = line.find('\r');
        if ((cr == std::string::npos ? line.size() : cr) > lineMax) return LineEnd::TooLong;
        continue;
      }
      if (!handle(line)) return LineEnd::Stopped;
      line.clear();
    }
  }
}

void Describe(GpsAccessBlock& block, bool xcTrainer, int serial, bool pressure) {
  block.description.utc = true;
  block.description.pressureAltitude = pressure;
  block.description.origin = kOriginDownload;
  block.description.familyCode = family_code::kTopNavigator;
  block.description.makerName = xcTrainer ? "XcTrainer" : "TopNav";
  block.description.displayName = block.description.makerName + ": " + std::to_string(serial);
}

int TncmTrackLog(GpsAccessBlock& block) {
  const char* caption = "Read GPS track log";
  const bool xcTrainer = block.type == pt::kXcTrainer;
  ShowAccessStatus(block, "Waiting for data");
  block.context.StartPositions();
  TncmLogReader reader(xcTrainer, TopNavUtcOffset());
  int fault = 0;
  std::size_t shown = 0;
  const LineEnd end = ReadLines(block, 0, 0, kTncmLineMax, [&](std::string_view line) {
    const bool started = reader.Started();
    fault = reader.Line(line);
    if (!started && reader.Started()) ShowAccessStatus(block, "Receiving track log");
    const std::size_t count = reader.Points().size();
    if (count / 100 > shown / 100) {
      shown = count;
      ShowAccessStatus(block, FormatPercent("Track position %", count));
      block.context.Notify(FormatPercent("Progress %/?", count));
    }
    return fault == 0 && !reader.Ended();
  });
  if (end == LineEnd::ReadFailed) {
    ReportAccessError(block, "E201 COM port read error", caption);
    return -1;
  }
  if (end == LineEnd::TooLong) {
    ReportAccessError(block, "E203 Too long sentence", caption);
    return -1;
  }
  if (fault < 0) {
    ReportAccessError(block, "E204 Track log memory allocation", caption);
    return -1;
  }
  if (fault > 0) {
    ReportAccessError(block, FormatPercent("E202 Format error %", fault), caption);
    return -1;
  }
  TrackPoints points = std::move(reader.Points());
  if (points.empty()) {
    ReportAccessError(block, "No points detected", caption);
    return -1;
  }
  const int count = static_cast<int>(points.size());
  for (const TrackPointRecord& p : points)
    block.context.NotifyPosition(p);
  ShowAccessStatus(block, FormatPercent("% points received", count));
  if (reader.IgnoredBlocks() > 0)
    ShowErrorBox(caption, FormatPercent("Error(s) in % block(s) ignored", reader.IgnoredBlocks()));
  Describe(block, xcTrainer, reader.Serial(), reader.Format() != TncmFormat::Gps);
  block.data = std::move(points);
  return count;
}

int MxpTrackLog(GpsAccessBlock& block) {
  const char* caption = "Decode track log sentence";
  const bool xcTrainer = block.type == pt::kXcTrainerMxp;
  ShowAccessStatus(block, "Waiting for data");
  block.context.StartPositions();
  block.progress = TransferProgress();
  block.progress.startTick = TickCount();
  MxpLogReader reader(xcTrainer, TopNavUtcOffset());
  std::string error;
  const LineEnd end =
      ReadLines(block, kMxpFirstDataMs, kMxpSilenceMs, kMxpLineMax, [&](std::string_view line) {
        if (const std::size_t cr = line.find('\r'); cr != std::string_view::npos)
          line = line.substr(0, cr);
        const bool header = reader.HaveHeader();
        if (reader.Line(line, error) != 0) return false;
        if (!header && reader.HaveHeader()) {
          ShowAccessProduct(block, reader.ProductLine());
          block.progress.expectedCount = reader.Announced();
        }
        const std::size_t count = reader.Points().size();
        if (header && count > 0) {
          block.context.NotifyPosition(reader.Points().back());
          if (count % 100 == 0) {
            const int received = static_cast<int>(count);
            const int left = EstimateRemainingSeconds(block, received, reader.Points().back().time);
            ShowAccessStatus(block, FormatPercent("Track position % of % (%m %s)", received,
                                                  reader.Announced(), left / 60, left % 60));
            block.context.Notify(FormatPercent("Progress %/%", received, reader.Announced()));
          }
        }
        return !reader.Complete();
      });
  if (end == LineEnd::ReadFailed) {
    ReportAccessError(block, "E201 COM port read error", "Read GPS track log");
    return -1;
  }
  if (end == LineEnd::TooLong) {
    ReportAccessError(block, "E202 Too long line", caption);
    return -1;
  }
  if (!error.empty()) {
    ReportAccessError(block, "E202 " + error, caption);
    return -1;
  }
  TrackPoints points = std::move(reader.Points());
  if (points.empty()) {
    ReportAccessError(block, "No points detected", "Read GPS track log");
    return -1;
  }
  const int count = static_cast<int>(points.size());
  ShowAccessStatus(block, FormatPercent("% points received", count));
  Describe(block, xcTrainer, reader.Serial(), reader.Format() != 1);
  block.data = std::move(points);
  return count;
}

int ReadWaypoints(GpsAccessBlock& block) {
  const char* caption = "Read GPS waypoints";
  ShowAccessStatus(block, "Waiting for data");
  block.context.StartWaypointCounts();
  Waypoints waypoints;
  bool noMemory = false;
  const LineEnd end =
      ReadLines(block, 0, kWaypointSilenceMs, kTncmLineMax, [&](std::string_view line) {
        if (const std::size_t cr = line.find('\r'); cr != std::string_view::npos)
          line = line.substr(0, cr);
        WaypointRecord waypoint;
        const WaypointLine kind = ParseWaypointLine(line, waypoint);
        if (kind == WaypointLine::End) return false;
        if (kind == WaypointLine::Skipped) return true;
        try {
          waypoints.push_back(std::move(waypoint));
        } catch (const std::bad_alloc&) {
          noMemory = true;
          return false;
        }
        const int count = static_cast<int>(waypoints.size());
        ShowAccessStatus(block, FormatPercent("% waypoints received", count));
        block.context.NotifyWaypointCount(count);
        return true;
      });
  if (end == LineEnd::ReadFailed) {
    ReportAccessError(block, "E301 COM port read error", caption);
    return -1;
  }
  if (end == LineEnd::TooLong) {
    ReportAccessError(block, "E302 Too long sentence", caption);
    return -1;
  }
  if (noMemory) {
    ReportAccessError(block, "E303 Waypoint memory allocation", caption);
    return -1;
  }
  const int count = static_cast<int>(waypoints.size());
  ShowAccessStatus(block, FormatPercent("% waypoints received", count));
  block.data = std::move(waypoints);
  return count;
}

int WriteWaypoints(GpsAccessBlock& block) {
  const char* caption = "Write GPS waypoints";
  Waypoints* input = std::any_cast<Waypoints>(&block.data);
  const Waypoints waypoints = input ? std::move(*input) : Waypoints();
  block.data.reset();
  int sent = 0;
  for (const WaypointRecord& waypoint : waypoints) {
    if (WriteSerialText(block, WaypointLineText(waypoint)) != 0) {
      ReportAccessError(block, "E400 COM port write error", caption);
      return -1;
    }
    ++sent;
    ShowAccessStatus(block, FormatPercent("Sent wpt %/%", sent, waypoints.size()));
  }
  if (WriteSerialText(block, "@EOF\r\n") != 0) {
    ReportAccessError(block, "E400 COM port write error", caption);
    return -1;
  }
  // The unit acknowledges the list with "@@OK".
  bool acknowledged = false;
  const LineEnd end =
      ReadLines(block, kAcknowledgeMs, kAcknowledgeMs, kTncmLineMax, [&](std::string_view line) {
        acknowledged = line.substr(0, 4) == "@@OK";
        return !acknowledged;
      });
  if (end == LineEnd::ReadFailed) {
    ReportAccessError(block, "E401 COM port read error", caption);
    return -1;
  }
  if (!acknowledged) {
    ReportAccessError(block, "E402 Missing acknowledge", caption);
    return -1;
  }
  ShowAccessStatus(block, FormatPercent("% waypoints sent", sent));
  return sent;
}

}  // namespace

int TopNavTransfer(GpsAccessBlock& block) {
  if (ConnectSerial(block) != 0) return -1;
  const bool mxp = block.type == pt::kTopNavigatorMxp || block.type == pt::kXcTrainerMxp;
  switch (block.function) {
    case fn::kReadTrackLog:
      return mxp ? MxpTrackLog(block) : TncmTrackLog(block);
    case fn::kReadWaypoints:
      return mxp ? -1 : ReadWaypoints(block);
    case fn::kWriteWaypoints:
      return mxp ? -1 : WriteWaypoints(block);
    default:
      return -1;
  }
}

}  // namespace topnav
