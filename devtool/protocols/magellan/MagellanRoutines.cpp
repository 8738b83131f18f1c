#include "devtool/protocols/magellan/MagellanRoutines.h"

#include "devtool/access/AccessTypes.h"
#include "devtool/access/DebugTrace.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccessBlock.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/Clock.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/magellan/MagellanSentences.h"

#include <algorithm>
#include <any>
#include <functional>
#include <new>

namespace magellan {

namespace {

namespace fn = access_function;

constexpr std::uint32_t kSilenceMs = 1000;       // a transfer ends after this long without a sentence
constexpr std::uint32_t kProductWaitMs = 2000;   // one try of the product request

enum class ReadEnd { Silence, Handled, Broken, ReadFailed };

// Reads sentences until silenceMs pass without a complete one or handle gives false. A broken
// sentence ends the reading with its number in broken.
ReadEnd ReadSentences(GpsAccessBlock& block, std::uint32_t silenceMs, int& broken,
                      const std::function<bool(const std::string&)>& handle) {
  SentenceCollector collector;
  std::uint8_t buffer[512];
  std::uint64_t last = TickCount();
  while (TickCount() - last < silenceMs) {
    const int count = ReadSerial(block, buffer);
    if (count < 0) return ReadEnd::ReadFailed;
    if (count > 0) TraceBytes({buffer, static_cast<std::size_t>(count)});
    for (int i = 0; i < count; ++i) {
      const int state = collector.Put(static_cast<char>(buffer[i]));
      if (state == 0) continue;
      if (state != 1) {
        broken = state;
        return ReadEnd::Broken;
      }
      last = TickCount();
      if (!handle(collector.Body())) return ReadEnd::Handled;
    }
  }
  return ReadEnd::Silence;
}

bool ReadProduct(GpsAccessBlock& block, Product& product) {
  const int tries = std::max(block.connectTries, 1);
  for (int left = tries; left > 0; --left) {
    ShowAccessStatus(block, FormatPercent("Requesting product info (%)", left));
    if (WriteSerialText(block, kVersionCommand) != 0) {
      ReportAccessError(block, "E100 COM port write error", "Get GPS product data");
      return false;
    }
    bool found = false;
    int broken = 0;
    const ReadEnd end = ReadSentences(block, kProductWaitMs, broken, [&](const std::string& body) {
      found = DecodeVersion(body, product);
      return !found;
    });
    if (end == ReadEnd::ReadFailed) {
      ReportAccessError(block, "E101 COM port read error", "Get GPS product data");
      return false;
    }
    if (found) {
      ShowAccessStatus(block, "Product data read");
      ShowAccessProduct(block, product.text);
      return true;
    }
    if (block.context.Aborted()) break;
  }
  ReportAccessError(block, "No valid response from GPS", "Get GPS product data");
  return false;
}

int TrackLog(GpsAccessBlock& block, const Product& product) {
  const char* caption = "Read GPS track log";
  if (product.model == 24 && product.version < 314) {
    ReportAccessError(block, "E200 Model does not support time in track log", caption);
    return -1;
  }
  if (product.model == 30 && product.version <= 200) {
    ReportAccessError(block, "E200 Model does not support date in track log", caption);
    return -1;
  }
  if (WriteSerialText(block, kTrackCommand) != 0) {
    ReportAccessError(block, "E203 COM port write error", caption);
    return -1;
  }
  block.context.StartPositions();
  TrackPoints points;
  int broken = 0, badField = 0;
  bool noMemory = false;
  const ReadEnd end = ReadSentences(block, kSilenceMs, broken, [&](const std::string& body) {
    if (body.rfind("PMGNCMD,", 0) == 0) return body != "PMGNCMD,END";
    if (body.rfind("PMGNTRK,", 0) != 0) return true;  // other sentences of the unit
    TrackPointRecord point;
    bool valid = false;
    badField = DecodeTrackPoint(body, point, valid);
    if (badField != 0) return false;
    if (!valid) return true;
    if (points.empty()) point.flags = kPointNewSegment;
    if (AppendTrackPoint(points, point) != 0) {
      noMemory = true;
      return false;
    }
    block.context.NotifyPosition(point);
    if (points.size() % 10 == 0)
      block.context.Notify(FormatPercent("Progress %/?", points.size()));
    return true;
  });
  WriteSerialText(block, kStopCommand);  // the unit stops sending whatever happened
  if (end == ReadEnd::ReadFailed) {
    ReportAccessError(block, "E204 COM port read error", caption);
    return -1;
  }
  if (end == ReadEnd::Broken) {
    ReportAccessError(block, FormatPercent("E206 Format error %", broken), caption);
    return -1;
  }
  if (badField != 0) {
    ReportAccessError(block, FormatPercent("E205 Format error %", badField), caption);
    return -1;
  }
  if (noMemory) {
    ReportAccessError(block, "E202 Track log memory allocation", caption);
    return -1;
  }
  if (points.empty()) {
    ReportAccessError(block, "No points detected", caption);
    return -1;
  }
  const int count = static_cast<int>(points.size());
  ShowAccessStatus(block, FormatPercent("% points received", count));
  block.description.utc = true;
  block.description.pressureAltitude = false;
  block.description.origin = kOriginDownload;
  block.description.familyCode = family_code::kMagellan;
  block.data = std::move(points);
  return count;
}

int ReadWaypoints(GpsAccessBlock& block) {
  const char* caption = "Read GPS waypoints";
  if (WriteSerialText(block, kWaypointCommand) != 0) {
    ReportAccessError(block, "E304 COM port write error", caption);
    return -1;
  }
  block.context.StartWaypointCounts();
  Waypoints waypoints;
  bool bad = false;
  int broken = 0;
  const ReadEnd end = ReadSentences(block, kSilenceMs, broken, [&](const std::string& body) {
    if (body.rfind("PMGNCMD,", 0) == 0) return body != "PMGNCMD,END";
    if (body.rfind("PMGNWPL,", 0) != 0) return true;
    WaypointRecord waypoint;
    if (!DecodeWaypoint(body, waypoint)) {
      bad = true;
      return false;
    }
    waypoints.push_back(std::move(waypoint));
    if (waypoints.size() == 1) ShowAccessStatus(block, "Receiving waypoints");
    block.context.NotifyWaypointCount(static_cast<int>(waypoints.size()));
    return true;
  });
  if (end == ReadEnd::ReadFailed) {
    ReportAccessError(block, "E301 COM port read error", caption);
    return -1;
  }
  if (end == ReadEnd::Broken || bad) {
    ReportAccessError(block, FormatPercent("E302 Format error %", bad ? 1 : broken), caption);
    return -1;
  }
  const int count = static_cast<int>(waypoints.size());
  ShowAccessStatus(block, FormatPercent("% waypoints received", count));
  block.data = std::move(waypoints);
  return count;
}

int WriteWaypoints(GpsAccessBlock& block) {
  Waypoints* input = std::any_cast<Waypoints>(&block.data);
  const Waypoints waypoints = input ? std::move(*input) : Waypoints();
  block.data.reset();
  int sent = 0;
  for (const WaypointRecord& waypoint : waypoints) {
    if (block.context.Aborted() || WriteSerialText(block, WaypointSentence(waypoint)) != 0) {
      ReportAccessError(block, "E304 COM port write error", "Write GPS waypoints");
      return -1;
    }
    ++sent;
    ShowAccessStatus(block, FormatPercent("Sent wpt %/%", sent, waypoints.size()));
  }
  if (WriteSerialText(block, kEndCommand) != 0) {
    ReportAccessError(block, "E304 COM port write error", "Write GPS waypoints");
    return -1;
  }
  ShowAccessStatus(block, FormatPercent("% waypoints sent", sent));
  return sent;
}

}  // namespace

int MagellanTransfer(GpsAccessBlock& block) {
  if (ConnectSerial(block) != 0) return -1;
  Product product;
  if (!ReadProduct(block, product)) return -1;
  switch (block.function) {
    case fn::kReadTrackLog: return TrackLog(block, product);
    case fn::kReadWaypoints: return ReadWaypoints(block);
    case fn::kWriteWaypoints: return WriteWaypoints(block);
    default: return -1;
  }
}

}  // namespace magellan
