#include "devtool/protocols/garmin/TrackUpload.h"

#include "devtool/core/StatusText.h"
#include "devtool/protocols/garmin/TrackPointCodec.h"

namespace garmin {

namespace {

constexpr int kAckWaitMs = 5000;

const char* Caption(const TrackUploadInfo& info) {
  return info.airspace ? "Upload CTR" : "Upload track log";
}

// "Sending point % of %", or "CTR %: Sending point % of %" for an airspace.
std::string PointText(const TrackUploadInfo& info, const char* text, int n, int count) {
  if (!info.airspace) return FormatPercent(text, n, count);
  return FormatPercent("CTR %: ", info.airspace) + FormatPercent(text, n, count);
}

// A track header is sent under A301 and A302; A300 has none.
bool SendsHeader(std::uint16_t protocol) {
  return protocol == 301 || protocol == 302;
}

}  // namespace

void ReportSkippedAirspace(GpsAccessBlock& block, int number) {
  ReportAccessError(block, FormatPercent("No points for CTR % sent", number), "Upload CTR");
}

int SerialTrackUpload(SerialLink& link, const Unit& unit, const Waypoints& points,
                      const TrackUploadInfo& info) {
  GpsAccessBlock& block = link.Block();
  if (points.empty()) return 0;
  bool started = false;
  const auto fail = [&](const char* text) {
    if (started) link.SendCommand(kCmdAbortTransfer);
    ReportAccessError(block, text, Caption(info));
    return -1;
  };
  struct AckTexts {
    const char *timeout, *port, *bad;
  };
  const auto exchange = [&](std::uint8_t id, std::span<const std::uint8_t> data,
                            const AckTexts& texts) -> const char* {
    if (link.Send(id, data) != 0) return texts.port;
    Packet packet;
    const WaitResult r = link.Wait(kAckWaitMs, packet);
    if (r == WaitResult::Timeout) return texts.timeout;
    if (r == WaitResult::PortError) return texts.port;
    if (packet.id != kPidAck || packet.size < 1 || packet.data[0] != id) return texts.bad;
    return nullptr;
  };
  const std::uint16_t protocol = unit.caps.trackProtocol;
  if (!protocol) return fail("E508 No track log protocol defined");
  const int count = static_cast<int>(points.size());
  const int records = count + (SendsHeader(protocol) ? 1 : 0);
  started = true;
  if (const char* e = exchange(kPidRecords, U16Data(static_cast<std::uint16_t>(records)),
                               {"E500 Timeout while waiting for ack. packet",
                                "E500 COM port error while waiting for ack. packet",
                                "E501 Bad acknowledge packet type or format"}))
    return fail(e);
  if (SendsHeader(protocol)) {
    if (const char* e = exchange(kPidTrackHeader, EncodeTrackHeader(info.name),
                                 {"E502 Timeout while waiting for ack. packet",
                                  "E502 COM port error while waiting for ack. packet",
                                  "E503 Bad acknowledge packet type or format"}))
      return fail(e);
  }
  for (int i = 0; i < count; ++i) {
    if (block.context.Aborted()) {
      link.SendCommand(kCmdAbortTransfer);
      ShowAccessStatus(block, "Transfer aborted");
      return -1;
    }
    if ((i + 1) % 5 == 0)
      ShowAccessStatus(block, PointText(info, "Sending point % of %", i + 1, count));
    const WaypointRecord& p = points[static_cast<std::size_t>(i)];
    if (const char* e =
            exchange(kPidTrackPoint, EncodeUploadPoint(protocol, p.latitude, p.longitude),
                     {"E504 Timeout while waiting for ack. packet",
                      "E504 COM port error while waiting for ack. packet",
                      "E505 Bad acknowledge packet type or format"}))
      return fail(e);
  }
  ShowAccessStatus(block, PointText(info, "Point % of % sent", count, count));
  if (const char* e = exchange(kPidTransferComplete, U16Data(kCmdTransferTrackLog),
                               {"E506 Timeout while waiting for ack. packet",
                                "E506 COM port error while waiting for ack. packet",
                                "E507 Bad acknowledge packet type or format"}))
    return fail(e);
  return count;
}

int UsbTrackUpload(UsbLink& link, const Unit& unit, const Waypoints& points,
                   const TrackUploadInfo& info) {
  GpsAccessBlock& block = link.Block();
  if (points.empty()) return 0;
  const auto fail = [&](const char* text) {
    ReportAccessError(block, text, Caption(info));
    return -1;
  };
  const std::uint16_t protocol = unit.caps.trackProtocol;
  if (!protocol) return fail("E509 No track log protocol defined");
  const int count = static_cast<int>(points.size());
  const int records = count + (SendsHeader(protocol) ? 1 : 0);
  if (link.Send(kPidRecords, U16Data(static_cast<std::uint16_t>(records))) != 0)
    return fail("E503 Bulk OUT error");
  if (SendsHeader(protocol) && link.Send(kPidTrackHeader, EncodeTrackHeader(info.name)) != 0)
    return fail("E504 Bulk OUT error");
  const char* pointError = protocol == 300   ? "E505 Bulk OUT error"
                           : protocol == 301 ? "E506 Bulk OUT error"
                                             : "E507 Bulk OUT error";
  for (int i = 0; i < count; ++i) {
    if (block.context.Aborted()) {
      link.Send(kUsbProtocolLayer, kUsbStartSession, {});
      ShowAccessStatus(block, "Transfer aborted");
      return -1;
    }
    if ((i + 1) % 5 == 0)
      ShowAccessStatus(block, PointText(info, "Sending point % of %", i + 1, count));
    const WaypointRecord& p = points[static_cast<std::size_t>(i)];
    if (link.Send(kPidTrackPoint, EncodeUploadPoint(protocol, p.latitude, p.longitude)) != 0)
      return fail(pointError);
  }
  if (link.Send(kPidTransferComplete, U16Data(kCmdTransferTrackLog)) != 0)
    return fail("E510 Bulk OUT error");
  ShowAccessStatus(block, "Transfer completed");
  return count;
}

}  // namespace garmin
