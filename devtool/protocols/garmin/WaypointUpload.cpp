#include "devtool/protocols/garmin/WaypointUpload.h"

#include "devtool/core/StatusText.h"
#include "devtool/protocols/garmin/WaypointCodec.h"

namespace garmin {

namespace {

constexpr int kAckWaitMs = 5000;
constexpr const char* kCaption = "Upload waypoints";

// The acknowledgement of the packet id; the texts of a time-out, a port failure (also of the
// send before it) and a wrong packet.
struct AckTexts {
  const char* timeout;
  const char* port;
  const char* bad;
};

}  // namespace

int SerialWaypointUpload(SerialLink& link, const Unit& unit, const Waypoints& waypoints) {
  GpsAccessBlock& block = link.Block();
  if (waypoints.empty()) return 0;
  bool started = false;
  const auto fail = [&](const char* text) {
    if (started) link.SendCommand(kCmdAbortTransfer);
    ReportAccessError(block, text, kCaption);
    return -1;
  };
  // Sends a packet and waits for its acknowledgement; null or the error text.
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
  if (!unit.caps.waypointProtocol) return fail("E406 No waypoint log protocol defined");
  const int count = static_cast<int>(waypoints.size());
  started = true;
  const std::vector<std::uint8_t> records = U16Data(static_cast<std::uint16_t>(count));
  if (const char* e = exchange(kPidRecords, records,
                               {"E400 Timeout while waiting for ack. packet",
                                "E400 COM port error while waiting for ack. packet",
                                "E401 Bad acknowledge packet type or format"}))
    return fail(e);
  for (int i = 0; i < count; ++i) {
    if (block.context.Aborted()) {
      link.SendCommand(kCmdAbortTransfer);
      ShowAccessStatus(block, "Transfer aborted");
      return -1;
    }
    if ((i + 1) % 5 == 0)
      ShowAccessStatus(block, FormatPercent("Sending waypoint % of %", i + 1, count));
    const std::vector<std::uint8_t> data =
        EncodeWaypoint(unit.caps.waypointType, waypoints[static_cast<std::size_t>(i)]);
    const bool sent = link.Send(static_cast<std::uint8_t>(kPidWaypoint), data) == 0;
    block.context.Notify(FormatPercent("Sent wpt %/%", i + 1, count));
    Packet packet;
    const WaitResult r = sent ? link.Wait(kAckWaitMs, packet) : WaitResult::PortError;
    if (r == WaitResult::Timeout) return fail("E402 Timeout while waiting for ack. packet");
    if (r == WaitResult::PortError)
      return fail("E402 COM port error while waiting for ack. packet");
    if (packet.id != kPidAck || packet.size < 1 || packet.data[0] != kPidWaypoint)
      return fail("E403 Bad acknowledge packet type or format");
  }
  ShowAccessStatus(block, FormatPercent("Waypoint % of % sent", count, count));
  const std::vector<std::uint8_t> complete = U16Data(kCmdTransferWaypoints);
  if (const char* e = exchange(kPidTransferComplete, complete,
                               {"E404 Timeout while waiting for ack. packet",
                                "E404 COM port error while waiting for ack. packet",
                                "E405 Bad acknowledge packet type or format"}))
    return fail(e);
  return count;
}

int UsbWaypointUpload(UsbLink& link, const Unit& unit, const Waypoints& waypoints) {
  GpsAccessBlock& block = link.Block();
  if (waypoints.empty()) return 0;
  const auto fail = [&](const char* text) {
    ReportAccessError(block, text, kCaption);
    return -1;
  };
  if (!unit.caps.waypointProtocol) return fail("E406 No waypoint log protocol defined");
  const int count = static_cast<int>(waypoints.size());
  if (link.Send(kPidRecords, U16Data(static_cast<std::uint16_t>(count))) != 0)
    return fail("E403 Bulk OUT error");
  for (int i = 0; i < count; ++i) {
    if (block.context.Aborted()) {
      link.Send(kUsbProtocolLayer, kUsbStartSession, {});
      ShowAccessStatus(block, "Transfer aborted");
      return -1;
    }
    if ((i + 1) % 5 == 0)
      ShowAccessStatus(block, FormatPercent("Sending waypoint % of %", i + 1, count));
    const std::vector<std::uint8_t> data =
        EncodeWaypoint(unit.caps.waypointType, waypoints[static_cast<std::size_t>(i)]);
    if (link.Send(kPidWaypoint, data) != 0) return fail("E404 Bulk OUT error");
    block.context.Notify(FormatPercent("Sent wpt %/%", i + 1, count));
  }
  if (link.Send(kPidTransferComplete, U16Data(kCmdTransferWaypoints)) != 0)
    return fail("E405 Bulk OUT error");
  ShowAccessStatus(block, "Transfer completed");
  return count;
}

}  // namespace garmin
