#pragma once
// A simulated Garmin unit: answers the product request (with or without a protocol array),
// sends its track log and waypoints, takes waypoint and track uploads, and misbehaves on
// request. The unit's behaviour (GarminUnit) is the same for both links; GarminSerialDevice
// plays it on a serial line (framing, acknowledgements, one packet in flight), GarminUsbUnit on
// an in-memory USB unit (data on the interrupt pipe, or announced there and sent on the bulk
// pipe).

#include "devtool/access/MemoryUsbUnit.h"
#include "devtool/core/TrackPoint.h"
#include "devtool/protocols/garmin/GarminPacket.h"
#include "devtool/protocols/garmin/SerialFrame.h"
#include "devtool/waypoints/WaypointRecord.h"
#include "tests/sim/Simulator.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct GarminUnitSetup {
  std::uint16_t productId = 693;
  std::int16_t softwareVersion = 270;
  std::string description = "eTrex Legend HCx Software Version 2.70";
  // The protocol array (tag and number); empty: the unit sends none.
  std::vector<std::pair<char, std::uint16_t>> protocols = {
      {'P', 0},   {'L', 1},   {'A', 10},  {'A', 100}, {'D', 108},
      {'A', 301}, {'D', 310}, {'D', 301}, {'A', 500}, {'D', 501}};
  bool ackProductRequest = true;  // acknowledges the product request before answering it
  int extProductData = 0;         // extended product data packets after the product data

  // What the unit holds; sent in its types (from the protocol array or set here).
  std::uint16_t waypointType = 108;
  std::uint16_t trackProtocol = 301;
  std::uint16_t trackPointType = 301;
  TrackPoints track;
  std::string trackName = "ACTIVE LOG";
  Waypoints waypoints;
};

struct GarminUnitFaults {
  // The n-th packet the unit sends (from 0; on the serial link its acknowledgements count too)
  // goes out with a wrong checksum (USB: a wrong packet type); on the serial link the unit
  // resends it at once unless resend is false.
  int badChecksumPacket = -1;
  bool resend = true;
  // The host's n-th packet (from 0, acknowledgements not counted) is not acknowledged and not
  // acted on.
  int missingAck = -1;
  // After this many packets (counted as above) the unit sends nothing more.
  int silentAfter = -1;
};

// A finished upload: the records announced and what came.
struct GarminUpload {
  std::uint16_t command = 0;  // of the transfer complete: 7 waypoints, 6 track
  int records = 0;
  Waypoints waypoints;
  std::vector<std::pair<std::int32_t, std::int32_t>> points;  // latitude, longitude
  std::vector<std::vector<std::uint8_t>> pointData;
  std::string trackName;
  bool header = false;
};

// The unit's behaviour over packets; thread-safe for the test's reads.
class GarminUnit {
 public:
  explicit GarminUnit(GarminUnitSetup setup);

  struct Out {
    garmin::Packet packet;
    bool isAck = false;
  };
  // A packet from the host (not an acknowledgement): the packets the unit sends in return.
  std::vector<Out> Handle(const garmin::Packet& packet);

  std::vector<GarminUpload> Uploads() const;
  std::vector<std::uint16_t> Commands() const;  // every command received
  bool PoweredOff() const;

  const GarminUnitSetup& Setup() const { return fSetup; }

 private:
  void Add(std::vector<Out>& out, std::uint16_t id, std::vector<std::uint8_t> data,
           bool isAck = false);

  GarminUnitSetup fSetup;
  mutable std::mutex fMutex;
  std::vector<GarminUpload> fUploads;
  GarminUpload fCurrent;
  bool fUploading = false;
  std::vector<std::uint16_t> fCommands;
  bool fPoweredOff = false;
};

// A track point as the unit sends it in its type: the record's position, its time as the unit
// counts it, its altitude [dm] as metres, its depth, and bit 0 of its flags as the new-track
// byte.
std::vector<std::uint8_t> EncodeUnitTrackPoint(std::uint16_t type, const TrackPointRecord& point);

class GarminSerialDevice final : public Device {
 public:
  GarminSerialDevice(GarminUnit& unit, GarminUnitFaults faults = {});
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override;
  // Packets the host sent, acknowledgements included, in order.
  std::vector<garmin::Packet> HostPackets() const;

 private:
  void SendNext(DeviceOutput& out);
  void SendFrame(const garmin::Packet& packet, DeviceOutput& out);

  GarminUnit& fUnit;
  const GarminUnitFaults fFaults;
  garmin::SerialFrameDecoder fDecoder;
  std::deque<GarminUnit::Out> fQueue;
  bool fWaitingForAck = false;
  int fHostPackets = 0;  // not counting acknowledgements
  int fSent = 0;         // acknowledgements included
  mutable std::mutex fMutex;
  std::vector<garmin::Packet> fHostLog;
};

// Plays the unit behind an in-memory USB unit; the unit ID sent when a session starts.
class GarminUsbUnit {
 public:
  GarminUsbUnit(GarminUnit& unit, std::shared_ptr<MemoryUsbUnit> usb, std::uint32_t unitId,
                GarminUnitFaults faults = {});

 private:
  void Write(std::span<const std::uint8_t> bytes, MemoryUsbUnit& usb);

  GarminUnit& fUnit;
  const GarminUnitFaults fFaults;
  std::uint32_t fUnitId;
  bool fBulk = false;  // data announced: the rest of the session goes on the bulk pipe
  int fHostPackets = 0, fSent = 0;
};

// A unit holding a synthetic flight of points (one a second from 2023-05-31 10:00:00 UTC, a new
// track every 2500 points) and waypoints WP0001, WP0002, ... with comments and altitudes.
GarminUnitSetup DemoGarminSetup(int points, int waypoints);
