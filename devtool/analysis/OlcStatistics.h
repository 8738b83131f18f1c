#pragma once
// OLC statistics: the best free distance (start, three turn points, finish), free and FAI
// triangle and out-and-return of a flight, scored, with the best result chosen. The search runs
// on a thread of its own while the dialog is open; the dialog reads the progress counters, the
// status text and, at the end, the result.

#include "devtool/analysis/FlightOptimiser.h"
#include "devtool/core/TrackPoint.h"
#include "devtool/tracklog/TrackLog.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>

// Points per km of the three scored routes.
constexpr double kFreeDistancePointsPerKm = 1.5;
constexpr double kFreeTrianglePointsPerKm = 1.75;
constexpr double kFaiTrianglePointsPerKm = 2.0;

enum class OlcBest { None, FreeDistance, FreeTriangle, FaiTriangle };

struct OlcResult {
  OptimisedRoute freeDistance;  // start, 3 turn points, finish
  OptimisedRoute freeTriangle;  // start, 3 corners, finish; distance = perimeter - closing
  OptimisedRoute faiTriangle;
  OptimisedRoute outAndReturn;   // start, turn point, finish; not scored
  double freeDistanceScore = 0;  // [points]
  double freeTriangleScore = 0;
  double faiTriangleScore = 0;
  OlcBest best = OlcBest::None;
  double bestScore = 0;
};

// The best result: the free distance when its points exceed the free triangle's, unless the FAI
// triangle's are at least as high; otherwise the free triangle when its points exceed the FAI
// triangle's, else the FAI triangle.
OlcBest ChooseOlcBest(double freeDistance, double freeTriangle, double faiTriangle);
// "Best result is free distance with %.2f points" (free triangle, FAI triangle).
std::string OlcBestText(OlcBest best, double points);

// Shared between the search and whoever shows it; the counters are read without a lock.
struct OlcProgress {
  std::atomic<bool> halt{false};
  std::atomic<std::int64_t> unitsDone{0};
  std::atomic<std::int64_t> unitsTotal{0};
};

struct OlcCallbacks {
  std::function<void(std::string_view)>
      status;  // "Computation halted", "Optimization completed"...
  // A triangle's best value grew by more than a sixteenth [km] (fai: the FAI triangle).
  std::function<void(bool fai, double km)> triangleImproved;
};

// The whole search on the calling thread, over the plausible fixes of points (PlausibleFixes;
// route indices are those of points): tables, closing table, free distance, out-and-return,
// triangles; refinement and scores. A halt ends it without a result with the status "Computation
// halted", "Max. distance search aborted", "Out-and-return search aborted" or "Triangle search
// aborted" (by the step); success ends with "Optimization completed". Gives 0, or -1 when halted
// or memory ran out.
int RunOlcSearch(std::span<const TrackPointRecord> points, OlcProgress& progress, OlcResult& result,
                 const OlcCallbacks& callbacks = {});

// The search thread of the "OLC statistics" dialog.
struct OlcSearch {
  TrackPoints points;
  OlcProgress progress;
  OlcCallbacks callbacks;  // set before StartOlcSearch; called on the search thread

  std::thread thread;
  std::atomic<bool> finished{false};
  mutable std::mutex mutex;  // guards what follows
  std::string status;
  std::string finalResult;  // "Best result is ..." once completed
  bool completed = false;
  OlcResult result;
};

// Takes points (at least 5) and starts the search thread. Gives 0, or -1 after the error box
// "Could not create optimisation thread" (caption "Initialize OLC statistics").
int StartOlcSearch(OlcSearch& search, TrackPoints points);
// Sets the halt flag; the search stops at its next check.
void HaltOlcSearch(OlcSearch& search);
// Halts the search and waits, 500 ms at a time, until its thread has ended.
void EndOlcSearch(OlcSearch& search);
// The share done [%], 100 once completed.
int OlcPercentDone(const OlcSearch& search);
// The progress field: "%d %%", or "Done:" at 100 %.
std::string OlcProgressText(const OlcSearch& search);
// The latest status text.
std::string OlcStatusText(const OlcSearch& search);
// True once the search finished with a result; fills result and finalText when given. The save
// buttons act only then.
bool OlcSearchCompleted(const OlcSearch& search, OlcResult* result = nullptr,
                        std::string* finalText = nullptr);

// The points the dialog works on. source 1: the raw IGC text kept from the last instrument
// download ("No raw IGC buffer stored", caption "OLC statistics", or the reader's error);
// source 0: the selected rows of the track log list ("No position(s) selected"). Fewer than 5
// points: "Number of positions must be 5 or more" (caption "Initialize OLC statistics dialog
// box"). Gives the count, or -1 after the error box.
int GatherOlcPoints(const TrackLog& log, int source, std::span<const int> selectedRows,
                    TrackPoints& points);
