#include "devtool/protocols/graviter/GraviterRoutines.h"

#include "devtool/access/AccessTypes.h"
#include "devtool/access/DebugTrace.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccessBlock.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/core/Clock.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/graviter/GraviterMemory.h"

#include <any>
#include <cstdio>
#include <string>
#include <vector>

namespace graviter {

namespace {

namespace fn = access_function;

constexpr std::uint32_t kBusyWaitMs = 300;
constexpr std::uint32_t kSilenceMs = 2000;  // the image has ended
constexpr std::uint32_t kAckWaitMs = 2000;
constexpr std::size_t kShowEvery = 2000;  // bytes between two status lines
constexpr std::size_t kNameLength = 20;
constexpr int kNameAddress = 208;

int TrackLog(GpsAccessBlock& block) {
  const char* caption = "Read GPS track log";
  PauseWorker(block, kBusyWaitMs);
  if (WriteSerialText(block, "y") != 0) {
    ReportAccessError(block, "E201 COM port write error", caption);
    return -1;
  }
  block.context.StartPositions();
  std::vector<std::uint8_t> image(kImageStart);
  std::uint8_t buffer[1024];
  std::size_t shown = 0;
  std::uint64_t last = TickCount();
  while (TickCount() - last < kSilenceMs) {
    const int count = ReadSerial(block, buffer);
    if (count < 0) {
      ReportAccessError(block, "E203 COM port read error", caption);
      return -1;
    }
    if (count == 0) continue;
    TraceBytes({buffer, static_cast<std::size_t>(count)});
    last = TickCount();
    if (image.size() + static_cast<std::size_t>(count) > kImageLimit) {
      ReportAccessError(block, "E206 Serial data buffer overflow", caption);
      return -1;
    }
    image.insert(image.end(), buffer, buffer + count);
    const std::size_t received = image.size() - kImageStart;
    if (received / kShowEvery > shown) {
      shown = received / kShowEvery;
      ShowAccessStatus(block, FormatPercent("% bytes received", received));
      block.context.Notify(FormatPercent("Byte count %", received));
    }
  }
  if (const int error = CheckImage(image); error != 0) {
    ReportAccessError(block, FormatPercent("E205 Format error %", error), caption);
    return -1;
  }
  bool skip = false;
  const auto emptyTrack = [&skip](const TrackHeader& h) {
    if (MessageBoxesSuppressed()) return true;
    char text[160];
    std::snprintf(text, sizeof text,
                  "The track log starting at %d-%02d-%02d  %02d:%02d does not contain any valid "
                  "GPS positions.\nSkip further notifications?",
                  2000 + h.year, h.month, h.day, h.startHour, h.startMinute);
    skip = ShowYesNoBox("Read GPS track log", text) == platform::mbYes;
    return skip;
  };
  TrackPoints points;
  const int error = DecodeTracks(image, points, emptyTrack);
  if (error < 0) {
    ReportAccessError(block, "E204 Track log memory allocation", caption);
    return -1;
  }
  if (error > 0) {
    ReportAccessError(block, FormatPercent("E205 Format error %", error), caption);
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
  block.description.familyCode = family_code::kGraviter;
  block.description.makerName = "Graviter";
  block.description.displayName = "Graviter";
  block.data = std::move(points);
  return count;
}

// Waits for the unit's one-byte answer to "T": 1 for "!", 0 for another byte, -1 for none, -2
// when the port failed.
int Acknowledge(GpsAccessBlock& block) {
  std::uint8_t byte[1];
  const std::uint64_t start = TickCount();
  while (TickCount() - start < kAckWaitMs) {
    const int count = ReadSerial(block, byte);
    if (count < 0) return -2;
    if (count == 0) continue;
    TraceBytes({byte, 1});
    return byte[0] == '!' ? 1 : 0;
  }
  return -1;
}

int UserName(GpsAccessBlock& block) {
  const char* caption = "Upload user name";
  const std::string* given = std::any_cast<std::string>(&block.data);
  std::string name = given ? *given : std::string();
  block.data.reset();
  name.resize(kNameLength, ' ');
  PauseWorker(block, kBusyWaitMs);
  if (WriteSerialText(block, "T") != 0) {
    ReportAccessError(block, "E300 COM port write error", caption);
    return -1;
  }
  switch (Acknowledge(block)) {
    case -2:
      ReportAccessError(block, "E301 COM port read error", caption);
      return -1;
    case -1:
      ReportAccessError(block, "E302 Missing command acknowledge", caption);
      return -1;
    case 0:
      ReportAccessError(block, "E303 Bad command acknowledge", caption);
      return -1;
    default:
      break;
  }
  for (std::size_t i = 0; i < kNameLength; ++i) {
    char command[16];
    std::snprintf(command, sizeof command, "W%06d%03d", kNameAddress + static_cast<int>(i),
                  static_cast<unsigned char>(name[i]));
    if (WriteSerialText(block, command) != 0) {
      ReportAccessError(block, "E304 COM port write error", caption);
      return -1;
    }
  }
  ShowAccessStatus(block, "Data sent");
  return 0;
}

}  // namespace

int GraviterTransfer(GpsAccessBlock& block) {
  if (ConnectSerial(block) != 0) return -1;
  switch (block.function) {
    case fn::kReadTrackLog:
      return TrackLog(block);
    case fn::kWritePilotData:
      return UserName(block);
    default:
      return -1;
  }
}

}  // namespace graviter
