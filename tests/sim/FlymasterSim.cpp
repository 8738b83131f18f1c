#include "tests/sim/FlymasterSim.h"

#include "devtool/core/GpsTime.h"
#include "devtool/core/Semicircles.h"
#include "devtool/protocols/SentenceText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::uint32_t kEpoch = 315619200;  // 2000-01-01 as a GpsTime

void Put16(std::vector<std::uint8_t>& d, std::size_t at, std::uint16_t v) {
  d[at] = static_cast<std::uint8_t>(v);
  d[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    d[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutName(std::vector<std::uint8_t>& d, std::size_t at, const std::string& name,
             std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    d[at + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
}

bool FitsDelta(const FlymasterFix& a, const FlymasterFix& b) {
  const auto small = [](long v) { return v >= -128 && v <= 127; };
  return small(b.latitude - a.latitude) && small(b.longitude - a.longitude) &&
         small(b.altitude - a.altitude) && small(b.pressure - a.pressure) && b.time >= a.time &&
         b.time - a.time <= 255;
}

std::vector<std::uint8_t> Delta(std::uint8_t lead, const FlymasterFix& a, const FlymasterFix& b) {
  std::vector<std::uint8_t> r(8, 0);
  r[0] = lead;
  r[1] = static_cast<std::uint8_t>(b.latitude - a.latitude);
  r[2] = static_cast<std::uint8_t>(b.longitude - a.longitude);
  r[3] = static_cast<std::uint8_t>(b.altitude - a.altitude);
  r[4] = static_cast<std::uint8_t>(b.pressure - a.pressure);
  r[5] = static_cast<std::uint8_t>(b.time - a.time);
  return r;
}

std::vector<std::uint8_t> Key(std::uint8_t lead, const FlymasterFix& f) {
  std::vector<std::uint8_t> r(19, 0);
  r[0] = lead;
  Put32(r, 2, static_cast<std::uint32_t>(f.latitude));
  Put32(r, 6, static_cast<std::uint32_t>(f.longitude));
  Put16(r, 10, static_cast<std::uint16_t>(f.altitude));
  Put16(r, 12, static_cast<std::uint16_t>(f.pressure));
  Put32(r, 14, f.time);
  return r;
}

std::vector<std::uint8_t> TaskRecord(const FlymasterTaskPoint& t) {
  std::vector<std::uint8_t> r(30, 0);
  r[0] = 30;
  Put16(r, 4, static_cast<std::uint16_t>(t.altitude));
  Put32(r, 6, static_cast<std::uint32_t>(t.latitude));
  Put32(r, 10, static_cast<std::uint32_t>(t.longitude));
  PutName(r, 14, t.name, 16);
  return r;
}

// Records into pages: each page's records from byte 12 (the first page's after header), a page
// ends where the next record does not fit.
std::vector<std::uint8_t> Pages(const std::vector<std::vector<std::uint8_t>>& records,
                                const std::vector<std::uint8_t>& firstHeader, bool headerIsSkip) {
  std::vector<std::uint8_t> image(kPage, 0);
  std::size_t page = 0, at = 12;
  if (headerIsSkip) {
    image[12] = static_cast<std::uint8_t>(firstHeader.size());
    at += firstHeader.size();
  } else {
    std::copy(firstHeader.begin(), firstHeader.end(), image.begin() + 12);
    at += firstHeader.size();
  }
  for (const std::vector<std::uint8_t>& r : records) {
    if (at + r.size() > kPage) {
      ++page;
      image.resize((page + 1) * kPage, 0);
      at = 12;
    }
    std::copy(r.begin(), r.end(), image.begin() + static_cast<std::ptrdiff_t>(page * kPage + at));
    at += r.size();
  }
  return image;
}

void AppendCheck(std::vector<std::uint8_t>& image, bool wrong) {
  std::uint8_t lanes[8] = {};
  for (std::size_t i = 0; i < image.size(); ++i)
    lanes[i % 8] ^= image[i];
  if (wrong) lanes[3] ^= 0x5A;
  image.insert(image.end(), lanes, lanes + 8);
}

std::string ListLine(int count, int index, const FlymasterFlight& flight) {
  const std::uint32_t first = flight.fixes.front().time, last = flight.fixes.back().time;
  const CalendarTime t = GpsTimeToCalendar(kEpoch + first);
  const std::uint32_t d = last - first;
  char body[128];
  std::snprintf(body, sizeof body, "PFMLST,%03d,%03d,%02u.%02u.%02u,%02u:%02u:%02u,%02u:%02u:%02u",
                count, index, t.day, t.month, t.year % 100u, t.hour, t.minute, t.second, d / 3600,
                d / 60 % 60, d % 60);
  return FlymasterAnswer(body);
}

std::string StartText(const FlymasterFlight& flight) {
  const CalendarTime t = GpsTimeToCalendar(kEpoch + flight.fixes.front().time);
  char text[48];
  std::snprintf(text, sizeof text, "%02u%02u%02u%02u%02u%02u", t.year % 100u, t.month, t.day,
                t.hour, t.minute, t.second);
  return text;
}

}  // namespace

std::string FlymasterAnswer(const std::string& body) {
  return ChecksummedSentence(body, HexCase::Upper);
}

std::vector<std::vector<std::uint8_t>> FlymasterBlocks(const FlymasterFlight& flight,
                                                       std::uint32_t serial) {
  std::vector<std::vector<std::uint8_t>> blocks;
  const auto block = [&blocks](std::uint8_t id, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> b = {id, id, static_cast<std::uint8_t>(data.size())};
    std::uint8_t check = static_cast<std::uint8_t>(data.size());
    for (std::uint8_t x : data)
      check ^= x;
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(check);
    blocks.push_back(std::move(b));
  };
  std::vector<std::uint8_t> info(63, 0);
  info[0] = 1;
  info[1] = 23;
  Put32(info, 4, serial);
  block(0xA0, info);
  std::vector<std::uint8_t> deltas;
  const auto flush = [&] {
    if (!deltas.empty()) block(0xA2, deltas);
    deltas.clear();
  };
  for (std::size_t i = 0; i < flight.fixes.size(); ++i) {
    const FlymasterFix& f = flight.fixes[i];
    if (i == 0 || i % 200 == 0 || !FitsDelta(flight.fixes[i - 1], f)) {
      flush();
      std::vector<std::uint8_t> key(17, 0);
      Put32(key, 1, static_cast<std::uint32_t>(f.latitude));
      Put32(key, 5, static_cast<std::uint32_t>(f.longitude));
      Put16(key, 9, static_cast<std::uint16_t>(f.altitude));
      Put16(key, 11, static_cast<std::uint16_t>(f.pressure));
      Put32(key, 13, f.time);
      block(0xA1, key);
      continue;
    }
    const std::vector<std::uint8_t> d = Delta(0, flight.fixes[i - 1], f);
    deltas.insert(deltas.end(), d.begin(), d.begin() + 6);
    if (deltas.size() == 240) flush();
  }
  flush();
  blocks.push_back({0xA3, 0xA3});
  return blocks;
}

std::vector<std::uint8_t> FlymasterPagedMemory(const FlymasterFlight& flight) {
  std::vector<std::vector<std::uint8_t>> records;
  for (const FlymasterTaskPoint& t : flight.task)
    records.push_back(TaskRecord(t));
  for (std::size_t i = 0; i < flight.fixes.size(); ++i) {
    const FlymasterFix& f = flight.fixes[i];
    const bool key = i == 0 || i % 200 == 0 || !FitsDelta(flight.fixes[i - 1], f);
    records.push_back(key ? Key(19, f) : Delta(8, flight.fixes[i - 1], f));
  }
  const std::vector<std::uint8_t> header = {16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  return Pages(records, header, false);
}

std::vector<std::uint8_t> FlymasterSignedMemory(const FlymasterFlight& flight,
                                                const FlymasterUnitSetup& setup) {
  std::vector<std::vector<std::uint8_t>> records;
  std::vector<std::uint8_t> pilot(17, 0);
  pilot[0] = 0x31;
  PutName(pilot, 1, setup.pilot, 16);
  records.push_back(pilot);
  std::vector<std::uint8_t> firmware(3, 0);
  firmware[0] = 0x43;
  Put16(firmware, 1, setup.firmwareNumber);
  records.push_back(firmware);
  if (!flight.task.empty()) {
    std::vector<std::uint8_t> declaration(7, 0);
    declaration[0] = 0x47;
    declaration[1] = static_cast<std::uint8_t>(flight.task.size());
    Put32(declaration, 3, flight.declared);
    records.push_back(declaration);
    for (const FlymasterTaskPoint& t : flight.task) {
      std::vector<std::uint8_t> r = TaskRecord(t);
      r[0] = 0x1E;
      records.push_back(r);
    }
  }
  for (std::size_t i = 0; i < flight.fixes.size(); ++i) {
    const FlymasterFix& f = flight.fixes[i];
    const std::uint8_t valid = f.valid ? 0x80 : 0;
    const bool key = i == 0 || i % 200 == 0 || !FitsDelta(flight.fixes[i - 1], f);
    records.push_back(key ? Key(0x13 | valid, f)
                          : Delta(static_cast<std::uint8_t>(0x08 | valid), flight.fixes[i - 1], f));
  }
  std::vector<std::uint8_t> image = Pages(records, std::vector<std::uint8_t>(4, 0), true);
  AppendCheck(image, false);
  std::vector<std::uint8_t> id(2);
  Put16(id, 0, setup.hardwareId);
  image.insert(image.end(), id.begin(), id.end());
  for (int i = 0; i < 32; ++i)
    image.push_back(static_cast<std::uint8_t>(0xC0 + i * 7));
  return image;
}

FlymasterDevice::FlymasterDevice(FlymasterUnitSetup setup, FlymasterFaults faults)
    : fSetup(std::move(setup)), fFaults(faults) {}

std::vector<std::string> FlymasterDevice::Requests() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fLog;
}

Waypoints FlymasterDevice::Stored() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fStored;
}

bool FlymasterDevice::PoweredOff() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fPoweredOff;
}

void FlymasterDevice::Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) {
  for (std::uint8_t b : bytes) {
    if (fPending.empty() && b >= 0xB1 && b <= 0xB3) {
      {
        std::lock_guard<std::mutex> lock(fMutex);
        fLog.push_back(b == 0xB1 ? "<B1>" : b == 0xB2 ? "<B2>" : "<B3>");
      }
      if (fFaults.silentAfter >= 0 && fRequests++ >= fFaults.silentAfter) continue;
      if (b == 0xB1)
        SendNextBlock(out);
      else
        fBlocks.clear();
      continue;
    }
    // CR ends nothing; XON and XOFF are flow control, not part of a request.
    if (b == '\r' || b == 0x11 || b == 0x13) continue;
    if (b != '\n') {
      fPending += static_cast<char>(b);
      continue;
    }
    const std::string sentence = fPending;
    fPending.clear();
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fLog.push_back(sentence);
    }
    if (fFaults.silentAfter >= 0 && fRequests++ >= fFaults.silentAfter) continue;
    Handle(sentence, out);
  }
}

void FlymasterDevice::SendNextBlock(DeviceOutput& out) {
  if (fBlocks.empty()) return;
  std::vector<std::uint8_t> block = fBlocks.front();
  fBlocks.pop_front();
  if (fBlocksSent++ == fFaults.badBlock && block.size() > 3) block.back() ^= 0xFF;
  out.Send(block);
}

void FlymasterDevice::Handle(const std::string& sentence, DeviceOutput& out) {
  const auto starts = [&sentence](const char* prefix) { return sentence.rfind(prefix, 0) == 0; };
  const int count = static_cast<int>(fSetup.flights.size());
  if (starts("$PFMSNP,")) {
    if (fSetup.generation == 0 || fSetup.brauniger) return;
    std::string body = "PFMSNP," + fSetup.model + ",," + fSetup.serial + "," + fSetup.firmware;
    if (!fSetup.extra.empty()) body += "," + fSetup.extra;
    out.Send(FlymasterAnswer(body));
  } else if (starts("$PBRSNP,")) {
    if (fSetup.generation != 0 && !fSetup.brauniger) return;
    std::string body = "PBRSNP," + fSetup.model + ",," + fSetup.serial + "," + fSetup.firmware;
    if (!fSetup.extra.empty()) body += "," + fSetup.extra;
    std::string answer = FlymasterAnswer(body);
    if (fSetup.xonXoff) {
      std::string mixed;
      for (std::size_t i = 0; i < answer.size(); ++i) {
        if (i % 5 == 0) mixed += i % 10 == 0 ? '\x11' : '\x13';
        mixed += answer[i];
      }
      answer = mixed;
    }
    out.Send(answer);
  } else if (starts("$PFMDNL,LST,")) {
    for (int i = 0; i < count; ++i)
      out.Send(ListLine(count, i, fSetup.flights[static_cast<std::size_t>(i)]));
  } else if (starts("$PFMDNL,")) {
    const std::string start = sentence.substr(8, 12);
    for (const FlymasterFlight& flight : fSetup.flights) {
      if (flight.fixes.empty() || StartText(flight) != start) continue;
      const std::string mode = sentence.substr(21);
      if (fSetup.generation == 0 && mode.rfind("*", 0) == 0) {
        const std::vector<std::vector<std::uint8_t>> blocks =
            FlymasterBlocks(flight, static_cast<std::uint32_t>(std::stoul(fSetup.serial)));
        fBlocks.assign(blocks.begin(), blocks.end());
        SendNextBlock(out);
      } else if (fSetup.generation == 1 && mode == "2") {
        std::vector<std::uint8_t> image = FlymasterPagedMemory(flight);
        AppendCheck(image, fFaults.badMemoryCheck);
        out.Send(image);
      } else if (fSetup.generation == 2 && mode == "4") {
        std::vector<std::uint8_t> image = FlymasterSignedMemory(flight, fSetup);
        if (fFaults.badMemoryCheck) image[image.size() - 42] ^= 0x5A;
        out.Send(image);
      }
      return;
    }
  } else if (starts("$PFMWPL,")) {
    for (const WaypointRecord& w : fSetup.waypoints) {
      char body[160];
      const double lat = SemicirclesToDegrees(w.latitude), lon = SemicirclesToDegrees(w.longitude);
      std::snprintf(body, sizeof body, "PFMWPL,%.5f,%c,%.5f,%c,%d,%s%s", std::fabs(lat),
                    lat < 0 ? 'S' : 'N', std::fabs(lon), lon < 0 ? 'W' : 'E', w.altitude,
                    w.comment.c_str(), w.airport ? ",1" : "");
      out.Send(FlymasterAnswer(body));
    }
  } else if (starts("$PFMWPR,")) {
    // "$PFMWPR,DDMM.mmm,N,DDDMM.mmm,E,,<name 16>,AAAA[,1]*HH"
    std::vector<std::string> f;
    std::string body = sentence.substr(1, sentence.find('*') - 1);
    for (std::size_t from = 0;;) {
      const std::size_t comma = body.find(',', from);
      f.push_back(body.substr(from, comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    // A sentence the instrument cannot read (a field too many, a number that is none) gets no
    // answer.
    if (f.size() < 8 || f.size() > 9) return;
    const auto degrees = [](const std::string& text) {
      const double v = std::strtod(text.c_str(), nullptr);
      const double whole = std::floor(v / 100);
      return whole + (v - whole * 100) / 60;
    };
    char* end = nullptr;
    const long altitude = std::strtol(f[7].c_str(), &end, 10);
    if (f[7].empty() || *end != '\0') return;
    WaypointRecord w;
    w.latitude = DegreesToSemicircles(degrees(f[1]) * (f[2] == "S" ? -1 : 1));
    w.longitude = DegreesToSemicircles(degrees(f[3]) * (f[4] == "W" ? -1 : 1));
    w.comment = f[6];
    w.altitude = static_cast<std::int32_t>(altitude);
    w.airport = f.size() > 8 && f[8] == "1";
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fStored.push_back(w);
    }
    std::string name = f[6];
    if (fSetup.firmware == "1.14") {
      out.Send(FlymasterAnswer("PFMWPR," + name));
      return;
    }
    for (char& c : name) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) c = ' ';
    }
    out.Send(FlymasterAnswer("PFMWPR,ACK," + name));
  } else if (starts("$PFMOFF")) {
    std::lock_guard<std::mutex> lock(fMutex);
    fPoweredOff = true;
  }
}

FlymasterUnitSetup DemoFlymasterSetup(int generation, std::vector<int> fixes, int waypoints) {
  FlymasterUnitSetup setup;
  setup.generation = generation;
  if (generation == 0) {
    setup.model = "B1NAV";
    setup.firmware = "1.23";
  } else if (generation == 1) {
    setup.model = "Live";
    setup.firmware = "1.14";
  }
  // 2023-07-14 10:00:00 UTC in seconds since 2000.
  std::uint32_t time = 8595u * 86400u + 10u * 3600u;
  for (int n : fixes) {
    FlymasterFlight flight;
    flight.declared = time - 1800;
    std::int32_t lat = 46 * 60000 + 30000, lon = -(8 * 60000 + 12345);  // 46.5 N, 8.2 E
    double altitude = 1500;
    for (int i = 0; i < n; ++i) {
      FlymasterFix f;
      lat += (i / 7) % 5 - 2 + (i % 13 == 0 ? 3 : 0);
      lon += (i / 11) % 7 - 3;
      altitude += std::sin(i / 300.0) * 1.5;
      f.latitude = lat;
      f.longitude = lon;
      f.altitude = static_cast<std::int16_t>(std::lround(altitude));
      f.pressure = static_cast<std::int16_t>(
          std::lround(10132.5 * std::pow(1 - (altitude + 12) / 44307.69, 1 / 0.190284)));
      f.time = time + static_cast<std::uint32_t>(i);
      f.valid = i % 97 != 5;
      flight.fixes.push_back(f);
    }
    flight.task = {{46 * 60000 + 31000, 8 * 60000 + 20000, 1600, "Start Niesen"},
                   {46 * 60000 + 45000, 8 * 60000 + 50000, 2100, "Turn Brienz"},
                   {46 * 60000 + 40000, 7 * 60000 + 58000, 600, "Goal Thun"}};
    setup.flights.push_back(std::move(flight));
    time += static_cast<std::uint32_t>(n) + 600;
  }
  for (int i = 1; i <= waypoints; ++i) {
    WaypointRecord w;
    char name[16];
    std::snprintf(name, sizeof name, "WPT%03d", i);
    w.identifier = name;
    w.comment = std::string(name) + " Hill " + std::to_string(i);
    w.latitude = DegreesToSemicircles(46.5 + i * 0.01);
    w.longitude = DegreesToSemicircles(8.1 - i * 0.02);
    w.altitude = 500 + 100 * i;
    w.airport = i % 2 == 0;
    setup.waypoints.push_back(w);
  }
  return setup;
}
