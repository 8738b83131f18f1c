#include "tests/sim/MlrSim.h"

#include "devtool/core/Semicircles.h"
#include "devtool/protocols/SentenceText.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

void Put(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i)
    b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

constexpr std::uint32_t kFrameTimeOffset = 315100800;

}  // namespace

std::vector<std::uint8_t> MlrFrameBytes(std::uint8_t sequence, bool waypoints, char kind,
                                        const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> f = {0x8B, sequence, static_cast<std::uint8_t>(waypoints ? 'W' : 'T'),
                                 static_cast<std::uint8_t>(waypoints ? 2 : 1),
                                 static_cast<std::uint8_t>(kind)};
  f.insert(f.end(), body.begin(), body.end());
  unsigned sum = 0;
  for (std::uint8_t b : f)
    sum += b;
  Put(f, sum & 0xFFFF, 2);
  f.push_back('\r');
  f.push_back('\n');
  return f;
}

std::vector<std::uint8_t> MlrTrackRecord(int number, const TrackPointRecord& point,
                                         std::uint8_t flags) {
  std::vector<std::uint8_t> r;
  Put(r, static_cast<std::uint32_t>(number), 2);
  Put(r, point.time + kFrameTimeOffset, 4);
  Put(r, static_cast<std::uint32_t>(point.latitude), 4);
  Put(r, static_cast<std::uint32_t>(point.longitude), 4);
  Put(r, static_cast<std::uint32_t>(point.gpsAltitude) & 0xFFFFFF, 3);
  r.push_back(flags);
  return r;
}

std::vector<std::uint8_t> MlrWaypointRecord(const WaypointRecord& waypoint) {
  std::vector<std::uint8_t> r(waypoint.identifier.begin(), waypoint.identifier.end());
  r.resize(6, ' ');
  r.resize(10, 0);
  Put(r, static_cast<std::uint32_t>(waypoint.latitude), 4);
  Put(r, static_cast<std::uint32_t>(waypoint.longitude), 4);
  Put(r, static_cast<std::uint32_t>(waypoint.altitude * 10) & 0xFFFFFF, 3);
  r.push_back(0);
  return r;
}

void FillDemoMlrUnit(MlrUnitState& state, int points, int waypoints) {
  const GpsTime start = 1149235200;  // 2026-06-01 08:00:00 UTC
  state.points.clear();
  state.segmentFlags.clear();
  for (int i = 0; i < points; ++i) {
    TrackPointRecord p;
    p.time = start + static_cast<GpsTime>(i);
    p.latitude = DegreesToSemicircles(46.9 + i * 0.00005);
    p.longitude = DegreesToSemicircles(6.7 + i * 0.00008);
    p.gpsAltitude = 12000 + i * 3;  // [dm]
    state.points.push_back(p);
    state.segmentFlags.push_back(i == points / 2 && i > 0 ? 1 : 0);
  }
  state.waypoints.clear();
  for (int i = 0; i < waypoints; ++i) {
    WaypointRecord w;
    w.identifier = "WP" + std::to_string(100 + i);
    w.latitude = DegreesToSemicircles(46.5 + i * 0.01);
    w.longitude = DegreesToSemicircles(-0.5 + i * 0.01);
    w.altitude = 400 + i;
    state.waypoints.push_back(w);
  }
}

void MlrUnitDevice::Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) {
  for (std::uint8_t b : bytes) {
    if (b == '\r' || b == '\n') {
      if (!fLine.empty()) Command(fLine, out);
      fLine.clear();
    } else if (fLine.size() < 300) {
      fLine += static_cast<char>(b);
    }
  }
}

void MlrUnitDevice::Command(const std::string& line, DeviceOutput& out) {
  fState.commands.push_back(line);
  if (line == "$PMLR,26,01,01,0339") {
    out.Send(ChecksummedSentence("PMLR,IDGPS,01," + fState.product + "," + fState.user + "," +
                                 fState.name + "," + fState.version + "," + fState.model));
    fProductAsked = true;
  } else if (line == "$PMLR,06,00,02A9") {
    if (fProductAsked && fState.fastMode) SendWaypoints(out);
    fProductAsked = false;
  } else if (line == "$PMLR,58,00,02B0") {
    out.Send(ChecksummedSentence("PMLR,NUMTRACKPOINTS," + std::to_string(fState.points.size())));
  } else if (line.rfind("$PMLR,24,02,03", 0) == 0) {
    SendWaypoints(out);
  } else if (line.rfind("$PMLR,24,02,01", 0) == 0) {
    const int from = fRestartFrom;
    fRestartFrom = 0;
    SendTrack(from > 0 ? from : 1, from > 0, out);
  } else if (line.rfind("$PMLR,59,", 0) == 0) {
    fRestartFrom = std::atoi(line.c_str() + 9);
    fState.restartRequests.push_back(fRestartFrom);
  } else if (line == "$PMLR,99,00,02B5") {
    fState.erased = true;
    fState.points.clear();
  } else if (line.rfind("$PMLR,IDGPS,01,", 0) == 0) {
    const std::size_t end = line.find(',', 15);
    fState.user = line.substr(15, end == std::string::npos ? std::string::npos : end - 15);
  } else if (line.rfind("$GPWPL,", 0) == 0) {
    fState.uploaded.push_back(line);
  }
}

void MlrUnitDevice::SendTrack(int fromPoint, bool restart, DeviceOutput& out) {
  ++fState.downloads;
  if (fState.silentDownload) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(fState.startDelayMs));
  std::uint8_t sequence = fState.firstSequence;
  out.Send(MlrFrameBytes(sequence, false, restart ? 'R' : 'D',
                         restart ? std::vector<std::uint8_t>{'E', 'S', 'T', 'A', 'R', 'T'}
                                 : std::vector<std::uint8_t>{'E', 'B', 'U', 'T'}));
  const std::size_t perFrame = fState.logIt ? 16 : 27;
  int frameIndex = 0;
  for (std::size_t i = static_cast<std::size_t>(fromPoint - 1); i < fState.points.size();
       i += perFrame, ++frameIndex) {
    const std::size_t n = std::min(perFrame, fState.points.size() - i);
    std::vector<std::uint8_t> body = {static_cast<std::uint8_t>(n)};
    for (std::size_t k = i; k < i + n; ++k) {
      const std::uint8_t flags = k < fState.segmentFlags.size() ? fState.segmentFlags[k] : 0;
      const std::vector<std::uint8_t> r =
          MlrTrackRecord(static_cast<int>(k + 1), fState.points[k], flags);
      body.insert(body.end(), r.begin(), r.end());
    }
    sequence =
        static_cast<std::uint8_t>(sequence + (frameIndex == fState.skipSequenceAtFrame ? 2 : 1));
    std::vector<std::uint8_t> frame = MlrFrameBytes(sequence, false, 0, body);
    const int corruptAt = fState.corruptFrameAtPoint;
    if (!fCorrupted && corruptAt >= static_cast<int>(i) && corruptAt < static_cast<int>(i + n)) {
      fCorrupted = true;
      frame[frame.size() - 3] ^= 0x55;  // the checksum's low byte
      out.Send(frame);
      return;  // the unit waits for a restart request
    }
    out.Send(frame);
    if (frameIndex == 0 && fState.secondStart)
      out.Send(MlrFrameBytes(++sequence, false, 'D', {'E', 'B', 'U', 'T'}));
  }
  out.Send(MlrFrameBytes(static_cast<std::uint8_t>(sequence + 1), false, 'F', {'I', 'N'}));
}

void MlrUnitDevice::SendWaypoints(DeviceOutput& out) {
  if (fState.fastMode) {
    for (const WaypointRecord& w : fState.waypoints) {
      const double lat = SemicirclesToDegrees(w.latitude), lon = SemicirclesToDegrees(w.longitude);
      char text[80];
      const auto minutes = [](double deg) { return std::fmod(std::fabs(deg), 1.0) * 60; };
      std::snprintf(text, sizeof text, "GPWPL,%02d%06.3f,%c,%03d%06.3f,%c,",
                    static_cast<int>(std::fabs(lat)), minutes(lat), lat < 0 ? 'S' : 'N',
                    static_cast<int>(std::fabs(lon)), minutes(lon), lon < 0 ? 'W' : 'E');
      out.Send(ChecksummedSentence(text + w.identifier));
    }
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(fState.startDelayMs));
  std::uint8_t sequence = fState.firstSequence;
  out.Send(MlrFrameBytes(sequence, true, 'D', {'E', 'B', 'U', 'T'}));
  for (std::size_t i = 0; i < fState.waypoints.size(); i += 23) {
    const std::size_t n = std::min<std::size_t>(23, fState.waypoints.size() - i);
    std::vector<std::uint8_t> body = {static_cast<std::uint8_t>(n)};
    for (std::size_t k = i; k < i + n; ++k) {
      const std::vector<std::uint8_t> r = MlrWaypointRecord(fState.waypoints[k]);
      body.insert(body.end(), r.begin(), r.end());
    }
    out.Send(MlrFrameBytes(++sequence, true, 0, body));
  }
  out.Send(MlrFrameBytes(++sequence, true, 'F', {'I', 'N'}));
}
