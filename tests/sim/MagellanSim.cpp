#include "tests/sim/MagellanSim.h"

#include "devtool/core/GpsTime.h"
#include "devtool/core/Semicircles.h"
#include "devtool/protocols/SentenceText.h"
#include "devtool/protocols/magellan/MagellanSentences.h"

#include <cmath>
#include <cstdio>

namespace {

std::string DegreesMinutes(std::int32_t semicircles, bool latitude, char& hemisphere) {
  const double degrees = SemicirclesToDegrees(semicircles);
  hemisphere = latitude ? (degrees < 0 ? 'S' : 'N') : (degrees < 0 ? 'W' : 'E');
  const double a = std::fabs(degrees);
  const int whole = static_cast<int>(a);
  char text[24];
  std::snprintf(text, sizeof text, latitude ? "%02d%06.3f" : "%03d%06.3f", whole, (a - whole) * 60);
  return text;
}

}  // namespace

void FillDemoMagellanUnit(MagellanUnitState& state, int points, int waypoints) {
  const GpsTime start = CalendarToGpsTime(MakeCalendarTime(2024, 7, 2, 10, 30, 0));
  for (int i = 0; i < points; ++i) {
    TrackPointRecord p;
    p.time = start + static_cast<GpsTime>(i);
    // Whole thousandths of a minute, as the sentences carry them.
    p.latitude = DegreesToSemicircles(45.9 + std::round(i * 0.25) / 60000.0);
    p.longitude = DegreesToSemicircles(6.15 + std::round(i * 0.5) / 60000.0);
    p.gpsAltitude = (1200 + i % 700) * 10;
    if (i == 0) p.flags = kPointNewSegment;
    state.track.push_back(p);
  }
  for (int i = 0; i < waypoints; ++i) {
    WaypointRecord w;
    w.identifier = "WP" + std::to_string(100 + i);
    w.comment = "TURNPOINT " + std::to_string(i);
    w.latitude = DegreesToSemicircles(45.8 + i / 600.0);
    w.longitude = DegreesToSemicircles(6.1 + i / 300.0);
    w.altitude = 800 + i * 10;
    state.waypoints.push_back(w);
  }
}

std::string MagellanTrackSentence(const TrackPointRecord& point) {
  char north = 'N', east = 'E';
  const std::string latitude = DegreesMinutes(point.latitude, true, north);
  const std::string longitude = DegreesMinutes(point.longitude, false, east);
  const CalendarTime t = GpsTimeToCalendar(point.time);
  char body[128];
  std::snprintf(body, sizeof body, "PMGNTRK,%s,%c,%s,%c,%05d,M,%02d%02d%02d.00,A,,%02d%02d%02d",
                latitude.c_str(), north, longitude.c_str(), east, point.gpsAltitude / 10, t.hour,
                t.minute, t.second, t.day, t.month, t.year % 100);
  return ChecksummedSentence(body);
}

void MagellanUnitDevice::Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) {
  for (std::uint8_t b : bytes) {
    if (b == '\n') {
      const std::size_t dollar = fLine.find('$'), star = fLine.rfind('*');
      if (dollar != std::string::npos && star != std::string::npos && star > dollar)
        Sentence(fLine.substr(dollar + 1, star - dollar - 1), out);
      fLine.clear();
    } else if (fLine.size() < 200) {
      fLine += static_cast<char>(b);
    }
  }
}

void MagellanUnitDevice::Sentence(const std::string& body, DeviceOutput& out) {
  if (body == "PMGNCMD,VERSION") {
    out.Send(ChecksummedSentence("PMGNVER," + std::to_string(fState.model) + "," + fState.version +
                                 "," + fState.product));
  } else if (body == "PMGNCMD,TRACK,2") {
    ++fState.trackRequests;
    for (const TrackPointRecord& p : fState.track) out.Send(MagellanTrackSentence(p));
    out.Send(ChecksummedSentence("PMGNCMD,END"));
  } else if (body == "PMGNCMD,WAYPOINT") {
    for (const WaypointRecord& w : fState.waypoints) {
      // The upload's sentence with the icon field the unit adds.
      const std::string sentence = magellan::WaypointSentence(w);
      out.Send(ChecksummedSentence(sentence.substr(1, sentence.rfind('*') - 1) + ",a"));
    }
    out.Send(ChecksummedSentence("PMGNCMD,END"));
  } else if (body.rfind("PMGNWPL,", 0) == 0) {
    WaypointRecord w;
    if (magellan::DecodeWaypoint(body, w)) fState.received.push_back(w);
  } else if (body == "PMGNCMD,END") {
    fState.uploadEnded = true;
  }
  // HANDON, HANDOFF, the hosts' checksum acknowledgements (PMGNCSM) and STOP need no answer.
}
