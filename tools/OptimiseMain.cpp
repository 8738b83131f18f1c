// navdrop-optimise FILE.igc [--gap METRES] [--noloopopt]
//
// Reads an IGC file with the device tool's reader and prints one JSON line: the flight distance
// set (OptimiseFlight) and the OLC statistics (the full search, scored), with the original
// point indices, the legs [m] and the distances [m]; "ms" is the time of both computations.
// A file that cannot be read gives {"file": ..., "error": ...} and exit status 1.

#include "devtool/analysis/FlightOptimiser.h"
#include "devtool/analysis/OlcStatistics.h"
#include "devtool/tracklog/IgcFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Json(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // The unsigned copy is needed because char may be signed. Without it, bytes from 0x80 upward
    // would be negative and escaped as control characters.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Always three decimals: 1234.5 prints as 1234.500. snprintf truncates rather than writing past
// the buffer.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// {"points": [...], "legs_m": [...], "closing_m": ..., "distance_m": ..., "score": ...}
std::string Route(const OptimisedRoute& r, int legs, bool closing, const double* score) {
  std::string out = "{\"points\":[";
  for (int i = 0; i < r.count; ++i)
    out += (i ? "," : "") + std::to_string(r.index[i]);
  out += "],\"legs_m\":[";
  // Legs are written only for a route with points, so an empty route gives "legs_m":[] but still
  // prints its distance.
  for (int i = 0; r.count > 0 && i < legs; ++i)
    out += (i ? "," : "") + Number(r.legs[i]);
  out += "]";
  // Only closed routes (out-and-return and triangles) print the closing leg.
  if (closing) out += ",\"closing_m\":" + Number(r.closing);
  out += ",\"distance_m\":" + Number(r.distance);
  if (score) out += ",\"score\":" + Number(*score);
  return out + "}";
}

int Fail(const std::string& file, const std::string& error) {
  std::printf("{\"file\":%s,\"error\":%s}\n", Json(file).c_str(), Json(error).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file;
  OptimiseSettings settings;
  // The last argument that is not an option becomes the file, and atoi turns a non-numeric gap
  // into 0.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gap") == 0 && i + 1 < argc)
      settings.gapDistance = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--noloopopt") == 0)
      settings.noLoopOptimisation = true;
    else
      file = argv[i];
  }
  if (file.empty()) {
    std::fprintf(stderr, "usage: navdrop-optimise FILE.igc [--gap METRES] [--noloopopt]\n");
    return 2;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail(file, "Error opening file");
  std::stringstream bytes;
  // The whole file is read into memory. Binary mode hands the parser the line endings unchanged.
  bytes << in.rdbuf();
  IgcParseResult parsed;
  if (ParseIgcText(bytes.str(), parsed) < 0) return Fail(file, parsed.error);
  // Tracks with fewer than five positions are rejected before any timing starts.
  if (parsed.points.size() < 5) return Fail(file, "Number of positions must be 5 or more");

  // The timing covers both searches but not reading or parsing.
  const auto started = std::chrono::steady_clock::now();
  FlightDistanceSet set;
  if (OptimiseFlight(parsed.points, settings, nullptr, set) < 0)
    return Fail(file, "Memory allocation error");
  OlcProgress progress;
  OlcResult olc;
  if (RunOlcSearch(parsed.points, progress, olc) < 0) return Fail(file, "Memory allocation error");
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();

  std::string out = "{\"file\":" + Json(file) +
                    ",\"points\":" + std::to_string(parsed.points.size()) + ",\"ms\":" + Number(ms);
  out += ",\"distance_set\":{";
  // The open distances pass one leg fewer than their points: distance_5 has four legs. Closed
  // routes pass their legs and print the closing leg separately.
  out += "\"distance_2\":" + Route(set.distance2, 1, false, nullptr);
  out += ",\"distance_3\":" + Route(set.distance3, 2, false, nullptr);
  out += ",\"distance_4\":" + Route(set.distance4, 3, false, nullptr);
  out += ",\"distance_5\":" + Route(set.distance5, 4, false, nullptr);
  out += ",\"out_and_return\":" + Route(set.outAndReturn, 2, true, nullptr);
  out += ",\"free_triangle\":" + Route(set.freeTriangle, 3, true, nullptr);
  out += ",\"fai_triangle\":" + Route(set.faiTriangle, 3, true, nullptr);
  out += "},\"olc\":{";
  // Only the OLC free distance and the triangles carry a score; out_and_return prints none.
  out += "\"free_distance\":" + Route(olc.freeDistance, 4, false, &olc.freeDistanceScore);
  out += ",\"free_triangle\":" + Route(olc.freeTriangle, 3, true, &olc.freeTriangleScore);
  out += ",\"fai_triangle\":" + Route(olc.faiTriangle, 3, true, &olc.faiTriangleScore);
  out += ",\"out_and_return\":" + Route(olc.outAndReturn, 2, true, nullptr);
  // Any best value other than FreeDistance or FreeTriangle is printed as fai_triangle.
  const char* best = olc.best == OlcBest::FreeDistance   ? "free_distance"
                     : olc.best == OlcBest::FreeTriangle ? "free_triangle"
                                                         : "fai_triangle";
  out += ",\"best\":\"" + std::string(best) + "\"}}";
  std::printf("%s\n", out.c_str());
  return 0;
}
