#include "devtool/protocols/garmin/TrackLogDownload.h"

#include "devtool/access/RemainingTime.h"
#include "devtool/core/Clock.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/garmin/TrackPointCodec.h"

#include <cstdio>
#include <new>

namespace garmin {

namespace {

constexpr int kPacketWaitMs = 5000;

// Room for the announced points; false when memory ran out.
bool Reserve(TrackPoints& points, std::size_t count) {
  try {
    points.clear();
    points.reserve(count);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// "%.%": seconds and milliseconds as three digits.
std::string SecondsText(std::uint64_t milliseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%03llu",
                static_cast<unsigned long long>(milliseconds / 1000),
                static_cast<unsigned long long>(milliseconds % 1000));
  return text;
}

void StartDownload(GpsAccessBlock& block, int count) {
  block.progress = TransferProgress{};
  block.progress.expectedCount = count;
  block.progress.startTick = TickCount();
  block.context.StartPositions();
}

// Stores a decoded point: the first of the download starts a segment.
void Store(GpsAccessBlock& block, TrackPoints& points, TrackPointRecord point) {
  if (points.empty()) point.flags |= kPointNewSegment;
  points.push_back(point);
  block.context.NotifyPosition(point);
}

}  // namespace

int SerialTrackLogDownload(SerialLink& link, const Unit& unit, TrackPoints& points) {
  GpsAccessBlock& block = link.Block();
  bool commandSent = false;
  const auto fail = [&](const char* text) {
    if (commandSent) link.SendCommand(kCmdAbortTransfer);
    ReportAccessError(block, text, "Read GPS track log");
    points.clear();
    return -1;
  };
  if (!unit.caps.trackProtocol) return fail("E212 No track log protocol defined");
  ShowAccessStatus(block, "Requesting track log download");
  commandSent = true;
  Packet packet;
  WaitResult r = link.SendCommand(kCmdTransferTrackLog) == 0 ? link.Wait(kPacketWaitMs, packet)
                                                             : WaitResult::PortError;
  if (r == WaitResult::Timeout) return fail("E200 Timeout while waiting for data packet");
  if (r == WaitResult::PortError) return fail("E200 COM port error while waiting for data packet");
  if (packet.id != kPidAck || packet.size < 1 || packet.data[0] != kPidCommand)
    return fail("E201 Bad acknowledge packet type or format");

  r = link.Wait(kPacketWaitMs, packet);
  if (r == WaitResult::Timeout) return fail("E202 Timeout while waiting for record count packet");
  if (r == WaitResult::PortError) return fail("E202 COM port error while waiting for count packet");
  if (packet.id != kPidRecords || packet.size < 2) return fail("E203 Bad record count packet");
  link.SendAck(static_cast<std::uint8_t>(kPidRecords));
  const int count = GetU16(packet.Data(), 0);
  if (!Reserve(points, static_cast<std::size_t>(count)))
    return fail("E204 Track log memory allocation");
  StartDownload(block, count);

  for (int received = 0; received < count; ++received) {
    r = link.Wait(kPacketWaitMs, packet);
    if (r == WaitResult::Timeout) return fail("E205 Timeout while waiting for log data packet");
    if (r == WaitResult::PortError)
      return fail("E205 COM port error while waiting for log data packet");
    if (block.context.Aborted()) {
      link.SendCommand(kCmdAbortTransfer);
      ShowAccessStatus(block, "Transfer aborted");
      points.clear();
      return -1;
    }
    if (packet.id == kPidTrackPoint) {
      TrackPointRecord point;
      if (!DecodeTrackPoint(unit.caps.trackPointType, packet.Data(), point))
        return fail("E206 Packet type/length mismatch");
      Store(block, points, point);
    } else if (packet.id == kPidTrackHeader) {
      if (unit.caps.trackProtocol == 300) return fail("E208 Packet type/protocol mismatch");
    } else {
      return fail("E209 Bad data packet");
    }
    link.SendAck(static_cast<std::uint8_t>(packet.id));
    if ((received + 1) % 5 == 0) {
      const GpsTime last = points.empty() ? 0 : points.back().time;
      const int left = EstimateRemainingSeconds(block, received + 1, last);
      ShowAccessStatus(block, FormatPercent("Track position % of % (%m %s)", received + 1, count,
                                            left / 60, left % 60));
      block.context.Notify(FormatPercent("Progress %/%", received + 1, count));
    }
  }

  r = link.Wait(kPacketWaitMs, packet);
  if (r == WaitResult::Timeout)
    return fail("E211 Timeout while waiting for transfer complete packet");
  if (r == WaitResult::PortError)
    return fail("E211 COM port error while waiting for transfer complete packet");
  if (packet.id != kPidTransferComplete)
    return fail("E210 Bad transfer complete packet type or format");
  link.SendAck(static_cast<std::uint8_t>(kPidTransferComplete));
  const std::uint64_t elapsed = TickCount() - block.progress.startTick;
  ShowAccessStatus(block, FormatPercent("% track positions read (", points.size()) +
                              SecondsText(elapsed) + " secs)");
  return static_cast<int>(points.size());
}

int UsbTrackLogDownload(UsbLink& link, const Unit& unit, TrackPoints& points) {
  GpsAccessBlock& block = link.Block();
  const auto fail = [&](const std::string& text) {
    ReportAccessError(block, text, "Read track log");
    points.clear();
    return -1;
  };
  const auto readError = [&](int base, int n) {
    return fail("E" + std::to_string(base + n) + " Packet read error");
  };
  if (!unit.caps.trackProtocol) return fail("E237 No track log protocol defined");
  ShowAccessStatus(block, "Requesting track log download");
  if (link.SendCommand(kCmdTransferTrackLog) != 0) return fail("E203 Bulk OUT error");
  Packet packet;
  if (const int n = link.ReadPacket(packet)) return readError(203, n);
  if (packet.id != kPidRecords || packet.size < 2) return fail("E213 Bad record count packet");
  const int count = GetU16(packet.Data(), 0);
  if (!Reserve(points, static_cast<std::size_t>(count)))
    return fail("E214 Track log memory allocation");
  StartDownload(block, count);

  const auto stop = [&] {
    link.Send(kUsbProtocolLayer, kUsbStartSession, {});
    ShowAccessStatus(block, "Transfer aborted");
    points.clear();
    return -1;
  };
  for (int received = 0; received < count; ++received) {
    const int n = link.ReadPacket(packet);
    if (block.context.Aborted()) return stop();  // also when the stop cut the read short
    if (n) return readError(214, n);
    if (packet.id == kPidTrackPoint) {
      TrackPointRecord point;
      if (!DecodeTrackPoint(unit.caps.trackPointType, packet.Data(), point))
        return fail("E224 Packet type/length mismatch");
      Store(block, points, point);
      if (points.size() == 2) ShowAccessStatus(block, "Receiving track positions");
      if (points.size() % 100 == 0)
        block.context.Notify(FormatPercent("Progress %/%", received + 1, count));
    } else if (packet.id == kPidTrackHeader) {
      if (unit.caps.trackProtocol == 300) return fail("E225 Packet type/protocol mismatch");
    } else {
      return fail("E226 Bad data packet");
    }
  }

  if (const int n = link.ReadPacket(packet)) return readError(226, n);
  if (packet.id != kPidTransferComplete)
    return fail("E236 Bad transfer complete packet type or format");
  ShowAccessStatus(block, FormatPercent("% track positions read", points.size()));
  return static_cast<int>(points.size());
}

}  // namespace garmin
