// LogIt and Tracklogger (protocol type 3).
//
// - Read track log (caption "Read LogIt track log"): the product request; on a Tracklogger the
//   point count (kPointCountRequest, answer within 10 s: "E501 Track point count request
//   timeout", "E503 Format error 1", "E502 COM port write error"/"E502 COM port read error");
//   the speed command of the sub-parameter's speed (57600 for a speed without one), 300 ms, the
//   port at that speed; then frames: start, data (sequence + 1, records numbered 1, 2, ...),
//   end. Errors: "E204 Format error %" (2 to 10 a broken frame, 50 first frame not a start
//   frame, 51 no restart frame after a restart request, 52 record number, 53 data frame
//   sequence, 54 end frame sequence, 55 another kind of frame), "E203 Track log memory
//   allocation", "E202 COM port read error", "E201 COM port write error", "E205 Track log data
//   timeout" (10 s without a byte). A Tracklogger that has sent its start frame is restarted
//   instead of failing (at most kMaxRestarts times in a row without a new point): the port at
//   4800, "RESTART at point <n>", RestartCommand(n), 200 ms, the speed command, 300 ms, the
//   port at the speed, then the restart frame and the rest. At the end, and after a failure,
//   the port goes back to 4800 and after 300 ms the stop command is sent.
// - Product and user data: the product request (caption "Reading product data"); the product
//   line shows "<product> [<user>]".
// - Erase (at 4800, no answer): kStopCommand, 500 ms, kEraseCommand; "Command sent (no
//   verification)"; "E300"/"E301 COM port write error" (caption "Sending erase command").
// - Owner name: kStopCommand, 500 ms, OwnerNameCommand; "Name sent (no verification)";
//   "E400"/"E401 COM port write error" (caption "Sending name").
// Erase and owner name open the port once; when it does not open the status is "No serial port".

#include "devtool/access/AccessTypes.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccessBlock.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/Clock.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/mlr/MlrFrame.h"
#include "devtool/protocols/mlr/MlrLink.h"
#include "devtool/protocols/mlr/MlrRoutines.h"

#include <any>
#include <string>

namespace mlr {

namespace {

namespace fn = access_function;

constexpr const char kLogCaption[] = "Read LogIt track log";
constexpr std::uint64_t kFrameSilenceMs = 10000;
constexpr std::uint32_t kPointCountWaitMs = 10000;
constexpr std::uint32_t kDefaultSpeed = 57600;
// Restarts in a row without a new point before the download fails after all.
constexpr int kMaxRestarts = 5;

bool IsTracklogger(const ProductAnswer& product) {
  return product.product.rfind("TRACKLOGGER", 0) == 0;
}

std::string ProductWithUser(const ProductAnswer& product) {
  return product.product + " [" + product.user + "]";
}

// -1 when not asked for, else the count the unit announced; -2 after an error box.
long PointCount(GpsAccessBlock& block) {
  if (WriteSerialText(block, kPointCountRequest) != 0) {
    ReportAccessError(block, "E502 COM port write error", kLogCaption);
    return -2;
  }
  long count = -1;
  const int end = AwaitLine(block, kPointCountWaitMs, [&](std::string_view line) {
    count = ParsePointCount(line);
    return count != -1;
  });
  if (end < 0) {
    ReportAccessError(block, "E502 COM port read error", kLogCaption);
    return -2;
  }
  if (end == 0) {
    ReportAccessError(block, "E501 Track point count request timeout", kLogCaption);
    return -2;
  }
  if (count < 0) {
    ReportAccessError(block, "E503 Format error 1", kLogCaption);
    return -2;
  }
  return count;
}

class Download {
 public:
  Download(GpsAccessBlock& block, bool tracklogger, long announced, std::uint32_t speed,
           std::string_view speedCommand)
      : fBlock(block),
        fTracklogger(tracklogger),
        fAnnounced(announced),
        fSpeed(speed),
        fSpeedCommand(speedCommand) {}

  // 0 with the points, or -1 after the error box.
  int Run(TrackPoints& points) {
    if (SwitchToDownloadSpeed(fBlock, fSpeedCommand, fSpeed, "E201 COM port write error",
                              kLogCaption) != 0)
      return -1;
    fBlock.context.StartPositions();
    for (;;) {
      Frame frame;
      int next = fReader.Next(frame, false);
      if (next == 11) next = 10;  // one code for the line end
      int failure = 0;            // a format code, or -1 for the time-out
      if (next > 1) {
        failure = next;
      } else if (next == 0) {
        const int count = ReadInto(fBlock, fReader);
        if (count < 0) {
          ReportAccessError(fBlock, "E202 COM port read error", kLogCaption);
          return -1;
        }
        if (count > 0)
          fLast = TickCount();
        else if (TickCount() - fLast >= kFrameSilenceMs)
          failure = -1;
        if (failure == 0) continue;
      } else {
        const int code = Take(frame, points);
        if (code == 1) return 0;  // the end frame
        if (code < 0) return -1;  // reported
        failure = code;           // 0: go on
        if (failure == 0) continue;
      }
      if (fStarted && fTracklogger && fRestarts < kMaxRestarts) {
        if (Restart(points) != 0) return -1;
        continue;
      }
      ReportAccessError(fBlock,
                        failure < 0 ? std::string("E205 Track log data timeout")
                                    : FormatPercent("E204 Format error %", failure),
                        kLogCaption);
      return -1;
    }
  }

 private:
  // 1 after the end frame, 0 to go on, a format code, or -1 after an error box.
  int Take(const Frame& frame, TrackPoints& points) {
    if (!fStarted) {
      if (frame.kind != FrameKind::Start) return 50;
      fStarted = true;
      fSequence = frame.sequence;
      return 0;
    }
    if (fAwaitingRestart) {
      if (frame.kind != FrameKind::Restart) return 51;
      fAwaitingRestart = false;
      fSequence = frame.sequence;
      return 0;
    }
    const bool inSequence = frame.sequence == static_cast<std::uint8_t>(fSequence + 1);
    switch (frame.kind) {
      case FrameKind::End:
        return inSequence ? 1 : 54;
      case FrameKind::Data:
        if (!inSequence) return 53;
        break;
      default:
        return 55;
    }
    fSequence = frame.sequence;
    for (int i = 0; i < frame.count; ++i) {
      TrackRecord record = DecodeTrackRecord(std::span<const std::uint8_t, kTrackRecordSize>(
          frame.records.data() + static_cast<std::size_t>(i) * kTrackRecordSize, kTrackRecordSize));
      if (record.number != static_cast<std::uint16_t>(points.size() + 1)) return 52;
      TrackPointRecord& point = record.point;
      point.flags = points.empty() || (record.flags & 0x0F) == 1 ? kPointNewSegment : 0;
      if (AppendTrackPoint(points, point) != 0) {
        ReportAccessError(fBlock, "E203 Track log memory allocation", kLogCaption);
        return -1;
      }
      fRestarts = 0;
      fBlock.context.NotifyPosition(point);
      const std::size_t n = points.size();
      if (n == 1 || n % 250 == 0) {
        if (fAnnounced >= 0) {
          ShowAccessStatus(fBlock, FormatPercent("% points of % received", n, fAnnounced));
          fBlock.context.Notify(FormatPercent("Progress %/%", n, fAnnounced));
        } else {
          ShowAccessStatus(fBlock, FormatPercent("% points received", n));
          fBlock.context.Notify(FormatPercent("Progress %/?", n));
        }
      }
    }
    return 0;
  }

  // Asks the Tracklogger to send again from the first point not received. 0, or -1 after the
  // error box.
  int Restart(const TrackPoints& points) {
    ++fRestarts;
    if (fBlock.port->Configure({kBaseSpeed, false}) == 0) fBlock.portSpeed = kBaseSpeed;
    const int from = static_cast<int>(points.size()) + 1;
    ShowAccessStatus(fBlock, "RESTART at point " + std::to_string(from));
    if (WriteSerialText(fBlock, RestartCommand(from)) != 0) {
      ReportAccessError(fBlock, "E201 COM port write error", kLogCaption);
      return -1;
    }
    PauseWorker(fBlock, 200);
    fReader.Clear();
    if (SwitchToDownloadSpeed(fBlock, fSpeedCommand, fSpeed, "E201 COM port write error",
                              kLogCaption) != 0)
      return -1;
    fAwaitingRestart = true;
    fLast = TickCount();
    return 0;
  }

  GpsAccessBlock& fBlock;
  const bool fTracklogger;
  const long fAnnounced;
  const std::uint32_t fSpeed;
  const std::string_view fSpeedCommand;
  FrameReader fReader{kLogItFrames};
  bool fStarted = false, fAwaitingRestart = false;
  std::uint8_t fSequence = 0;
  int fRestarts = 0;
  std::uint64_t fLast = TickCount();
};

int ReadTrackLog(GpsAccessBlock& block) {
  if (ConnectSerial(block) != 0) return -1;
  ProductAnswer product;
  if (RequestProduct(block, "Requesting GPS product data", product) != 0) return -1;
  ShowAccessProduct(block, ProductWithUser(product));
  const bool tracklogger = IsTracklogger(product);
  const long announced = tracklogger ? PointCount(block) : -1;
  if (announced == -2) return -1;
  const std::uint32_t speed = SpeedCommand(static_cast<std::uint32_t>(block.subParameter))
                                  ? block.subParameter
                                  : kDefaultSpeed;
  TrackPoints points;
  Download download(block, tracklogger, announced, speed, *SpeedCommand(speed));
  const int result = download.Run(points);
  ReturnToBaseSpeed(block, 300);
  if (result != 0) return -1;
  const int count = static_cast<int>(points.size());
  ShowAccessStatus(block, FormatPercent("% points received", count));
  TrackLogDescription& d = block.description;
  d.utc = true;
  d.pressureAltitude = false;
  d.origin = kOriginDownload;
  d.familyCode = family_code::kLogIt;
  d.productDescription = product.product;
  d.displayName = product.product.substr(0, kDisplayNameMax);
  block.data = std::move(points);
  return count;
}

int ReadProductData(GpsAccessBlock& block) {
  if (ConnectSerial(block) != 0) return -1;
  ProductAnswer product;
  if (RequestProduct(block, "Reading product data", product) != 0) return -1;
  ShowAccessProduct(block, ProductWithUser(product));
  return 0;
}

// The stop command, 500 ms, then command; no answer is awaited.
int SendUnverified(GpsAccessBlock& block, const std::string& command, const char* firstError,
                   const char* secondError, const char* caption, const char* done) {
  if (OpenSerialPortOnce(block, kBaseSpeed, false) != 0) {
    ShowAccessStatus(block, "No serial port");
    return -1;
  }
  if (WriteSerialText(block, kStopCommand) != 0) {
    ReportAccessError(block, firstError, caption);
    ShowAccessStatus(block, "Write error");
    return -1;
  }
  PauseWorker(block, 500);
  if (WriteSerialText(block, command) != 0) {
    ReportAccessError(block, secondError, caption);
    ShowAccessStatus(block, "Write error");
    return -1;
  }
  ShowAccessStatus(block, done);
  return 0;
}

}  // namespace

int LogItTransfer(GpsAccessBlock& block) {
  std::string name;
  if (block.function == fn::kWritePilotData) {
    if (const std::string* input = std::any_cast<std::string>(&block.data)) name = *input;
    block.data.reset();
  }
  switch (block.function) {
    case fn::kReadTrackLog:
      return ReadTrackLog(block);
    case fn::kReadProductData:
      return ReadProductData(block);
    case fn::kEraseTrackLog:
      return SendUnverified(block, std::string(kEraseCommand), "E300 COM port write error",
                            "E301 COM port write error", "Sending erase command",
                            "Command sent (no verification)");
    case fn::kWritePilotData:
      return SendUnverified(block, OwnerNameCommand(name), "E400 COM port write error",
                            "E401 COM port write error", "Sending name",
                            "Name sent (no verification)");
    default:
      return -1;
  }
}

}  // namespace mlr
