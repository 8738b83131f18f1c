#include "tests/sim/AscentSim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

void Put16(std::vector<std::uint8_t>& b, int v) {
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// D (degrees x 100 + minutes) and F (ten-thousandths of a minute) of a coordinate.
void PutCoordinate(std::vector<std::uint8_t>& b, std::int32_t tenThousandths) {
  const std::int32_t v = std::abs(tenThousandths);
  const int degrees = v / 600000, minutes = v / 10000 % 60, fraction = v % 10000;
  Put16(b, degrees * 100 + minutes);
  Put16(b, fraction);
}

std::vector<std::uint8_t> Filled(std::vector<std::uint8_t> head, std::size_t size) {
  head.resize(size, 0);
  return head;
}

}  // namespace

std::vector<AscentFix> DemoAscentFixes(int n, int seed) {
  std::vector<AscentFix> fixes;
  for (int i = 0; i < n; ++i) {
    AscentFix f;
    // 46 deg 30' N 8 deg E, drifting north-east by whole thousandths of a minute.
    f.latitude = 46 * 600000 + 300000 + (i * 7 + seed * 13) % 200000 * 10;
    f.longitude = 8 * 600000 + (i * 11 + seed * 5) % 300000 * 10;
    if (seed % 2) f.longitude = -f.longitude;  // west
    f.gpsAltitude = 1500 + (i % 900);
    f.pressureAltitude = 1480 + (i % 900);
    fixes.push_back(f);
  }
  return fixes;
}

void FillDemoAscentUnit(AscentUnitState& state, const std::vector<int>& lengths, int gap) {
  state.flights.clear();
  GpsTime start = CalendarToGpsTime(MakeCalendarTime(2024, 7, 14, 10, 0, 0));
  int number = 17;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    AscentFlight f;
    f.number = number++;
    f.start = start;
    f.fixes = DemoAscentFixes(lengths[i], static_cast<int>(i));
    start += static_cast<GpsTime>(lengths[i] + gap);
    state.flights.push_back(std::move(f));
  }
}

std::vector<std::uint8_t> AscentFlashMemory(const AscentFlight& flight, int firmware) {
  const bool offsets = firmware >= 1300;
  std::vector<std::uint8_t> m = {0xFE};
  Put16(m, flight.number);
  m.resize(9, 0);
  const std::vector<std::uint8_t> ah = Filled({0xF5, 'A', 'A', 'S', 'C'}, 166);
  m.insert(m.end(), ah.begin(), ah.end());
  const CalendarTime t = GpsTimeToCalendar(flight.start);
  m.insert(m.end(), {0xFE, static_cast<std::uint8_t>(t.hour), static_cast<std::uint8_t>(t.minute),
                     static_cast<std::uint8_t>(t.second), static_cast<std::uint8_t>(t.day),
                     static_cast<std::uint8_t>(t.month), static_cast<std::uint8_t>(t.year - 2000)});
  for (std::size_t i = 0; i < flight.fixes.size(); ++i) {
    const AscentFix& f = flight.fixes[i];
    m.push_back(
        static_cast<std::uint8_t>(0xF8 | (f.latitude < 0 ? 1 : 0) | (f.longitude >= 0 ? 2 : 0)));
    if (offsets) Put16(m, static_cast<int>(i));
    PutCoordinate(m, f.latitude);
    PutCoordinate(m, f.longitude);
    if (offsets) {
      Put16(m, f.pressureAltitude);
      Put16(m, f.gpsAltitude);
    } else {
      Put16(m, f.gpsAltitude);
      Put16(m, 0);
    }
    // A later time record (every ten minutes) is skipped by the reader.
    if (i % 600 == 599)
      m.insert(m.end(), {0xFE, static_cast<std::uint8_t>(t.hour), 0, 0, 1, 1, 24});
  }
  const std::vector<std::uint8_t> g = Filled({0xF6, 'G'}, 35);
  m.insert(m.end(), g.begin(), g.end());
  return m;
}

std::vector<std::vector<std::uint8_t>> AscentFlashBlocks(const std::vector<std::uint8_t>& memory,
                                                         bool skippedBlock) {
  std::vector<std::vector<std::uint8_t>> chunks;
  for (std::size_t at = 0; at < memory.size(); at += 255)
    chunks.emplace_back(memory.begin() + static_cast<long>(at),
                        memory.begin() + static_cast<long>(std::min(memory.size(), at + 255)));
  if (chunks.size() < 2) chunks.emplace_back();  // block 1, then an empty block 0
  std::vector<std::vector<std::uint8_t>> blocks;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const int number = i + 1 == chunks.size() ? 0 : static_cast<int>(i + 1);
    std::vector<std::uint8_t> b = {4};
    Put16(b, number);
    b.push_back(static_cast<std::uint8_t>(chunks[i].size()));
    b.insert(b.end(), chunks[i].begin(), chunks[i].end());
    b.resize(259, 0xFF);
    blocks.push_back(std::move(b));
    if (skippedBlock && i == 1) {  // a block outside the count, with no data
      std::vector<std::uint8_t> s = {4, 0xFF, 0xFE, 0};
      s.resize(259, 0xFF);
      blocks.push_back(std::move(s));
    }
  }
  return blocks;
}

std::string AscentIgcText(const AscentFlight& flight, const std::uint8_t serial[4]) {
  std::vector<std::uint8_t> none;
  std::string text;
  for (const auto& block : AscentIgcBlocks(flight, serial)) {
    if (block[1] < 2 || block[1] > 4) continue;
    const std::string part(block.begin() + 3, block.begin() + 3 + block[2]);
    for (char c : part) {
      if (c == '\n')
        text += "\r\n";
      else
        text += c;
    }
    if (!part.empty() && part.back() != '\n') text += "\r\n";
  }
  return text;
}

std::vector<std::vector<std::uint8_t>> AscentIgcBlocks(const AscentFlight& flight,
                                                       const std::uint8_t serial[4]) {
  const CalendarTime d = GpsTimeToCalendar(flight.start);
  char line[96];
  std::vector<std::pair<int, std::string>> lines;  // block type, line without its LF
  lines.emplace_back(1, "Ascent flight download");
  std::snprintf(line, sizeof line, "AXAS%02X%02X%02X%02X", serial[0], serial[1], serial[2],
                serial[3]);
  lines.emplace_back(2, line);
  std::snprintf(line, sizeof line, "HFDTE%02u%02u%02u", d.day, d.month, d.year % 100);
  lines.emplace_back(2, line);
  lines.emplace_back(2, "HFPLTPILOTINCHARGE:Jane Doe");
  for (std::size_t i = 0; i < flight.fixes.size(); ++i) {
    const AscentFix& f = flight.fixes[i];
    const CalendarTime t = GpsTimeToCalendar(flight.start + static_cast<GpsTime>(i));
    const int lat = std::abs(f.latitude) / 10, lon = std::abs(f.longitude) / 10;
    std::snprintf(line, sizeof line, "B%02u%02u%02u%02d%05d%c%03d%05d%cA%05d%05d", t.hour, t.minute,
                  t.second, lat / 60000, lat % 60000, f.latitude < 0 ? 'S' : 'N', lon / 60000,
                  lon % 60000, f.longitude < 0 ? 'W' : 'E', f.pressureAltitude, f.gpsAltitude);
    lines.emplace_back(3, line);
  }
  lines.emplace_back(4, "G0123456789ABCDEF0123456789ABCDEF");
  std::vector<std::vector<std::uint8_t>> blocks;
  std::string text;
  int type = 1;
  const auto flush = [&](bool lastOfType) {
    if (text.empty()) return;
    // The last block of a type leaves out its final line feed: its last byte ends the line.
    if (lastOfType && type == 3) text.pop_back();
    std::vector<std::uint8_t> b = {3, static_cast<std::uint8_t>(type),
                                   static_cast<std::uint8_t>(text.size())};
    b.insert(b.end(), text.begin(), text.end());
    b.resize(300, ' ');
    blocks.push_back(std::move(b));
    text.clear();
  };
  for (const auto& [lineType, content] : lines) {
    if (lineType != type) {
      flush(true);
      type = lineType;
    }
    if (text.size() + content.size() + 1 > 255) flush(false);
    text += content + "\n";
  }
  flush(true);
  std::vector<std::uint8_t> end = {3, 5, 0};
  end.resize(300, ' ');
  blocks.push_back(std::move(end));
  return blocks;
}

void AscentDevice::Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) {
  fRequest.insert(fRequest.end(), bytes.begin(), bytes.end());
  while (!fRequest.empty()) {
    const std::vector<std::uint8_t>& r = fRequest;
    std::size_t used = 1;
    if (r[0] == 0x01) {
      Product(out);
    } else if (r[0] == 0x03) {
      if (r.size() < 2) return;
      if (r[1] == 0x05) {
        used = 2;
        ListMessage(out);
      } else if (r[1] == 0x02) {
        used = 2;
        ++fState.eraseRequests;
        fState.sectors = std::max(0, fState.sectors - 3);
        if (fState.sectors == 0) fState.flights.clear();
        Product(out);
      } else if (r[1] == 0x03) {
        if (r.size() < 4) return;
        used = 4;
        Flash((r[2] << 8) | r[3], out);
      } else if (r[1] == 0x08) {
        if (r.size() < 5) return;
        used = 5;
        Igc((r[2] << 8) | r[3], r[4], out);
      }
    }
    fRequest.erase(fRequest.begin(), fRequest.begin() + static_cast<long>(used));
  }
}

void AscentDevice::Product(DeviceOutput& out) {
  std::vector<std::uint8_t> p = {2, fState.serial[0], fState.serial[1], fState.serial[2],
                                 fState.serial[3]};
  Put16(p, 0x0101);
  Put16(p, fState.firmware);
  p.push_back(0);
  Put16(p, fState.sectors);
  p.resize(18, 0);
  out.Send(p);
}

void AscentDevice::ListMessage(DeviceOutput& out) {
  ++fState.listRequests;
  const auto message = [&](int block, const AscentFlight* f) {
    std::vector<std::uint8_t> m = {5};
    Put16(m, block);
    m.push_back(0);
    Put16(m, f ? static_cast<int>(fState.flights.size()) : 0);
    if (f) {
      const CalendarTime t = GpsTimeToCalendar(f->start);
      Put16(m, f->number);
      m.insert(m.end(), {static_cast<std::uint8_t>(t.hour), static_cast<std::uint8_t>(t.minute),
                         static_cast<std::uint8_t>(t.day), static_cast<std::uint8_t>(t.month),
                         static_cast<std::uint8_t>(t.year - 2000)});
      Put16(m, static_cast<int>((f->fixes.size() + 59) / 60));
    }
    m.resize(15, 0);
    out.Send(m);
  };
  if (fState.listFirstBlock != 1 && !fStaleSent) {
    fStaleSent = true;
    message(fState.listFirstBlock, fState.flights.empty() ? nullptr : &fState.flights.back());
    return;
  }
  if (fState.flights.empty()) {
    message(1, nullptr);
    return;
  }
  const std::size_t n = fState.flights.size();
  const std::size_t i = fListNext;
  // Block numbers 1, 2, ... and 0 for the last; a single flight is block 1, then an empty 0.
  fListNext = i + 1 < n ? i + 1 : 0;
  message(i + 1 == n ? 0 : static_cast<int>(i + 1), &fState.flights[i]);
}

void AscentDevice::Flash(int flight, DeviceOutput& out) {
  ++fState.flashRequests;
  if (flight != fFlashFlight || fFlashNext >= fBlocks.size()) {
    fFlashFlight = flight;
    fFlashNext = 0;
    fBlocks.clear();
    for (const AscentFlight& f : fState.flights)
      if (f.number == flight)
        fBlocks = AscentFlashBlocks(AscentFlashMemory(f, fState.firmware),
                                    fState.skippedBlocks && fState.firmware >= 1300);
    if (fBlocks.empty()) return;  // no such flight: no answer
  }
  out.Send(fBlocks[fFlashNext++]);
}

void AscentDevice::Igc(int flight, int lastType, DeviceOutput& out) {
  ++fState.igcRequests;
  if (lastType == 0 || flight != fIgcFlight) {
    fIgcFlight = flight;
    fIgcNext = 0;
    fBlocks.clear();
    for (const AscentFlight& f : fState.flights)
      if (f.number == flight) fBlocks = AscentIgcBlocks(f, fState.serial);
  }
  if (fIgcNext >= fBlocks.size()) return;
  out.Send(fBlocks[fIgcNext++]);
}
