#include "tests/sim/DigiflySim.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::uint32_t kEpoch = 315100800;  // 1980-01-06 before 1989-12-31 [s]
constexpr int kPage = 4096;
constexpr int kRecord = 23;
constexpr int kPerPage = kPage / kRecord;

std::string Sentence(const std::string& body) {
  std::uint8_t sum = 0;
  for (char c : body)
    sum ^= static_cast<std::uint8_t>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

void PutLittle32(std::uint8_t* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void PutBig16(std::uint8_t* b, int v) {
  b[0] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  b[1] = static_cast<std::uint8_t>(v & 0xFF);
}

std::string Hex(const std::uint8_t* b, std::size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += digits[b[i] >> 4];
    text += digits[b[i] & 15];
  }
  return text;
}

constexpr int kWaypointPage = kDigiflyWaypointEntries * kDigiflyWaypointEntrySize;

std::uint8_t* EntryBytes(DigiflyUnitState& state, int page, int entry) {
  return state.waypointMemory.data() + page * kWaypointPage + entry * kDigiflyWaypointEntrySize;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void PutDigiflyWaypoint(DigiflyUnitState& state, int page, int entry, const DigiflyWaypoint& w) {
  std::uint8_t* e = EntryBytes(state, page, entry);
  std::fill(e, e + kDigiflyWaypointEntrySize, 0);
  for (std::size_t i = 0; i < 6 && i < w.identifier.size(); ++i)
    e[1 + i] = static_cast<std::uint8_t>(w.identifier[i]);
  for (std::size_t i = 0; i < 27 && i < w.comment.size(); ++i)
    e[7 + i] = static_cast<std::uint8_t>(w.comment[i]);
  PutLittle32(e + 34, std::bit_cast<std::uint32_t>(w.latitude));
  PutLittle32(e + 38, std::bit_cast<std::uint32_t>(w.longitude));
  PutBig16(e + 42, w.altitude);
}

bool GetDigiflyWaypoint(const DigiflyUnitState& state, int page, int entry, DigiflyWaypoint& w) {
  const std::uint8_t* e = state.waypointMemory.data() + page * kWaypointPage +
                          entry * kDigiflyWaypointEntrySize;
  if (e[0] == 0xFF) return false;
  const auto text = [&](int at, int size) {
    std::string t;
    for (int i = at; i < at + size && e[i] != 0; ++i)
      t += static_cast<char>(e[i]);
    return t;
  };
  const auto little = [&](int at) {
    return static_cast<std::uint32_t>(e[at] | (e[at + 1] << 8) | (e[at + 2] << 16)) |
           (static_cast<std::uint32_t>(e[at + 3]) << 24);
  };
  w.identifier = text(1, 6);
  w.comment = text(7, 27);
  w.latitude = std::bit_cast<float>(little(34));
  w.longitude = std::bit_cast<float>(little(38));
  w.altitude = static_cast<std::int16_t>((e[42] << 8) | e[43]);
  return true;
}

void FillDemoDigiflyWaypoints(DigiflyUnitState& state, int page, int count) {
  for (int i = 0; i < count; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "WP%02d", i);
    PutDigiflyWaypoint(state, page, i,
                       {id, "Peak " + std::to_string(i), static_cast<float>(0.80 + 0.001 * i),
                        static_cast<float>(-0.02 - 0.002 * i), 1000 + 25 * i});
  }
}

std::vector<DigiflyFix> DemoDigiflyFixes(int n, int seed) {
  std::vector<DigiflyFix> fixes;
  for (int i = 0; i < n; ++i) {
    DigiflyFix f;
    f.latitude = static_cast<float>(0.8115 + 1e-6 * ((i * 7 + seed * 3) % 5000));
    f.longitude = static_cast<float>(0.1396 + 1e-6 * ((i * 5 + seed * 11) % 7000));
    f.pressureAltitude = 1800 + i % 600;
    f.gpsAltitude = 1820 + i % 600;
    fixes.push_back(f);
  }
  return fixes;
}

void FillDemoDigiflyUnit(DigiflyUnitState& state, const std::vector<int>& lengths, int gap,
                         int firstPage) {
  state.flights.clear();
  GpsTime start = CalendarToGpsTime(MakeCalendarTime(2024, 7, 14, 11, 0, 0));
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    state.flights.push_back({start, DemoDigiflyFixes(lengths[i], static_cast<int>(i))});
    start += static_cast<GpsTime>(lengths[i] + gap);
  }
  state.firstPage = firstPage;
  FillDigiflyMemory(state);
}

void FillDigiflyMemory(DigiflyUnitState& state) {
  state.memory.assign(256 * kPage, 0xFF);
  std::string entries;
  int page = state.firstPage & 0xFF, slot = 0;
  for (const DigiflyFlight& f : state.flights) {
    std::uint8_t entry[14];
    PutLittle32(entry, f.start + kEpoch);
    entry[4] = static_cast<std::uint8_t>(page);
    PutBig16(entry + 5, slot * kRecord);
    int lastPage = page, lastSlot = slot;
    for (std::size_t i = 0; i < f.fixes.size(); ++i) {
      const DigiflyFix& x = f.fixes[i];
      std::uint8_t* r = state.memory.data() + page * kPage + slot * kRecord;
      r[0] = i == 0 ? 1 : 0;
      PutLittle32(r + 1, f.start + static_cast<std::uint32_t>(i) + kEpoch);
      PutLittle32(r + 5, std::bit_cast<std::uint32_t>(x.latitude));
      PutLittle32(r + 9, std::bit_cast<std::uint32_t>(x.longitude));
      PutBig16(r + 13, x.pressureAltitude);
      for (int k = 15; k < 21; ++k)
        r[k] = 0;
      PutBig16(r + 21, x.gpsAltitude);
      lastPage = page;
      lastSlot = slot;
      if (++slot == kPerPage) {
        slot = 0;
        page = (page + 1) & 0xFF;
      }
    }
    PutLittle32(entry + 7, f.start + static_cast<std::uint32_t>(f.fixes.size()) - 1 + kEpoch);
    entry[11] = static_cast<std::uint8_t>(lastPage);
    PutBig16(entry + 12, lastSlot * kRecord);
    entries += Hex(entry, 14);
  }
  state.list = Sentence("PDGFFLL," + std::to_string(state.flights.size()) + "," + entries);
}

void DigiflyDevice::Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) {
  for (std::uint8_t b : bytes) {
    if (b == '\n') {
      const std::size_t dollar = fLine.find('$');
      const std::size_t star = fLine.find('*');
      if (dollar != std::string::npos && star != std::string::npos && star > dollar)
        Sentence(fLine.substr(dollar + 1, star - dollar - 1), out);
      fLine.clear();
    } else if (fLine.size() < 200) {
      fLine += static_cast<char>(b);
    }
  }
}

void DigiflyDevice::Sentence(const std::string& body, DeviceOutput& out) {
  if (body == "PDGFVID") {
    out.Send(fState.productAnswer.empty() ? ::Sentence("PDGFVID," + fState.model + "," +
                                                       fState.serial + "," + fState.version)
                                          : fState.productAnswer);
  } else if (body == "PDGFFLL") {
    out.Send(fState.list);
  } else if (body.rfind("PDGFRMM,2,", 0) == 0) {
    ++fState.memoryRequests;
    int page = 0, offset = 0, count = 0;
    if (std::sscanf(body.c_str() + 10, "%d,%d,%d", &page, &offset, &count) != 3) return;
    if (page < 0 || page > 255 || offset < 0 || count < 0 || count > 100 || offset + count > kPage)
      return;
    out.Send(::Sentence("PDGFRMM," + Hex(fState.memory.data() + page * kPage + offset,
                                         static_cast<std::size_t>(count))));
  } else if (body.rfind("PDGFWMM,1,", 0) == 0) {
    int page = 0, offset = 0, length = 0, used = 0;
    if (std::sscanf(body.c_str() + 10, "%d,%d,%d,%n", &page, &offset, &length, &used) != 3 ||
        used == 0)
      return;
    if (page < 0 || page >= kDigiflyWaypointPages || offset < 0 || length <= 0 || length > 100 ||
        offset + length > kWaypointPage)
      return;
    const std::string data = body.substr(10 + static_cast<std::size_t>(used));
    if (data.empty()) {  // the address of a read
      fWaypointPage = page;
      fWaypointOffset = offset;
      fWaypointLength = length;
      return;
    }
    if (data.size() != static_cast<std::size_t>(length) * 2) return;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < data.size(); i += 2) {
      const int high = HexDigit(data[i]), low = HexDigit(data[i + 1]);
      if (high < 0 || low < 0) return;
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    ++fState.waypointWrites;
    std::uint8_t* at = fState.waypointMemory.data() + page * kWaypointPage + offset;
    const bool stuck = page == 0 && fState.stuckEntry >= 0 &&
                       offset == fState.stuckEntry * kDigiflyWaypointEntrySize;
    if (!stuck) std::copy(bytes.begin(), bytes.end(), at);
    out.Send(::Sentence("PDGFWMM," + Hex(at, static_cast<std::size_t>(length))));
  } else if (body == "PDGFWMM") {
    if (fWaypointPage < 0) return;
    out.Send(::Sentence("PDGFWMM," +
                        Hex(fState.waypointMemory.data() + fWaypointPage * kWaypointPage +
                                fWaypointOffset,
                            static_cast<std::size_t>(fWaypointLength))));
    fWaypointPage = -1;
  }
}
