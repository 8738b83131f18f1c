#pragma once
// Counters and times of one measurement, for diagnostics and benchmarks.

#include "album/common/DateTime.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <chrono>

class TMeasureTrackStats {
 public:
  qint64 AccurateDistanceCalls = 0;   // ellipsoidal distances computed
  qint64 InacurateDistanceCalls = 0;  // distances from cached coefficients
  qint64 KLonLatFaults = 0;       // ellipsoidal distances that could not refresh the coefficients
                                  // from their azimuth (the tables then take the local radii)
  qint64 DistanceCacheCalls = 0;  // distances read from the area matrices
  qint64 FaiUndershotDistanceCacheCalls = 0;  // closing-distance bounds read from them
  qint64 CheckFaiTriAreasCalls = 0;
  qint64 Tag = 0;
  QStringList Info;  // progress notes: area counts per level, result counts, ...

  // Wall-clock times of the phases (the last run of each).
  TDateTime AreaStartTime = 0, AreaEndTime = 0;
  TDateTime StartTime = 0, EndTime = 0;
  TDateTime P1StartTime = 0, P1EndTime = 0;    // upper level
  TDateTime P2StartTime = 0, P2EndTime = 0;    // all middle levels
  TDateTime P3StartTime = 0, P3EndTime = 0;    // middle levels, certain records
  TDateTime P4StartTime = 0, P4EndTime = 0;    // middle levels, uncertain records
  TDateTime PPStartTime = 0, PPEndTime = 0;    // points, certain records
  TDateTime PP1StartTime = 0, PP1EndTime = 0;  // points, uncertain records
  long double maxErr1 = 0;

  // Time spent [ms] in each phase, summed over the levels and the measurers of a measurement
  // (monotonic clock).
  double TotalMs = 0, AreaMs = 0, P1Ms = 0, P2Ms = 0, P3Ms = 0, P4Ms = 0, PPMs = 0, PP1Ms = 0;

  // Lines ended by CR LF: times, counters, the Info notes and maxErr1.
  QString ToString() const;
};

// The current time as a date-time value (UTC).
TDateTime MeasureNow();

// Measures one phase: sets the start and end date-times and adds the elapsed milliseconds.
class TPhaseTimer {
 public:
  TPhaseTimer(TDateTime& start, TDateTime& end, double& ms);
  ~TPhaseTimer();
  TPhaseTimer(const TPhaseTimer&) = delete;
  TPhaseTimer& operator=(const TPhaseTimer&) = delete;

 private:
  TDateTime& fEnd;
  double& fMs;
  std::chrono::steady_clock::time_point fStart;
};
