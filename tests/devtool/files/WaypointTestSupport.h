#pragma once
// Helpers of the waypoint tests: a sample list, fixture and golden files, a scripted identifier
// question and GPSBabel as a child process.

#include "devtool/core/GpsTime.h"
#include "devtool/core/Semicircles.h"
#include "devtool/waypoints/WaypointRecord.h"

#include "tests/support/FileTestSupport.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline WaypointRecord MakeWaypoint(const char* id, double latitude, double longitude, int metres,
                                   const char* comment, bool airport = false) {
  WaypointRecord w;
  w.identifier = id;
  w.latitude = DegreesToSemicircles(latitude);
  w.longitude = DegreesToSemicircles(longitude);
  w.altitude = metres;
  w.comment = comment;
  w.airport = airport;
  w.time = CalendarToGpsTime(MakeCalendarTime(2023, 7, 16, 10, 11, 12));
  return w;
}

// One waypoint in each quarter of the globe, an airport, one below sea level and one on the
// equator and the prime meridian.
inline Waypoints SampleWaypoints() {
  return {
      MakeWaypoint("NIESEN", 46.645278, 7.651389, 2362, "Niesen Kulm"),
      MakeWaypoint("LSZB", 46.914167, 7.497222, 510, "Bern Belp", true),
      MakeWaypoint("ACONCA", -32.653333, -70.011667, 6962, "Aconcagua"),
      MakeWaypoint("SYD", -33.856950, 151.215267, 5, "Sydney Opera"),
      MakeWaypoint("GGB", 37.8175, -122.478333, 227, "Golden Gate Bridge"),
      MakeWaypoint("DEAD", 31.5, 35.5, -430, "Dead Sea"),
      MakeWaypoint("ZERO", 0, 0, 0, ""),
  };
}

inline std::string WaypointFixture(const std::string& name) {
  return std::string(ODYSSA_FIXTURES "/waypoints/") + name;
}

// Compares text with the golden file of that name in the fixture folder (ODYSSA_WRITE_GOLDEN
// writes it instead).
inline void ExpectWaypointGolden(const std::string& name, const std::string& text) {
  ExpectGoldenFile(WaypointFixture(name), text);
}

// Answers the "Modify waypoint ID" question from a script and records what was asked.
class ScriptedIdQuestion : public IWaypointIdQuestion {
 public:
  explicit ScriptedIdQuestion(std::deque<ModifyIdAnswer> answers = {})
      : fAnswers(std::move(answers)) {}
  ModifyIdAnswer AskModifyId(std::string_view identifier) override {
    fAsked.emplace_back(identifier);
    if (fAnswers.empty()) return ModifyIdAnswer::Cancel;
    const ModifyIdAnswer answer = fAnswers.front();
    fAnswers.pop_front();
    return answer;
  }
  const std::vector<std::string>& Asked() const { return fAsked; }

 private:
  std::deque<ModifyIdAnswer> fAnswers;
  std::vector<std::string> fAsked;
};
