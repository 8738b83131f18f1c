#include "devtool/protocols/mlr/MlrRoutines.h"

#include "devtool/access/AccessTypes.h"
#include "devtool/access/DebugTrace.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccessBlock.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/Clock.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/garmin/GarminOptions.h"
#include "devtool/protocols/mlr/MlrFrame.h"
#include "devtool/protocols/mlr/MlrLink.h"

#include <any>
#include <functional>
#include <new>

namespace mlr {

namespace {

namespace fn = access_function;

constexpr const char kProductCaption[] = "Get GPS product data";
constexpr const char kLogCaption[] = "Read GPS track log";
constexpr const char kWaypointCaption[] = "Read GPS waypoints";
constexpr std::uint64_t kFrameSilenceMs = 10000;
constexpr std::uint32_t kFirstSentenceMs = 10000;
constexpr std::uint32_t kSentenceSilenceMs = 2000;
constexpr std::uint32_t kBackToBasePauseMs = 200;

// The errors of one frame download: track log (E2xx) or waypoints (E3xx).
struct FrameTexts {
  const char* caption;
  const char* readError;
  const char* formatError;  // with "%"
  const char* secondStart;
  const char* dataSequence;
  const char* endSequence;
  const char* timeout;
};
constexpr FrameTexts kTrackTexts{kLogCaption,
                                 "E202 COM port read error",
                                 "E208 Format error %",
                                 "E203 Bad sentence type sequence",
                                 "E204 Bad sentence sequence",
                                 "E205 Bad sentence sequence",
                                 "E210 Track log data timeout"};
constexpr FrameTexts kWaypointTexts{kWaypointCaption,
                                    "E302 COM port read error",
                                    "E303 Format error %",
                                    "E303 Bad sentence type sequence",
                                    "E304 Bad sentence sequence",
                                    "E305 Bad sentence sequence",
                                    "E310 Waypoint data timeout"};

// Reads frames from the start frame to the end frame and gives each data frame to handle,
// which gives an empty text or its error. 0, or -1 after the error box.
int ReadFrames(GpsAccessBlock& block, const FrameRules& rules, const FrameTexts& texts,
               const std::function<const char*(const Frame&)>& handle) {
  FrameReader reader(rules);
  bool started = false;
  std::uint8_t sequence = 0;
  std::uint64_t last = TickCount();
  for (;;) {
    Frame frame;
    const int next = reader.Next(frame, true);
    if (next > 1) {
      // 8 record count, 9 checksum, 10 no CR, 11 no LF
      ReportAccessError(block, FormatPercent(texts.formatError, next - 7), texts.caption);
      return -1;
    }
    if (next == 0) {
      const int count = ReadInto(block, reader);
      if (count < 0) {
        ReportAccessError(block, texts.readError, texts.caption);
        return -1;
      }
      if (count > 0) {
        last = TickCount();
      } else if (TickCount() - last >= kFrameSilenceMs) {
        ReportAccessError(block, texts.timeout, texts.caption);
        return -1;
      }
      continue;
    }
    if (!started) {  // frames before the start frame are left alone
      if (frame.kind == FrameKind::Start) {
        started = true;
        sequence = frame.sequence;
      }
      continue;
    }
    if (frame.kind == FrameKind::Start) {
      ReportAccessError(block, texts.secondStart, texts.caption);
      return -1;
    }
    if (frame.sequence != static_cast<std::uint8_t>(sequence + 1)) {
      ReportAccessError(block,
                        frame.kind == FrameKind::End ? texts.endSequence : texts.dataSequence,
                        texts.caption);
      return -1;
    }
    sequence = frame.sequence;
    ShowAccessStatus(block, FormatPercent("Sentence number % received", sequence));
    if (frame.kind == FrameKind::End) return 0;
    if (const char* error = handle(frame)) {
      ReportAccessError(block, error, texts.caption);
      return -1;
    }
  }
}

int ReadWaypointFrames(GpsAccessBlock& block, Waypoints& waypoints,
                       const std::function<void(const WaypointRecord&)>& each) {
  if (SwitchToDownloadSpeed(block, kWaypointCommand, kMlrFastSpeed, "E301 COM port write error",
                            kWaypointCaption) != 0) {
    ReturnToBaseSpeed(block, kBackToBasePauseMs);
    return -1;
  }
  block.context.StartWaypointCounts();
  const GpsTime now = GpsTimeNow();
  const int result = ReadFrames(block, kMlrWaypointFrames, kWaypointTexts, [&](const Frame& f) {
    for (int i = 0; i < f.count; ++i) {
      const WaypointRecord waypoint = DecodeWaypointRecord(
          std::span<const std::uint8_t, kWaypointRecordSize>(
              f.records.data() + static_cast<std::size_t>(i) * kWaypointRecordSize,
              kWaypointRecordSize),
          now);
      try {
        waypoints.push_back(waypoint);
      } catch (const std::bad_alloc&) {
        return "E307 Waypoint memory allocation";
      }
      if (each) each(waypoint);
      block.context.NotifyWaypointCount(static_cast<int>(waypoints.size()));
    }
    return static_cast<const char*>(nullptr);
  });
  ReturnToBaseSpeed(block, kBackToBasePauseMs);
  return result;
}

// Reads the $GPWPL sentences a unit in fast mode sends after the user started it.
int ReadWaypointSentences(GpsAccessBlock& block, Waypoints& waypoints) {
  ShowAccessStatus(block, "Searching for sentences");
  block.context.StartWaypointCounts();
  const GpsTime now = GpsTimeNow();
  int error = 0;
  const int end = AwaitLine(
      block, kFirstSentenceMs,
      [&](std::string_view line) {
        WaypointRecord waypoint;
        const int code = ParseWaypointSentence(line, waypoint, now);
        if (code == 1 || code == 7) return false;  // other sentences
        if (code != 0) {
          error = code;
          return true;
        }
        waypoints.push_back(waypoint);
        ShowAccessStatus(block, FormatPercent("Waypoint % read", waypoints.size()));
        block.context.NotifyWaypointCount(static_cast<int>(waypoints.size()));
        return false;
      },
      kSentenceSilenceMs);
  if (end < 0) {
    ReportAccessError(block, "E302 COM port read error", kWaypointCaption);
    return -1;
  }
  if (error != 0) {
    ReportAccessError(block,
                      error == 5 ? "E305 Bad waypoint ID character" : "E306 Missing waypoint ID",
                      kWaypointCaption);
    return -1;
  }
  if (waypoints.empty()) {
    ReportAccessError(block, "E301 No waypoint received", kWaypointCaption);
    return -1;
  }
  ShowAccessStatus(block, FormatPercent("Waypoints read (%)", waypoints.size()));
  return 0;
}

// The competition check before a track log download: the unit's waypoints go through it.
int CompetitionCheckFirst(GpsAccessBlock& block, const ProductAnswer& product) {
  const garmin::CompetitionCheck check = garmin::CurrentCompetitionCheck();
  if (!check.active || !check.active()) return 0;
  if (product.product.rfind("DGIFLY", 0) == 0 || product.product.rfind("COMO", 0) == 0) return 0;
  block.selection[0] = block.selection[1] = -1;
  Waypoints waypoints;
  const auto each = [&](const WaypointRecord& w) {
    if (check.check)
      check.check(block, w.identifier + " " + w.comment, SemicirclesToRadians(w.latitude),
                  SemicirclesToRadians(w.longitude));
  };
  if (ReadWaypointFrames(block, waypoints, each) != 0) return -1;
  if (check.publish) check.publish(block.selection[0], block.selection[1]);
  return 0;
}

int ReadTrackLog(GpsAccessBlock& block, const ProductAnswer& product) {
  if (CompetitionCheckFirst(block, product) != 0) return -1;
  if (SwitchToDownloadSpeed(block, kTrackLogCommand, kMlrFastSpeed, "E201 COM port write error",
                            kLogCaption) != 0) {
    ReturnToBaseSpeed(block, kBackToBasePauseMs);
    return -1;
  }
  block.context.StartPositions();
  const std::uint32_t shift = DeliversGpsTime(product) ? kGpsTimeShift : 0;
  TrackPoints points;
  std::uint16_t expected = 1;
  const int result = ReadFrames(block, kMlrTrackFrames, kTrackTexts, [&](const Frame& f) {
    for (int i = 0; i < f.count; ++i) {
      TrackRecord record = DecodeTrackRecord(std::span<const std::uint8_t, kTrackRecordSize>(
          f.records.data() + static_cast<std::size_t>(i) * kTrackRecordSize, kTrackRecordSize));
      if (record.number != expected) return "E206 Bad track point sequence";
      ++expected;
      TrackPointRecord& point = record.point;
      point.time -= shift;
      point.flags = points.empty() || record.flags == 1 ? kPointNewSegment : 0;
      if (AppendTrackPoint(points, point) != 0) return "E207 Track log memory allocation";
      block.context.NotifyPosition(point);
      block.context.Notify(FormatPercent("Progress %/?", points.size()));
    }
    return static_cast<const char*>(nullptr);
  });
  ReturnToBaseSpeed(block, kBackToBasePauseMs);
  if (result != 0) return -1;
  const int count = static_cast<int>(points.size());
  ShowAccessStatus(block, FormatPercent("% points received", count));
  TrackLogDescription& d = block.description;
  d.utc = true;
  d.pressureAltitude = false;
  d.origin = kOriginDownload;
  d.familyCode = family_code::kMlr;
  d.makerName = MakerName(MakerOf(product.product));
  d.productDescription = product.product;
  d.displayName = d.makerName + ": " + product.name;
  if (d.displayName.size() > kDisplayNameMax) d.displayName.resize(kDisplayNameMax);
  block.data = std::move(points);
  return count;
}

int ReadWaypoints(GpsAccessBlock& block) {
  Waypoints waypoints;
  const int result = block.type == protocol_type::kMlrFast
                         ? ReadWaypointSentences(block, waypoints)
                         : ReadWaypointFrames(block, waypoints, {});
  if (result != 0) return -1;
  const int count = static_cast<int>(waypoints.size());
  if (block.type != protocol_type::kMlrFast)
    ShowAccessStatus(block, FormatPercent("% waypoints received", count));
  block.data = std::move(waypoints);
  return count;
}

int WriteWaypoints(GpsAccessBlock& block, const Waypoints& waypoints) {
  int sent = 0;
  for (const WaypointRecord& waypoint : waypoints) {
    if (WriteSerialText(block, WaypointSentence(waypoint)) != 0) {
      ReportAccessError(block, "E401 COM port write error", "Write GPS waypoints");
      return -1;
    }
    ++sent;
    ShowAccessStatus(block, FormatPercent("Waypoint % sent", sent));
    block.context.Notify(FormatPercent("Sent wpt %/%", sent, waypoints.size()));
  }
  ShowAccessStatus(block, FormatPercent("% waypoints sent", sent));
  return sent;
}

}  // namespace

int MlrTransfer(GpsAccessBlock& block) {
  Waypoints upload;
  if (block.function == fn::kWriteWaypoints) {
    if (Waypoints* input = std::any_cast<Waypoints>(&block.data)) upload = std::move(*input);
    block.data.reset();
  }
  if (ConnectSerial(block) != 0) return -1;
  ProductAnswer product;
  if (RequestProduct(block, kProductCaption, product) != 0) return -1;
  ShowAccessProduct(block, ProductLine(product));
  switch (block.function) {
    case fn::kReadTrackLog:
      return ReadTrackLog(block, product);
    case fn::kReadWaypoints:
      return ReadWaypoints(block);
    case fn::kWriteWaypoints:
      return WriteWaypoints(block, upload);
    default:
      return -1;
  }
}

}  // namespace mlr
