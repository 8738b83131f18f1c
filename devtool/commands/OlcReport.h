#pragma once
// What the "OLC statistics" dialog shows of a finished search and the IGC text a claim carries.

#include "devtool/analysis/OlcStatistics.h"
#include "devtool/tracklog/TrackLog.h"

#include <span>
#include <string>

// For each route: its points with number, time and position, each leg in km, for triangles the
// perimeter, distance, closing distance and the legs as shares of the perimeter; the scores.
std::string OlcResultText(std::span<const TrackPointRecord> points, const OlcResult& result);

// The IGC text that goes with a claim: the instrument's own file when the log has one, else the
// points written as an IGC file (signed when downloaded by this program) with the IGC settings'
// pilot texts.
std::string ClaimIgcText(const TrackLog& log, std::span<const TrackPointRecord> points);
