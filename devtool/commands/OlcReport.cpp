#include "devtool/commands/OlcReport.h"

#include "devtool/core/Semicircles.h"
#include "devtool/core/Settings.h"
#include "devtool/tracklog/IgcFile.h"
#include "devtool/waypoints/PositionText.h"

#include <cstdio>

namespace {

std::string Format(const char* pattern, auto... values) {
  char buffer[200];
  std::snprintf(buffer, sizeof buffer, pattern, values...);
  return buffer;
}

void AddRoute(std::string& out, const char* title, std::span<const TrackPointRecord> points,
              const OptimisedRoute& route, bool triangle, double score) {
  out += title;
  out += "\n";
  if (route.count == 0) {
    out += "  not found\n\n";
    return;
  }
  for (int i = 0; i < route.count; ++i) {
    const int index = route.index[static_cast<std::size_t>(i)];
    if (index < 0 || index >= static_cast<int>(points.size())) continue;
    const TrackPointRecord& p = points[static_cast<std::size_t>(index)];
    const CalendarTime t = GpsTimeToCalendar(p.time);
    out +=
        Format("  %c %6d  %02d:%02d:%02d  %s  %s", 'A' + i, index + 1, t.hour, t.minute, t.second,
               FormatPosition(SemicirclesToHundredths(p.latitude), Axis::Latitude).c_str(),
               FormatPosition(SemicirclesToHundredths(p.longitude), Axis::Longitude).c_str());
    if (!triangle && i > 0 && i - 1 < 4)
      out += Format("  %.2f km", route.legs[static_cast<std::size_t>(i - 1)] / 1000);
    out += "\n";
  }
  if (triangle) {
    double perimeter = 0;
    for (int i = 0; i < 3; ++i)
      perimeter += route.legs[static_cast<std::size_t>(i)];
    for (int i = 0; i < 3; ++i)
      out += Format("  Leg %d: %.2f km (%.2f %%)\n", i + 1,
                    route.legs[static_cast<std::size_t>(i)] / 1000,
                    perimeter > 0 ? route.legs[static_cast<std::size_t>(i)] * 100 / perimeter : 0);
    out += Format("  Perimeter: %.2f km  Closing: %.2f km  Distance: %.2f km\n", perimeter / 1000,
                  route.closing / 1000, route.distance / 1000);
  } else {
    out += Format("  Distance: %.2f km\n", route.distance / 1000);
  }
  if (score >= 0) out += Format("  Points: %.2f\n", score);
  out += "\n";
}

}  // namespace

std::string OlcResultText(std::span<const TrackPointRecord> points, const OlcResult& r) {
  std::string out;
  AddRoute(out, "Free distance", points, r.freeDistance, false, r.freeDistanceScore);
  AddRoute(out, "Free triangle", points, r.freeTriangle, true, r.freeTriangleScore);
  AddRoute(out, "FAI triangle", points, r.faiTriangle, true, r.faiTriangleScore);
  AddRoute(out, "Out-and-return", points, r.outAndReturn, false, -1);
  return out;
}

std::string ClaimIgcText(const TrackLog& log, std::span<const TrackPointRecord> points) {
  if (!log.signedIgc.empty()) return log.signedIgc;
  IgcWriteInput in;
  in.points = points;
  in.origin = log.description.origin;
  in.sign = log.description.origin == kOriginDownload;
  in.pilot = SettingText(Setting::IgcPilotName);
  in.gliderType = SettingText(Setting::IgcGliderType);
  in.gliderId = SettingText(Setting::IgcGliderId);
  in.competitionId = SettingText(Setting::IgcContestId);
  in.competitionClass = SettingText(Setting::IgcClass);
  in.site = SettingText(Setting::IgcSite);
  in.productDescription = log.description.productDescription;
  in.downloadTime = log.downloadTime;
  std::string text;
  if (WriteIgcText(in, text) < 0) return {};
  return text;
}
