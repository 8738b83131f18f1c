/*
 * Receives the unit's waypoint list over the serial or USB link. The sequence is a transfer
 * request, a record-count packet, that many waypoint packets decoded with the unit's waypoint
 * type, then transfer complete. Each waypoint is stored in waypoints, or, when a check is given,
 * only handed to it, which leaves waypoints empty. Every failure shows an error box, clears
 * waypoints and gives -1, while a stop shows "Transfer aborted". The serial path acknowledges each
 * packet and reports progress; the USB path has no acknowledgements.
 */
#include "devtool/protocols/garmin/WaypointDownload.h"

#include "devtool/core/Clock.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/garmin/WaypointCodec.h"

#include <cstdio>
#include <new>

namespace garmin {

namespace {

constexpr int kPacketWaitMs = 5000;

// Reserving the whole count up front makes a failed allocation an E304/E314 error box instead of
// an exception during the transfer.
bool Reserve(Waypoints& waypoints, std::size_t count) {
  try {
    waypoints.clear();
    waypoints.reserve(count);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Stores a waypoint, or hands it to the check.
void Take(Waypoints& waypoints, const WaypointRecord& waypoint, const WaypointCheck& check) {
  // With a check the vector never grows, which is why the reservation is skipped then.
  if (check)
    check(waypoint);
  else
    waypoints.push_back(waypoint);
}

}  // namespace

int SerialWaypointDownload(SerialLink& link, const Unit& unit, Waypoints& waypoints,
                           const WaypointCheck& check) {
  GpsAccessBlock& block = link.Block();
  bool commandSent = false;
  const auto fail = [&](const char* text) {
    if (commandSent) link.SendCommand(kCmdAbortTransfer);
    ReportAccessError(block, text, "Read GPS waypoints");
    waypoints.clear();
    return -1;
  };
  waypoints.clear();
  if (!unit.caps.waypointProtocol) return fail("E310 No waypoint log protocol defined");
  ShowAccessStatus(block, "Requesting waypoint download");
  // The flag is set before the send, so even a failed request send ends with the abort command.
  commandSent = true;
  Packet packet;
  // A failed send is reported like a port error (E300).
  WaitResult r = link.SendCommand(kCmdTransferWaypoints) == 0 ? link.Wait(kPacketWaitMs, packet)
                                                              : WaitResult::PortError;
  if (r == WaitResult::Timeout) return fail("E300 Timeout while waiting for ack. packet");
  if (r == WaitResult::PortError) return fail("E300 COM port error while waiting for ack. packet");
  // The acknowledgement must name the command packet id in its first data byte.
  if (packet.id != kPidAck || packet.size < 1 || packet.data[0] != kPidCommand)
    return fail("E301 Bad acknowledge packet type or format");

  r = link.Wait(kPacketWaitMs, packet);
  if (r == WaitResult::Timeout) return fail("E302 Timeout while waiting for record count packet");
  if (r == WaitResult::PortError) return fail("E302 COM port error while waiting for count packet");
  if (packet.id != kPidRecords || packet.size < 2) return fail("E303 Bad record count packet");
  link.SendAck(static_cast<std::uint8_t>(kPidRecords));
  // With a count of 0 the loop is skipped and transfer complete is awaited at once.
  const int count = GetU16(packet.Data(), 0);
  if (!check && !Reserve(waypoints, static_cast<std::size_t>(count)))
    return fail("E304 Waypoint memory allocation");
  const std::uint64_t start = TickCount();
  block.context.StartWaypointCounts();

  for (int received = 0; received < count; ++received) {
    r = link.Wait(kPacketWaitMs, packet);
    if (r == WaitResult::Timeout) return fail("E305 Timeout while waiting for wpt. data packet");
    if (r == WaitResult::PortError)
      return fail("E305 COM port error while waiting for wpt. data packet");
    // The stop flag is read only once a packet has arrived.
    if (block.context.Aborted()) {
      link.SendCommand(kCmdAbortTransfer);
      ShowAccessStatus(block, "Transfer aborted");
      waypoints.clear();
      return -1;
    }
    WaypointRecord waypoint;
    const WaypointDecode decoded =
        packet.id == kPidWaypoint ? DecodeWaypoint(unit.caps.waypointType, packet.Data(), waypoint)
                                  : WaypointDecode::Bad;
    if (decoded == WaypointDecode::Bad) return fail("E306 Bad waypoint data packet");
    if (decoded == WaypointDecode::BadTypeBytes) return fail("E309 Bad waypoint data packet");
    // The acknowledgement follows a successful decode, so a bad packet is never acknowledged.
    link.SendAck(static_cast<std::uint8_t>(kPidWaypoint));
    block.context.NotifyWaypointCount(received + 1);
    Take(waypoints, waypoint, check);
    // With a count of 12, status shows at waypoints 5 and 10.
    if ((received + 1) % 5 == 0)
      ShowAccessStatus(block, FormatPercent("Waypoint % of % received", received + 1, count));
  }

  r = link.Wait(kPacketWaitMs, packet);
  if (r == WaitResult::Timeout)
    return fail("E308 Timeout while waiting for transfer complete packet");
  if (r == WaitResult::PortError)
    return fail("E308 COM port error while waiting for transfer complete packet");
  if (packet.id != kPidTransferComplete)
    return fail("E307 Bad transfer complete packet type or format");
  link.SendAck(static_cast<std::uint8_t>(kPidTransferComplete));
  // The milliseconds are split into seconds: 12345 ms gives " (12.345 secs)".
  const std::uint64_t elapsed = TickCount() - start;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, " (%llu.%03llu secs)",
                static_cast<unsigned long long>(elapsed / 1000),
                static_cast<unsigned long long>(elapsed % 1000));
  ShowAccessStatus(block, FormatPercent("% of % waypoints read", count, count) + seconds);
  return count;
}

int UsbWaypointDownload(UsbLink& link, const Unit& unit, Waypoints& waypoints,
                        const WaypointCheck& check) {
  GpsAccessBlock& block = link.Block();
  const auto fail = [&](const std::string& text) {
    ReportAccessError(block, text, "Read waypoints");
    waypoints.clear();
    return -1;
  };
  // The read error adds to the base. ReadPacket's 7 after the request gives E310, 1 inside the
  // loop gives E315, and 9 at the end gives E334.
  const auto readError = [&](int base, int n) {
    return fail("E" + std::to_string(base + n) + " Packet read error");
  };
  waypoints.clear();
  if (!unit.caps.waypointProtocol) return fail("E336 No waypoint protocol defined");
  ShowAccessStatus(block, "Requesting waypoint download");
  if (link.SendCommand(kCmdTransferWaypoints) != 0) return fail("E303 Bulk OUT error");
  Packet packet;
  if (const int n = link.ReadPacket(packet)) return readError(303, n);
  if (packet.id != kPidRecords || packet.size < 2) return fail("E313 Bad record count packet");
  const int count = GetU16(packet.Data(), 0);
  if (!check && !Reserve(waypoints, static_cast<std::size_t>(count)))
    return fail("E314 Track log memory allocation");

  for (int received = 0; received < count; ++received) {
    if (const int n = link.ReadPacket(packet)) return readError(314, n);
    if (block.context.Aborted()) {
      // On a stop over USB a start-session packet is sent, not the abort command.
      link.Send(kUsbProtocolLayer, kUsbStartSession, {});
      ShowAccessStatus(block, "Transfer aborted");
      waypoints.clear();
      return -1;
    }
    WaypointRecord waypoint;
    const WaypointDecode decoded =
        packet.id == kPidWaypoint ? DecodeWaypoint(unit.caps.waypointType, packet.Data(), waypoint)
                                  : WaypointDecode::Bad;
    if (decoded == WaypointDecode::Bad) return fail("E324 Bad waypoint data packet");
    if (decoded == WaypointDecode::BadTypeBytes) return fail("E325 Bad waypoint data packet");
    // The USB path shows one status message, at the first waypoint.
    if (received == 0) ShowAccessStatus(block, "Receiving waypoints");
    Take(waypoints, waypoint, check);
  }

  if (const int n = link.ReadPacket(packet)) return readError(325, n);
  if (packet.id != kPidTransferComplete)
    return fail("E335 Bad transfer complete packet type or format");
  ShowAccessStatus(block, FormatPercent("% waypoints read", count));
  return count;
}

}  // namespace garmin
