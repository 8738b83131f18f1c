/*
 * Runs the OLC statistics search on a worker thread and lets the dialog poll its state.
 * SearchFixes builds the tables, searches the reduced points for the free distance, out-and-return
 * and triangles, refines each route against the full track and scores it. RunOlcSearch first drops
 * implausible fixes and maps the routes back to the given indices. StartOlcSearch shares the
 * progress atomics, plus a mutex-guarded status, completion flag and result, with the polling
 * functions. Because the thread refers to the OlcSearch itself, EndOlcSearch has to join the
 * thread before that object is restarted or destroyed.
 */
#include "devtool/analysis/OlcStatistics.h"

#include "devtool/analysis/FlightSearch.h"
#include "devtool/core/DriverUi.h"
#include "devtool/tracklog/IgcFile.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <system_error>

namespace {

double Points(const OptimisedRoute& route, double perKm) {
  // Metres are divided by 1000 and scaled per kilometre, so 123400 m gives 123.4 x perKm. A route
  // with count 0 scores 0.
  return route.count > 0 ? route.distance / 1000 * perKm : 0;
}

}  // namespace

OlcBest ChooseOlcBest(double freeDistance, double freeTriangle, double faiTriangle) {
  // Ties go to the FAI triangle over free distance, and to the FAI triangle over an equal free
  // triangle. When free distance only equals the free triangle, free distance is never chosen:
  // (100, 100, 50) gives FreeTriangle, and (100, 90, 100) gives FaiTriangle.
  if (freeDistance > freeTriangle)
    return faiTriangle >= freeDistance ? OlcBest::FaiTriangle : OlcBest::FreeDistance;
  return freeTriangle > faiTriangle ? OlcBest::FreeTriangle : OlcBest::FaiTriangle;
}

std::string OlcBestText(OlcBest best, double points) {
  const char* name = best == OlcBest::FreeDistance   ? "free distance"
                     : best == OlcBest::FreeTriangle ? "free triangle"
                                                     : "FAI triangle";
  char text[100];
  std::snprintf(text, sizeof text, "Best result is %s with %.2f points", name, points);
  return text;
}

namespace {

int SearchFixes(std::span<const TrackPointRecord> points, OlcProgress& progress, OlcResult& result,
                const OlcCallbacks& callbacks) {
  // Reset first, so a halted or failed search leaves an empty result.
  result = OlcResult{};
  auto say = [&callbacks](std::string_view text) {
    if (callbacks.status) callbacks.status(text);
  };
  SearchControl control;
  control.halted = [&progress] { return progress.halt.load(std::memory_order_relaxed); };
  control.units = &progress.unitsDone;
  const int n = static_cast<int>(std::min<std::size_t>(points.size(), kMaxReducedPoints));
  progress.unitsDone = 0;
  // n matches the count BuildFlightTables reduces to, so the total covers the table pass and the
  // triangle search.
  progress.unitsTotal = TableUnits(n) + TripleUnits(n);

  FlightTables tables;
  const int built = BuildFlightTables(points, true, control, tables);
  if (built == -1) {
    say("Computation halted");
    return -1;
  }
  // Any other negative result from BuildFlightTables means an allocation failed.
  if (built < 0) {
    say("Could not allocate memory for distance table");
    return -1;
  }

  // BestDistanceRoute takes no control, so a halt is checked here before it runs.
  if (control.Halted()) {
    say("Max. distance search aborted");
    return -1;
  }
  const ReducedRoute freeDistance = BestDistanceRoute(tables, 5);

  ReducedRoute outAndReturn;
  if (SearchOutAndReturnOlc(tables, control, outAndReturn) < 0) {
    say("Out-and-return search aborted");
    return -1;
  }

  TriangleSearchOptions options;
  options.rules = TriangleRules::Olc;
  if (callbacks.triangleImproved)
    options.improved = [&callbacks](bool fai, const ReducedRoute& route) {
      // Triangle values in metres are passed on to the callback in kilometres.
      callbacks.triangleImproved(fai, route.value / 1000.0);
    };
  ReducedRoute freeTriangle, faiTriangle;
  if (SearchTriangles(tables, options, control, freeTriangle, faiTriangle) < 0) {
    say("Triangle search aborted");
    return -1;
  }

  result.freeDistance = RefineRoute(points, tables, freeDistance, RefineRule::Distance);
  result.outAndReturn = RefineRoute(points, tables, outAndReturn, RefineRule::OlcOutAndReturn);
  result.freeTriangle = RefineRoute(points, tables, freeTriangle, RefineRule::OlcTriangle);
  // The best FAI triangle may lie near the best free one where the table's whole metres judged
  // the leg shares too strictly: both are refined.
  const ReducedRoute faiStarts[] = {faiTriangle, freeTriangle};
  result.faiTriangle = RefineBestRoute(points, tables, faiStarts, RefineRule::OlcFaiTriangle);
  result.freeDistanceScore = Points(result.freeDistance, kFreeDistancePointsPerKm);
  result.freeTriangleScore = Points(result.freeTriangle, kFreeTrianglePointsPerKm);
  result.faiTriangleScore = Points(result.faiTriangle, kFaiTrianglePointsPerKm);
  result.best =
      ChooseOlcBest(result.freeDistanceScore, result.freeTriangleScore, result.faiTriangleScore);
  result.bestScore = result.best == OlcBest::FreeDistance   ? result.freeDistanceScore
                     : result.best == OlcBest::FreeTriangle ? result.freeTriangleScore
                                                            : result.faiTriangleScore;
  // The total is set here because the searches need not report every unit, so the percentage
  // reaches 100.
  progress.unitsDone = progress.unitsTotal.load();
  say("Optimization completed");
  return 0;
}

}  // namespace

int RunOlcSearch(std::span<const TrackPointRecord> points, OlcProgress& progress, OlcResult& result,
                 const OlcCallbacks& callbacks) {
  TrackPoints kept;
  std::vector<int> original;
  // When PlausibleFixes gives false, the given points are searched unchanged. Otherwise the kept
  // fixes are searched and every route is mapped back through original, even after a failed
  // search.
  if (!PlausibleFixes(points, kept, original))
    return SearchFixes(points, progress, result, callbacks);
  const int status = SearchFixes(kept, progress, result, callbacks);
  for (OptimisedRoute* r :
       {&result.freeDistance, &result.freeTriangle, &result.faiTriangle, &result.outAndReturn})
    ToOriginalIndices(*r, original);
  return status;
}

int StartOlcSearch(OlcSearch& search, TrackPoints points) {
  // A joinable thread object cannot be assigned a new thread, so a running search is halted and
  // joined first.
  if (search.thread.joinable()) EndOlcSearch(search);
  search.points = std::move(points);
  search.finished = false;
  search.progress.halt = false;
  {
    std::lock_guard lock(search.mutex);
    search.completed = false;
    search.status.clear();
    search.finalResult.clear();
  }
  try {
    search.thread = std::thread([&search] {
      // The copy wraps status so that each text is stored under the mutex for OlcStatusText and
      // then passed on to the dialog's own callback.
      OlcCallbacks callbacks = search.callbacks;
      callbacks.status = [&search](std::string_view text) {
        {
          std::lock_guard lock(search.mutex);
          search.status = std::string(text);
        }
        if (search.callbacks.status) search.callbacks.status(text);
      };
      OlcResult result;
      const int r = RunOlcSearch(search.points, search.progress, result, callbacks);
      {
        std::lock_guard lock(search.mutex);
        // A result and its final text are published only on success. finished is set after the
        // lock whatever the outcome.
        if (r == 0) {
          search.result = result;
          search.completed = true;
          search.finalResult = OlcBestText(result.best, result.bestScore);
        }
      }
      search.finished = true;
    });
  } catch (const std::system_error&) {
    search.finished = true;
    ShowErrorBox("Initialize OLC statistics", "Could not create optimisation thread");
    return -1;
  }
  return 0;
}

void HaltOlcSearch(OlcSearch& search) {
  // This only raises the flag; the search stops at its next poll of control.
  search.progress.halt = true;
}

void EndOlcSearch(OlcSearch& search) {
  HaltOlcSearch(search);
  // Waits in 500 ms steps until the worker has set finished, then joins it.
  while (search.thread.joinable() && !search.finished)
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (search.thread.joinable()) search.thread.join();
}

int OlcPercentDone(const OlcSearch& search) {
  if (OlcSearchCompleted(search)) return 100;
  const std::int64_t total = search.progress.unitsTotal.load(std::memory_order_relaxed);
  const std::int64_t done = search.progress.unitsDone.load(std::memory_order_relaxed);
  // Before a total is set the progress reads 0; after that it is capped at 100.
  if (total <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>(100, done * 100 / total));
}

std::string OlcProgressText(const OlcSearch& search) {
  const int percent = OlcPercentDone(search);
  if (percent >= 100) return "Done:";
  return std::to_string(percent) + " %";
}

std::string OlcStatusText(const OlcSearch& search) {
  std::lock_guard lock(search.mutex);
  return search.status;
}

bool OlcSearchCompleted(const OlcSearch& search, OlcResult* result, std::string* finalText) {
  std::lock_guard lock(search.mutex);
  if (!search.completed) return false;
  // Null pointers skip the copies, so the call then only tests completion.
  if (result) *result = search.result;
  if (finalText) *finalText = search.finalResult;
  return true;
}

int GatherOlcPoints(const TrackLog& log, int source, std::span<const int> selectedRows,
                    TrackPoints& points) {
  points.clear();
  try {
    // Source 1 parses the stored signed IGC text; any other source copies the selected log rows,
    // skipping rows out of range.
    if (source == 1) {
      if (log.signedIgc.empty()) {
        ShowErrorBox("OLC statistics", "No raw IGC buffer stored");
        return -1;
      }
      IgcParseResult parsed;
      if (ParseIgcText(log.signedIgc, parsed) < 0) {
        ShowErrorBox("OLC statistics", parsed.error);
        return -1;
      }
      points = std::move(parsed.points);
    } else {
      for (int row : selectedRows)
        if (row >= 0 && row < static_cast<int>(log.points.size()))
          points.push_back(log.points[row]);
      if (points.empty()) {
        ShowErrorBox("OLC statistics", "No position(s) selected");
        return -1;
      }
    }
  } catch (const std::exception&) {
    ShowErrorBox("Initialize OLC statistics dialog box",
                 "Could not allocate memory for distance table");
    return -1;
  }
  // Fewer than five positions empties points and gives -1; otherwise the count is given.
  if (points.size() < 5) {
    ShowErrorBox("Initialize OLC statistics dialog box", "Number of positions must be 5 or more");
    points.clear();
    return -1;
  }
  return static_cast<int>(points.size());
}
