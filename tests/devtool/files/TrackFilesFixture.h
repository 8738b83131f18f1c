#pragma once
// Helpers of the track file tests: sample logs, fixture files, golden files and GPSBabel.

#include "devtool/core/GpsTime.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/TrackPoint.h"

#include "tests/support/FileTestSupport.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// A log of count points, one every 2 s from 2023-07-16 10:00:00, wandering south-west and back
// around 46.5 N 7.5 E, GPS altitudes from 1200 m (one point below sea level) and pressure
// altitudes; the first point starts a segment.
inline TrackPoints SampleLog(int count, GpsTime start = 0) {
  if (start == 0) start = CalendarToGpsTime(MakeCalendarTime(2023, 7, 16, 10, 0, 0));
  TrackPoints points;
  for (int i = 0; i < count; ++i) {
    TrackPointRecord p;
    p.flags = i == 0 ? kPointNewSegment : 0;
    p.time = start + static_cast<GpsTime>(2 * i);
    const double phase = i * 0.05;
    p.latitude = DegreesToSemicircles(46.5 + 0.02 * std::sin(phase) - 0.0003 * i);
    p.longitude = DegreesToSemicircles(7.5 + 0.03 * std::cos(phase) - 0.0002 * i);
    p.gpsAltitude = i == 3 ? -125 : 12000 + 37 * (i % 50) - 11 * i;
    p.pressureAltitude = 1190 + 4 * (i % 50) - i;
    points.push_back(p);
  }
  return points;
}

inline std::string FixturePath(const std::string& name) {
  return std::string(ODYSSA_FIXTURES "/trackfiles/") + name;
}

// Compares text with the golden file of that name in the fixture folder (ODYSSA_WRITE_GOLDEN
// writes it instead).
inline void ExpectGolden(const std::string& name, const std::string& text) {
  ExpectGoldenFile(FixturePath(name), text);
}
