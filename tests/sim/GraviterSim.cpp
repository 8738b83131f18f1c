#include "tests/sim/GraviterSim.h"

#include "devtool/core/GpsTime.h"
#include "devtool/core/Semicircles.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr std::uint32_t kRingStart = 1700, kRingEnd = 131071;

std::uint32_t Wrap(std::uint32_t address) {
  return address > kRingEnd ? address - (kRingEnd + 1 - kRingStart) : address;
}

// Bits least significant first; every record starts on a new byte.
class BitWriter {
 public:
  void Put(std::uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      if (fCount == 0) fBytes.push_back(0);
      if ((value >> i) & 1u) fBytes.back() |= static_cast<std::uint8_t>(1u << fCount);
      fCount = (fCount + 1) % 8;
    }
  }
  void EndRecord() { fCount = 0; }
  std::vector<std::uint8_t>& Bytes() { return fBytes; }

 private:
  std::vector<std::uint8_t> fBytes;
  int fCount = 0;
};

struct Running {
  int altitude = 0;
  std::uint32_t second = 0;
  double latitude = 0, longitude = 0;
  bool started = false;
};

std::vector<std::uint8_t> EncodeRecords(const GraviterTrack& track, TrackPoints& expected,
                                        int& records) {
  BitWriter w;
  Running r;
  bool first = true;
  records = 0;
  for (const GraviterTrack::Fix& f : track.fixes) {
    std::uint32_t flags = 0;
    const int dAlt = f.altitude - r.altitude;
    const bool altAbs = !r.started || std::abs(dAlt) > 7;
    const std::uint32_t dTime = f.second - r.second;
    const bool timeAbs = !r.started || f.second < r.second || dTime > 7;
    const long dLat = std::lround((f.latitude - r.latitude) / 1e-7);
    const long dLon = std::lround((f.longitude - r.longitude) / 1e-7);
    const bool latAbs = !r.started || std::labs(dLat) > 127;
    const bool lonAbs = !r.started || std::labs(dLon) > 127;
    // The second to fifth values stay absolute zeros: the program does not use them.
    flags |= 0x2 | 0x4 | 0x8;
    if (altAbs) flags |= 0x1;
    if (altAbs ? f.altitude < 0 : dAlt < 0) flags |= 1u << 4;
    if (timeAbs) flags |= 1u << 8;
    if (f.position) {
      flags |= 1u << 9 | 1u << 11;
      if (latAbs) flags |= 1u << 12;
      if (lonAbs) flags |= 1u << 13;
      if (!latAbs && dLat < 0) flags |= 1u << 15;
      if (!lonAbs && dLon < 0) flags |= 1u << 16;
    }
    w.Put(flags & 0x3FF, 10);
    if (f.position) w.Put(flags >> 10 & 0xFF, 8);
    if (altAbs) {
      w.Put(static_cast<std::uint32_t>(std::abs(f.altitude)), 16);
      r.altitude = f.altitude;
    } else {
      w.Put(static_cast<std::uint32_t>(std::abs(dAlt)), 3);
      r.altitude += dAlt;
    }
    w.Put(0, 8);
    w.Put(0, 8);
    w.Put(0, 6);
    if (timeAbs) {
      w.Put(f.second, 17);
      r.second = f.second;
    } else {
      w.Put(dTime, 3);
      r.second += dTime;
    }
    if (f.position) {
      w.Put(0, 8);
      if (latAbs) {
        const float value = static_cast<float>(f.latitude);
        w.Put(std::bit_cast<std::uint32_t>(value), 32);
        r.latitude = value;
      } else {
        w.Put(static_cast<std::uint32_t>(std::labs(dLat)), 7);
        r.latitude += (dLat < 0 ? -1.0 : 1.0) * static_cast<double>(std::labs(dLat)) * 1e-7;
      }
      if (lonAbs) {
        const float value = static_cast<float>(f.longitude);
        w.Put(std::bit_cast<std::uint32_t>(value), 32);
        r.longitude = value;
      } else {
        w.Put(static_cast<std::uint32_t>(std::labs(dLon)), 7);
        r.longitude += (dLon < 0 ? -1.0 : 1.0) * static_cast<double>(std::labs(dLon)) * 1e-7;
      }
    }
    w.EndRecord();
    r.started = true;
    ++records;
    if (!f.position) continue;
    TrackPointRecord p;
    p.time =
        CalendarToGpsTime(MakeCalendarTime(2000 + track.year, track.month, track.day)) + r.second;
    p.latitude = RadiansToSemicircles(r.latitude);
    p.longitude = RadiansToSemicircles(r.longitude);
    p.gpsAltitude = r.altitude * 10;
    p.flags = first ? kPointNewSegment : 0;
    if (!first) {
      const TrackPointRecord& last = expected.back();
      if (last.time == p.time && last.latitude == p.latitude && last.longitude == p.longitude &&
          last.flags == p.flags)
        continue;
    }
    expected.push_back(p);
    first = false;
  }
  return std::move(w.Bytes());
}

void PutPointer(std::vector<std::uint8_t>& memory, std::uint32_t at, std::uint32_t value) {
  for (int i = 0; i < 3; ++i) {
    memory[at] = static_cast<std::uint8_t>(value >> (16 - 8 * i));
    at = Wrap(at + 1);
  }
}

}  // namespace

void BuildGraviterMemory(GraviterUnitState& state, const std::vector<GraviterTrack>& tracks,
                         std::uint32_t start) {
  state.memory.assign(kRingEnd + 1, 0xFF);
  state.expected.clear();
  PutPointer(state.memory, 1697, start);
  std::uint32_t at = start;
  std::size_t used = 3;  // the end-of-list pointer
  for (const GraviterTrack& track : tracks) {
    int records = 0;
    const std::vector<std::uint8_t> data = EncodeRecords(track, state.expected, records);
    std::vector<std::uint8_t> body = {static_cast<std::uint8_t>(track.day),
                                      static_cast<std::uint8_t>(track.month),
                                      static_cast<std::uint8_t>(track.year),
                                      10,
                                      0,
                                      12,
                                      0,
                                      static_cast<std::uint8_t>(track.type),
                                      static_cast<std::uint8_t>(records >> 8),
                                      static_cast<std::uint8_t>(records & 0xFF)};
    if (!track.fixes.empty()) {
      const std::uint32_t first = track.fixes.front().second, last = track.fixes.back().second;
      body[3] = static_cast<std::uint8_t>(first / 3600);
      body[4] = static_cast<std::uint8_t>(first / 60 % 60);
      body[5] = static_cast<std::uint8_t>(last / 3600 % 24);
      body[6] = static_cast<std::uint8_t>(last / 60 % 60);
    }
    body.insert(body.end(), data.begin(), data.end());
    used += 3 + body.size();
    if (used > kRingEnd + 1 - kRingStart) throw std::length_error("the tracks overrun the ring");
    const std::uint32_t next = Wrap(at + 3 + static_cast<std::uint32_t>(body.size()));
    PutPointer(state.memory, at, next);
    std::uint32_t p = Wrap(at + 3);
    for (std::uint8_t b : body) {
      state.memory[p] = b;
      p = Wrap(p + 1);
    }
    at = next;
  }
  PutPointer(state.memory, at, 0xFFFFFF);
  state.usedEnd = Wrap(at + 3);
}

GraviterTrack DemoGraviterTrack(int points, int day, std::uint32_t startSecond) {
  GraviterTrack track;
  track.day = day;
  std::uint32_t second = startSecond;
  double latitude = 45.9 * M_PI / 180, longitude = 6.15 * M_PI / 180;
  int altitude = 1800;
  for (int i = 0; i < points; ++i) {
    if (i > 0 && i % 50 == 0) track.fixes.push_back({second, 0, 0, altitude, false});
    track.fixes.push_back({second, latitude, longitude, altitude});
    second += 1 + static_cast<std::uint32_t>(i % 7);
    latitude += ((i / 40) % 2 ? -1 : 1) * (30 + i % 60) * 1e-7;
    longitude += (50 + i % 90) * 1e-7 * (i % 300 < 150 ? 1 : -1);
    altitude += (i % 23) - 11 + ((i % 97) == 0 ? 40 : 0);
  }
  return track;
}

std::vector<std::uint8_t> GraviterImage(const GraviterUnitState& state) {
  std::vector<std::uint8_t> image = {'y'};
  std::uint8_t check = 0;
  const std::size_t end =
      state.sendUsedOnly && state.usedEnd > 1697 ? state.usedEnd : state.memory.size();
  for (std::size_t i = 1697; i < end; ++i) {
    image.push_back(state.memory[i]);
    check ^= state.memory[i];
  }
  image.push_back('*');
  image.push_back(check);
  image.push_back('\r');
  image.push_back('\n');
  return image;
}

void GraviterDevice::Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) {
  for (std::uint8_t b : bytes) {
    if (!fWriting) {
      if (b == 'y') {
        out.Send(GraviterImage(fState));
      } else if (b == 'T') {
        out.Send(std::string_view(fState.acknowledge ? "!" : "?"));
        fWriting = fState.acknowledge;
      }
      continue;
    }
    fCommand += static_cast<char>(b);
    if (fCommand.size() < 10) continue;
    // "W", address in 6 decimal digits, the character code in 3.
    if (fCommand[0] == 'W') {
      const int address = std::atoi(fCommand.substr(1, 6).c_str());
      const int code = std::atoi(fCommand.substr(7, 3).c_str());
      if (address >= 208 && address < 228)
        fState.name[static_cast<std::size_t>(address - 208)] = static_cast<char>(code);
    }
    fCommand.clear();
    if (++fWrites == 20) {
      fWrites = 0;
      fWriting = false;
    }
  }
}
