/*
 * Implements the simulated Garmin unit. GarminUnit::Handle turns each host packet into the packets
 * to send back and records commands, power-off and finished uploads under its mutex.
 * GarminSerialDevice decodes serial frames, puts an acknowledgement at the front of its queue and
 * the unit's answers behind it, and after each non-acknowledgement packet waits for the host's
 * acknowledgement before sending more. GarminUsbUnit answers the session start on the interrupt
 * pipe, drops acknowledgements, and after a command announces data and moves to the bulk pipe.
 * Both links count packets to inject the configured faults.
 */
#include "tests/sim/GarminSim.h"

#include "devtool/protocols/garmin/UsbLink.h"
#include "devtool/protocols/garmin/WaypointCodec.h"

#include <cmath>
#include <cstdio>

using namespace garmin;

namespace {

std::vector<std::uint8_t> U16(std::uint16_t v) {
  return U16Data(v);
}

Packet MakePacket(std::uint16_t id, std::span<const std::uint8_t> data) {
  Packet p;
  p.Assign(id, data);
  return p;
}

}  // namespace

std::vector<std::uint8_t> EncodeUnitTrackPoint(std::uint16_t type, const TrackPointRecord& point) {
  // Indexed by type - 300, so type must be 300 to 304; for example, 302 gives a 25-byte record.
  const std::size_t sizes[] = {13, 21, 25, 17, 23};
  std::vector<std::uint8_t> d(sizes[type - 300], 0);
  PutU32(d, 0, static_cast<std::uint32_t>(point.latitude));
  PutU32(d, 4, static_cast<std::uint32_t>(point.longitude));
  PutU32(d, 8, point.time);
  const bool newTrack = point.flags & kPointNewSegment;
  // gpsAltitude is in decimetres, so 10000 becomes 1000.0 m.
  const float metres = static_cast<float>(point.gpsAltitude / 10.0);
  switch (type) {
    case 300:
      d[12] = newTrack;
      break;
    case 301:
    case 302:
      PutFloat(d, 12, metres);
      PutFloat(d, 16, point.depth);
      if (type == 302) PutFloat(d, 20, 21.5f);  // temperature
      // The last byte is the new-track flag: byte 20 for 301, and byte 24 (after the temperature)
      // for 302.
      d.back() = newTrack;
      break;
    case 303:
      PutFloat(d, 12, metres);
      d[16] = 120;  // heart rate
      break;
    default:  // 304
      PutFloat(d, 12, metres);
      PutFloat(d, 16, 1234.5f);  // distance
      d[20] = 120;
      d[21] = 80;
      d[22] = 1;
      break;
  }
  return d;
}

GarminUnit::GarminUnit(GarminUnitSetup setup) : fSetup(std::move(setup)) {}

void GarminUnit::Add(std::vector<Out>& out, std::uint16_t id, std::vector<std::uint8_t> data,
                     bool isAck) {
  out.push_back({MakePacket(id, data), isAck});
}

std::vector<GarminUnit::Out> GarminUnit::Handle(const Packet& packet) {
  std::vector<Out> out;
  std::lock_guard<std::mutex> lock(fMutex);
  const std::span<const std::uint8_t> data = packet.Data();
  switch (packet.id) {
    case kPidProductRequest: {
      // Product id and software version come first, followed by the description with a terminating
      // zero.
      std::vector<std::uint8_t> product(4);
      PutU16(product, 0, fSetup.productId);
      PutU16(product, 2, static_cast<std::uint16_t>(fSetup.softwareVersion));
      product.insert(product.end(), fSetup.description.begin(), fSetup.description.end());
      product.push_back(0);
      Add(out, kPidProductData, product);
      for (int i = 0; i < fSetup.extProductData; ++i) {
        const std::string text = "EXT " + std::to_string(i);
        Add(out, kPidExtProductData, std::vector<std::uint8_t>(text.begin(), text.end() + 1));
      }
      if (!fSetup.protocols.empty()) {
        std::vector<std::uint8_t> array;
        // Each entry is three bytes: the tag, then the number low byte first, e.g. {'D', 310}
        // gives 'D', 0x36, 0x01.
        for (const auto& [tag, n] : fSetup.protocols) {
          array.push_back(static_cast<std::uint8_t>(tag));
          array.push_back(static_cast<std::uint8_t>(n));
          array.push_back(static_cast<std::uint8_t>(n >> 8));
        }
        Add(out, kPidProtocolArray, array);
      }
      break;
    }
    case kPidCommand: {
      // A packet too short to hold a command is logged as 0xFFFF and triggers no transfer.
      const std::uint16_t command = data.size() >= 2 ? GetU16(data, 0) : 0xFFFF;
      fCommands.push_back(command);
      if (command == kCmdTransferTrackLog) {
        // Every protocol except 300 sends a header, and the announced count includes it: three
        // points under 301 announce 4 records.
        const bool header = fSetup.trackProtocol != 300;
        Add(out, kPidRecords, U16(static_cast<std::uint16_t>(fSetup.track.size() + header)));
        if (header) {
          // Two bytes precede the zero-terminated name; the upload parser below skips the same two
          // bytes.
          std::vector<std::uint8_t> h = {1, 0xFF};
          h.insert(h.end(), fSetup.trackName.begin(), fSetup.trackName.end());
          h.push_back(0);
          Add(out, kPidTrackHeader, h);
        }
        for (const TrackPointRecord& p : fSetup.track)
          Add(out, kPidTrackPoint, EncodeUnitTrackPoint(fSetup.trackPointType, p));
        Add(out, kPidTransferComplete, U16(kCmdTransferTrackLog));
      } else if (command == kCmdTransferWaypoints) {
        Add(out, kPidRecords, U16(static_cast<std::uint16_t>(fSetup.waypoints.size())));
        for (const WaypointRecord& w : fSetup.waypoints)
          Add(out, kPidWaypoint, EncodeWaypoint(fSetup.waypointType, w));
        Add(out, kPidTransferComplete, U16(kCmdTransferWaypoints));
      } else if (command == kCmdTurnOffPower) {
        fPoweredOff = true;
      } else if (command == kCmdAbortTransfer) {
        // An abort drops the upload in progress without storing it.
        fUploading = false;
      }
      break;
    }
    case kPidRecords:
      // Each records packet starts a new upload and discards any unfinished one; a short packet
      // sets the count to -1.
      fUploading = true;
      fCurrent = GarminUpload{};
      fCurrent.records = data.size() >= 2 ? GetU16(data, 0) : -1;
      break;
    case kPidWaypoint: {
      WaypointRecord w;
      if (DecodeWaypoint(fSetup.waypointType, data, w) == WaypointDecode::Ok)
        fCurrent.waypoints.push_back(w);
      break;
    }
    case kPidTrackHeader:
      fCurrent.header = true;
      for (std::size_t i = 2; i < data.size() && data[i]; ++i)
        fCurrent.trackName.push_back(static_cast<char>(data[i]));
      break;
    case kPidTrackPoint:
      // The position is kept only when eight bytes are present, but the raw data is always kept,
      // so pointData can be longer than points.
      if (data.size() >= 8) fCurrent.points.emplace_back(GetI32(data, 0), GetI32(data, 4));
      fCurrent.pointData.emplace_back(data.begin(), data.end());
      break;
    case kPidTransferComplete:
      // A transfer complete is stored only if a records packet began an upload; otherwise it is
      // ignored.
      if (fUploading) {
        fCurrent.command = data.size() >= 2 ? GetU16(data, 0) : 0xFFFF;
        fUploads.push_back(fCurrent);
        fUploading = false;
      }
      break;
    default:
      break;
  }
  return out;
}

std::vector<GarminUpload> GarminUnit::Uploads() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fUploads;
}

std::vector<std::uint16_t> GarminUnit::Commands() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fCommands;
}

bool GarminUnit::PoweredOff() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fPoweredOff;
}

GarminSerialDevice::GarminSerialDevice(GarminUnit& unit, GarminUnitFaults faults)
    : fUnit(unit), fFaults(faults) {}

std::vector<Packet> GarminSerialDevice::HostPackets() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fHostLog;
}

void GarminSerialDevice::SendFrame(const Packet& packet, DeviceOutput& out) {
  std::vector<std::uint8_t> frame =
      EncodeSerialFrame(static_cast<std::uint8_t>(packet.id), packet.Data());
  out.Send(frame);
}

void GarminSerialDevice::SendNext(DeviceOutput& out) {
  // Acknowledgements go out back to back; after any other packet the loop stops until the host's
  // acknowledgement clears fWaitingForAck.
  while (!fWaitingForAck && !fQueue.empty()) {
    const GarminUnit::Out next = fQueue.front();
    if (fFaults.silentAfter >= 0 && fSent >= fFaults.silentAfter) {
      // Clearing the queue means nothing queued earlier is sent later either.
      fQueue.clear();
      return;
    }
    if (fSent == fFaults.badChecksumPacket) {
      std::vector<std::uint8_t> frame =
          EncodeSerialFrame(static_cast<std::uint8_t>(next.packet.id), next.packet.Data());
      frame[frame.size() - 3] ^= 0x01;  // the checksum (or the second DLE of a doubled one)
      out.Send(frame);
      // With resend, control falls through and sends the correct frame without counting the bad
      // one, so both count as one packet.
      if (!fFaults.resend) {
        ++fSent;
        fQueue.clear();
        return;
      }
    }
    ++fSent;
    SendFrame(next.packet, out);
    fQueue.pop_front();
    fWaitingForAck = !next.isAck;
  }
}

void GarminSerialDevice::Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) {
  for (std::uint8_t b : bytes) {
    Packet packet;
    // Bytes are fed one at a time; only a completed frame goes on.
    if (!fDecoder.Feed(b, packet)) continue;
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fHostLog.push_back(packet);
    }
    // Acknowledgements from the host are logged but neither counted nor acknowledged.
    if (packet.id == kPidAck) {
      fWaitingForAck = false;
      SendNext(out);
      continue;
    }
    // With the post-increment, missingAck 0 ignores the host's first non-acknowledgement packet
    // completely, and the unit never sees it.
    if (fHostPackets++ == fFaults.missingAck) continue;
    if (fFaults.silentAfter >= 0 && fSent >= fFaults.silentAfter) continue;
    // The acknowledgement goes before any answer (a unit may leave out that of the product
    // request).
    if (packet.id != kPidProductRequest || fUnit.Setup().ackProductRequest)
      fQueue.push_front(
          {MakePacket(kPidAck, std::vector<std::uint8_t>{static_cast<std::uint8_t>(packet.id), 0}),
           true});
    // The unit's answers queue behind the acknowledgement pushed to the front.
    for (const GarminUnit::Out& o : fUnit.Handle(packet))
      fQueue.push_back(o);
    // The host's abort ends whatever was under way: only the acknowledgement goes.
    if (packet.id == kPidCommand && packet.size >= 2 && GetU16(packet.Data(), 0) == 0) {
      // Only the front entry is kept, which is the acknowledgement just pushed for this command
      // packet; clearing the wait lets it go out at once.
      fQueue.resize(1);
      fWaitingForAck = false;
    }
    SendNext(out);
  }
}

GarminUsbUnit::GarminUsbUnit(GarminUnit& unit, std::shared_ptr<MemoryUsbUnit> usb,
                             std::uint32_t unitId, GarminUnitFaults faults)
    : fUnit(unit), fFaults(faults), fUnitId(unitId) {
  // The handler captures this, so this object must stay alive as long as the USB unit can call it.
  usb->SetWriteHandler(
      [this](std::span<const std::uint8_t> bytes, MemoryUsbUnit& u) { Write(bytes, u); });
}

void GarminUsbUnit::Write(std::span<const std::uint8_t> bytes, MemoryUsbUnit& usb) {
  // Writes shorter than the USB header are ignored.
  if (bytes.size() < kUsbHeaderSize) return;
  const std::uint8_t type = bytes[0];
  const std::uint16_t id = GetU16(bytes, 4);
  if (type == kUsbProtocolLayer && id == kUsbStartSession) {
    std::vector<std::uint8_t> started(4);
    PutU32(started, 0, fUnitId);
    // A new session starts on the interrupt pipe again.
    fBulk = false;
    usb.QueueInterrupt(EncodeUsbPacket(kUsbProtocolLayer, kUsbSessionStarted, started));
    return;
  }
  if (type != kUsbApplicationLayer) return;
  // The skipped packet is not passed to the unit, so it has no effect.
  if (fHostPackets++ == fFaults.missingAck) return;
  Packet packet;
  packet.Assign(id, bytes.subspan(kUsbHeaderSize));
  const bool command = id == kPidCommand;
  for (const GarminUnit::Out& o : fUnit.Handle(packet)) {
    if (o.isAck) continue;  // no acknowledgements over USB
    if (fFaults.silentAfter >= 0 && fSent >= fFaults.silentAfter) return;
    std::vector<std::uint8_t> out =
        EncodeUsbPacket(kUsbApplicationLayer, o.packet.id, o.packet.Data());
    // Packets are counted from 0, so badChecksumPacket 0 corrupts the first answer sent.
    if (fSent++ == fFaults.badChecksumPacket) out[0] = 99;  // not a packet type of the link
    // The first answer to a command is preceded by a data-available notice on the interrupt pipe.
    // Answers sent before it, such as those to the product request, go on the interrupt pipe.
    if (command && !fBulk) {
      usb.QueueInterrupt(EncodeUsbPacket(kUsbProtocolLayer, kUsbDataAvailable, {}));
      fBulk = true;
    }
    if (fBulk)
      usb.QueueBulk(std::move(out));
    else
      usb.QueueInterrupt(std::move(out));
  }
}

GarminUnitSetup DemoGarminSetup(int points, int waypoints) {
  GarminUnitSetup setup;
  const GpsTime start = 1054461600;  // 2023-05-31 10:00:00 UTC
  for (int i = 0; i < points; ++i) {
    TrackPointRecord p;
    // Segments start at points 0, 2500, 5000 and so on.
    p.flags = i % 2500 == 0 ? kPointNewSegment : 0;
    p.time = start + static_cast<GpsTime>(i);
    // About 47.2 N 11.3 E, drifting north-east in slow circles.
    const double t = i / 60.0;
    // The sine and cosine add at most 20000 units each way around a steady drift; at i = 0 the
    // point is 563200000, 134820000.
    p.latitude = static_cast<std::int32_t>(563200000 + i * 40 + 20000 * std::sin(t));
    p.longitude = static_cast<std::int32_t>(134800000 + i * 55 + 20000 * std::cos(t));
    // Altitude cycles from 10000 up to 18999 dm and then wraps.
    p.gpsAltitude = 10000 + (i * 7) % 9000;  // [dm]
    setup.track.push_back(p);
  }
  for (int i = 0; i < waypoints; ++i) {
    WaypointRecord w;
    char id[16];
    // The format gives "WP0001", but from 10000 on the six-character cut turns "WP10000" into
    // "WP1000".
    std::snprintf(id, sizeof id, "WP%04d", i + 1);
    w.identifier = std::string(id).substr(0, 6);
    w.comment = "TURNPOINT " + std::to_string(i + 1);
    w.latitude = 560000000 + i * 100000;
    w.longitude = 130000000 - i * 70000;
    w.altitude = 500 + i;
    // Waypoints 0, 10, 20 and so on are airports.
    w.airport = i % 10 == 0;
    setup.waypoints.push_back(w);
  }
  return setup;
}
