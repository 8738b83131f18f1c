#pragma once
// An MLR unit and a LogIt/Tracklogger for the tests and navdrop-sim: they answer the $PMLR
// commands on their serial line, send their track log and waypoints as binary frames at the
// download speed, keep the $GPWPL waypoints they are sent, and can break their frames in the
// ways a real line does (a lost frame, a corrupted byte) so the program's checks and the
// Tracklogger's restart can be tried.

#include "devtool/core/TrackPoint.h"
#include "devtool/waypoints/WaypointRecord.h"
#include "tests/sim/Simulator.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct MlrUnitState {
  // The product answer's fields.
  std::string product = "SP24 XC", user = "JOHN DOE", name = "1234", version = "2.72",
              model = "SP24";
  bool logIt = false;     // LogIt/Tracklogger frames (16 points, restart); else MLR (27)
  bool fastMode = false;  // sends its waypoints as $GPWPL sentences after the product answer
  TrackPoints points;     // the track log (times, positions, GPS altitudes [dm], flags)
  std::vector<std::uint8_t> segmentFlags;  // per point, the flags byte sent (default 0)
  Waypoints waypoints;                     // identifiers, positions, altitudes [m]
  std::uint8_t firstSequence = 200;        // of the start frame (the numbers wrap past 255)
  int startDelayMs = 600;                  // [ms] between the speed command and the first frame

  // Faults.
  int skipSequenceAtFrame = -1;  // this data frame (from 0) carries the sequence + 2
  int corruptFrameAtPoint = -1;  // the frame holding this point (from 0) goes out with a wrong
                                 // checksum, once; the unit then waits for a restart request
  bool secondStart = false;      // sends a second start frame after the first data frame
  bool silentDownload = false;   // never sends frames

  // What the unit heard.
  std::vector<std::string> commands;  // every line received, without its line end
  std::vector<std::string> uploaded;  // the $GPWPL lines
  std::vector<int> restartRequests;   // the point numbers of "$PMLR,59,"
  bool erased = false;
  std::atomic<int> downloads{0};
};

// n points one second apart (a climb over the Jura), with a new segment at point n / 2.
void FillDemoMlrUnit(MlrUnitState& state, int points, int waypoints);

// One frame: sequence, the kind byte, its text or count and records, checksum, CR LF.
std::vector<std::uint8_t> MlrFrameBytes(std::uint8_t sequence, bool waypoints, char kind,
                                        const std::vector<std::uint8_t>& body);
// The record bytes of a track point (number from 1) and of a waypoint.
std::vector<std::uint8_t> MlrTrackRecord(int number, const TrackPointRecord& point,
                                         std::uint8_t flags);
std::vector<std::uint8_t> MlrWaypointRecord(const WaypointRecord& waypoint);

class MlrUnitDevice final : public Device {
 public:
  explicit MlrUnitDevice(MlrUnitState& state) : fState(state) {}
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override;

 private:
  void Command(const std::string& line, DeviceOutput& out);
  void SendTrack(int fromPoint, bool restart, DeviceOutput& out);
  void SendWaypoints(DeviceOutput& out);
  MlrUnitState& fState;
  std::string fLine;
  bool fProductAsked = false;
  int fRestartFrom = 0;  // the point a restart request asked for (from 1), 0: none
  bool fCorrupted = false;
};
