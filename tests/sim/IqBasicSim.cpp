#include "tests/sim/IqBasicSim.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string HexLittleEndian(std::uint32_t value, int bytes) {
  std::string text;
  char pair[4];
  for (int i = 0; i < bytes; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", (value >> (8 * i)) & 0xFF);
    text += pair;
  }
  return text;
}

}  // namespace

std::vector<IqBasicFix> DemoIqBasicFixes(int n, int seed) {
  std::vector<IqBasicFix> fixes;
  for (int i = 0; i < n; ++i) {
    IqBasicFix f;
    f.latitude = 46 * 60000 + 12000 + (i * 3 + seed * 11) % 20000;
    f.longitude = 7 * 60000 + 30000 + (i * 5 + seed * 7) % 25000;
    f.pressureAltitude = 1200 + i % 700;
    f.gpsAltitude = 1230 + i % 700;
    fixes.push_back(f);
  }
  return fixes;
}

void FillDemoIqBasicUnit(IqBasicUnitState& state, const std::vector<int>& lengths, int waypoints,
                         int gap) {
  state.flights.clear();
  // The oldest flight has the highest index.
  GpsTime start = CalendarToGpsTime(MakeCalendarTime(2024, 7, 14, 9, 0, 0));
  for (std::size_t k = lengths.size(); k-- > 0;) {
    IqBasicFlight f;
    f.index = static_cast<int>(k);
    f.start = start;
    f.fixes = DemoIqBasicFixes(lengths[k], static_cast<int>(k));
    start += static_cast<GpsTime>(lengths[k] + gap);
    state.flights.push_back(std::move(f));
  }
  state.waypoints.clear();
  for (int i = 0; i < waypoints; ++i) {
    IqBasicWaypoint w;
    char name[32];
    std::snprintf(name, sizeof name, "WP%02d Peak %d", i, i);
    w.name = name;
    w.latitude = (i % 2 ? -1 : 1) * (45 * 60000 + i * 1234);
    w.longitude = (i % 3 ? 1 : -1) * (6 * 60000 + i * 4321);
    w.altitude = 300 + i * 25;
    state.waypoints.push_back(w);
  }
}

std::string IqBasicIgcText(const IqBasicFlight& flight, std::uint32_t serial) {
  const CalendarTime d = GpsTimeToCalendar(flight.start);
  char line[96];
  std::string text;
  std::snprintf(line, sizeof line, "AFLY%03u\r\nHFDTE%02u%02u%02u\r\n", serial % 1000, d.day,
                d.month, d.year % 100);
  text += line;
  text += "HFPLTPILOTINCHARGE:Jane Doe\r\n";
  for (std::size_t i = 0; i < flight.fixes.size(); ++i) {
    const IqBasicFix& f = flight.fixes[i];
    const CalendarTime t = GpsTimeToCalendar(flight.start + static_cast<GpsTime>(i));
    const int lat = std::abs(f.latitude), lon = std::abs(f.longitude);
    std::snprintf(line, sizeof line, "B%02u%02u%02u%02d%05d%c%03d%05d%cA%05d%05d\r\n", t.hour,
                  t.minute, t.second, lat / 60000, lat % 60000, f.latitude < 0 ? 'S' : 'N',
                  lon / 60000, lon % 60000, f.longitude < 0 ? 'W' : 'E', f.pressureAltitude,
                  f.gpsAltitude);
    text += line;
  }
  if (flight.signedFile) text += "G5A3C9F0E1D2B4A6978C0FFEE1234ABCD\r\n";
  return text;
}

IqBasicDevice::IqBasicDevice(IqBasicUnitState& state) : fState(state) {
  for (const IqBasicFlight& f : fState.flights)
    FlightText(f);
}

const std::string& IqBasicDevice::FlightText(const IqBasicFlight& flight) {
  MadeText& made = fTexts[flight.index];
  if (made.text.empty() || made.fixes != flight.fixes.size()) {
    made.text = IqBasicIgcText(flight, fState.serial);
    made.fixes = flight.fixes.size();
  }
  return made.text;
}

void IqBasicDevice::Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) {
  for (std::uint8_t b : bytes) {
    if (b == '\n') {
      if (!fLine.empty() && fLine.back() == '\r') fLine.pop_back();
      const std::string line = fLine;
      fLine.clear();
      Line(line, out);
    } else if (fLine.size() < 200) {
      fLine += static_cast<char>(b);
    }
  }
}

void IqBasicDevice::Line(const std::string& line, DeviceOutput& out) {
  char text[160];
  if (fUploadNext) {
    fUploadNext = false;
    fState.uploadLines.push_back(line);
    // name (16);N  dd'mm.mmm;E ddd'mm.mmm;altitude;radius
    char ns = 0, ew = 0;
    int latD, latM, latT, lonD, lonM, lonT, alt, radius;
    const bool read = line.size() > 17 && line[16] == ';' &&
                      std::sscanf(line.c_str() + 17, "%c %d'%d.%d;%c %d'%d.%d;%d;%d", &ns, &latD,
                                  &latM, &latT, &ew, &lonD, &lonM, &lonT, &alt, &radius) == 10 &&
                      (ns == 'N' || ns == 'S') && (ew == 'E' || ew == 'W');
    if (!read) {
      out.Send(std::string("Syntax Error\r\n"));
    } else if (fState.waypoints.size() >= fState.waypointCapacity) {
      out.Send(std::string("full list\r\n"));
    } else {
      IqBasicWaypoint w;
      w.name = line.substr(0, 16);
      while (!w.name.empty() && w.name.back() == ' ')
        w.name.pop_back();
      w.latitude = (ns == 'S' ? -1 : 1) * ((latD * 60 + latM) * 1000 + latT);
      w.longitude = (ew == 'W' ? -1 : 1) * ((lonD * 60 + lonM) * 1000 + lonT);
      w.altitude = alt;
      fState.waypoints.push_back(w);
      out.Send(std::string(" Done\r\n"));
    }
    return;
  }
  if (line == "RPA_00") {
    out.Send("RPA_00_" + HexLittleEndian(fState.serial, 4) + "\r\n");
  } else if (line == "RPA_01") {
    out.Send("RPA_01_" + HexLittleEndian(static_cast<std::uint32_t>(fState.type), 1) + "\r\n");
  } else if (line == "RPA_02") {
    out.Send("RPA_02_" + HexLittleEndian(static_cast<std::uint32_t>(fState.version), 2) + "\r\n");
  } else if (line.rfind("ACT_20_", 0) == 0) {
    if (fState.flights.empty()) {
      out.Send(std::string("No Data\r\n"));
      return;
    }
    std::string list;
    for (const IqBasicFlight& f : fState.flights) {
      const CalendarTime t = GpsTimeToCalendar(f.start);
      const std::uint32_t d = static_cast<std::uint32_t>(f.fixes.size());
      std::snprintf(text, sizeof text,
                    "%3d; %02u.%02u.%02u; %02u:%02u:%02u;   2; %02u:%02u:%02u;    0; 2100; 1200; "
                    " 4.5; -3.2;  45.0;Jane Doe        ;Glider          ;HB-1234         \r\n",
                    f.index, t.year % 100, t.month, t.day, t.hour, t.minute, t.second, d / 3600,
                    d / 60 % 60, d % 60);
      list += text;
    }
    out.Send(list + " Done\r\n");
  } else if (line.rfind("ACT_21_", 0) == 0) {
    ++fState.trackRequests;
    const int index = static_cast<int>(std::strtol(line.c_str() + 7, nullptr, 16));
    for (const IqBasicFlight& f : fState.flights)
      if (f.index == index) out.Send(FlightText(f));
  } else if (line == "ACT_31_00") {
    if (fState.waypoints.empty()) {
      out.Send(std::string("No Data\r\n"));
      return;
    }
    std::string list;
    for (const IqBasicWaypoint& w : fState.waypoints) {
      const int lat = std::abs(w.latitude), lon = std::abs(w.longitude);
      std::snprintf(text, sizeof text, "%-16s;%c  %02d'%02d.%03d;%c %03d'%02d.%03d;%6d;%6d\r\n",
                    w.name.c_str(), w.latitude < 0 ? 'S' : 'N', lat / 60000, lat / 1000 % 60,
                    lat % 1000, w.longitude < 0 ? 'W' : 'E', lon / 60000, lon / 1000 % 60,
                    lon % 1000, w.altitude, 400);
      list += text;
    }
    out.Send(list + " Done\r\n");
  } else if (line == "ACT_32_00") {
    fUploadNext = true;
  }
}
