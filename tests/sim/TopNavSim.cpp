#include "tests/sim/TopNavSim.h"

#include "devtool/core/GpsTime.h"
#include "devtool/core/Semicircles.h"
#include "devtool/protocols/topnav/TopNavWaypoints.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace {

std::string Hex(std::int64_t value, int digits) {
  const std::uint64_t mask = (std::uint64_t{1} << (4 * digits)) - 1;
  char text[20];
  std::snprintf(text, sizeof text, "%0*llX", digits,
                static_cast<unsigned long long>(static_cast<std::uint64_t>(value) & mask));
  return text;
}

std::int64_t Units(std::int32_t semicircles, double perDegree) {
  return std::llround(SemicirclesToDegrees(semicircles) * perDegree);
}

std::string Checksummed(const std::string& text) {
  std::uint8_t x = 0;
  for (char c : text)
    x ^= static_cast<std::uint8_t>(c);
  return text + Hex(x, 2) + "\r\n";
}

}  // namespace

TrackPoints DemoTopNavPoints(int n, int hour, int minute) {
  TrackPoints points;
  const GpsTime start = CalendarToGpsTime(MakeCalendarTime(2024, 7, 2, hour, minute, 0));
  for (int i = 0; i < n; ++i) {
    TrackPointRecord p;
    p.time = start + static_cast<GpsTime>(i);
    const double latitude = 45.9 + (i / 3) / 6000.0 * ((i / 500) % 2 ? -1 : 1);
    const double longitude = 6.15 + (i / 2) / 6000.0;
    // Whole 1/6000 degree, which both logs carry exactly.
    p.latitude = DegreesToSemicircles(std::round(latitude * 6000) / 6000);
    p.longitude = DegreesToSemicircles(std::round(longitude * 6000) / 6000);
    p.gpsAltitude = (1500 + (i * 7) % 900) * 10;
    p.pressureAltitude = p.gpsAltitude / 10 - 5;
    p.flags = i == 0 ? kPointNewSegment : 0;
    points.push_back(p);
  }
  return points;
}

std::string TncmLogText(const TrackPoints& points, int serial, char format) {
  const CalendarTime date = GpsTimeToCalendar(points.front().time);
  char start[128];
  std::snprintf(start, sizeof start, "@TN%c%s000000%02d%02d%02d00000000%s00000000000%s00%s0",
                format, Hex(serial, 4).c_str(), date.year % 100, date.month, date.day, "1F",
                std::string(28, 'A').c_str(), "0A0B0C");
  std::string text = "\r\n";
  text += std::string(start) + "\r\n";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i % 30 == 0) {
      const CalendarTime t = GpsTimeToCalendar(points[i].time);
      char record[40];
      std::snprintf(record, sizeof record, "%02d%02d%02d12345AC0", t.hour, t.minute, t.second);
      text += std::string(record) + "\r\n";
    }
    const TrackPointRecord& p = points[i];
    std::string fix = Hex(Units(p.latitude, 6000), 6) + Hex(Units(p.longitude, 6000), 6);
    if (format == '0')
      fix += Hex(p.pressureAltitude, 4);
    else if (format == '2')
      fix += Hex(p.pressureAltitude, 4) + Hex(p.gpsAltitude / 10, 4);
    else
      fix += Hex(p.gpsAltitude / 10, 4);
    fix +=
        "0123456789A"
        "000";
    text += fix + "\r\n";
  }
  return text + "@EOF\r\n";
}

std::string MxpLogText(const TrackPoints& points, bool xcTrainer, int serial, int format) {
  const CalendarTime t = GpsTimeToCalendar(points.front().time);
  char header[96];
  std::snprintf(header, sizeof header, "%s1234%s00%02d%02d%02d%02d%02d%02d01%s01%d00",
                xcTrainer ? "@xc" : "@tn", Hex(serial, 4).c_str(), t.year % 100, t.month, t.day,
                t.hour, t.minute, t.second,
                Hex(static_cast<std::int64_t>(points.size()), 4).c_str(), format);
  std::string text = Checksummed(header);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TrackPointRecord& p = points[i];
    std::string line = Hex(static_cast<std::int64_t>(i + 1), 4) +
                       Hex(static_cast<std::int64_t>(p.time - points.front().time) & 0xFFFF, 4) +
                       "01" + Hex(Units(p.latitude, 24000), 6) + Hex(Units(p.longitude, 24000), 6);
    if (format == 0)
      line += Hex(p.pressureAltitude, 4);
    else if (format == 2)
      line += Hex(p.pressureAltitude, 4) + Hex(p.gpsAltitude / 10, 4);
    else
      line += Hex(p.gpsAltitude / 10, 4);
    text += Checksummed(line);
  }
  return text;
}

std::string TopNavWaypointText(const Waypoints& waypoints) {
  std::string text = ";waypoints of the unit\r\n";
  for (const WaypointRecord& w : waypoints)
    text += topnav::WaypointLineText(w);
  return text + "@EOF\r\n";
}

void TopNavDevice::Start(DeviceOutput& out) {
  if (!fState.sendsOnItsOwn) return;
  // Waits (at most 20 s) for the pilot to press "send".
  for (int i = 0; i < 2000 && !fState.go && !fState.quit; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  while (fState.go && !fState.quit) {
    out.Send(fState.log);
    if (fState.repeatMs <= 0) return;
    for (int waited = 0; waited < fState.repeatMs && !fState.quit; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void TopNavDevice::Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) {
  for (std::uint8_t b : bytes) {
    if (b == '\r') continue;
    if (b != '\n') {
      fLine += static_cast<char>(b);
      continue;
    }
    fState.received.push_back(fLine);
    if (fLine == "@EOF") {
      out.Send(std::string_view("@@OK\r\n"));
      fState.acknowledged = true;
    }
    fLine.clear();
  }
}

void WhenPressed::Start(DeviceOutput& out) {
  for (int i = 0; i < 2000 && !fGo; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  fInner.Start(out);
}
