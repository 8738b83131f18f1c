#include "devtool/protocols/brauniger/WaypointTransfer.h"

#include "devtool/core/Semicircles.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/SentenceText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace brauniger {

namespace {

constexpr char kReadCaption[] = "Read GPS waypoints";
constexpr double kDegree = std::numbers::pi / 180;

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string FirstWord(std::string_view s) {
  s = Trim(s);
  return std::string(s.substr(0, s.find(' ')));
}

}  // namespace

int ParseWaypointSentence(const std::string& sentence, WaypointRecord& w) {
  std::vector<std::string> f;
  if (SplitSentence(sentence, f) < 0 || f[0] != "$PBRWPS") return 1;
  if (f.size() < 8) return 2;
  double lat = 0, lon = 0;
  if (!ParseDegreesMinutes(f[1], f[2], true, lat) || std::fabs(lat) >= 90) return 3;
  if (!ParseDegreesMinutes(f[3], f[4], false, lon)) return 4;
  std::string_view altitude = Trim(f[7]);
  int metres = 0;
  bool negative = false;
  if (!altitude.empty() && altitude.front() == '-') {
    negative = true;
    altitude.remove_prefix(1);
  }
  if (altitude.empty() || altitude.size() > 6) return 5;
  for (char c : altitude) {
    if (c < '0' || c > '9') return 5;
    metres = metres * 10 + (c - '0');
  }
  w = WaypointRecord();
  w.latitude = RadiansToSemicircles(lat * kDegree);
  w.longitude = RadiansToSemicircles(lon * kDegree);
  w.altitude = negative ? -metres : metres;
  std::string id = Upper(FirstWord(f[5])).substr(0, kWaypointIdMax);
  if (id.empty()) id = Upper(FirstWord(f[6])).substr(0, kWaypointIdMax);
  if (id.empty()) id = "Z";
  w.identifier = id;
  w.comment = Upper(Trim(f[6])).substr(0, kWaypointCommentMax);
  return 0;
}

std::string WaypointStoreBody(const WaypointRecord& w) {
  char ns, ew;
  const std::string lat = DegreesMinutes(SemicirclesToRadians(w.latitude) / kDegree, true, ns);
  const std::string lon = DegreesMinutes(SemicirclesToRadians(w.longitude) / kDegree, false, ew);
  std::string name = SentenceFieldText(w.comment).substr(0, 17);
  name.resize(17, ' ');
  char body[128];
  std::snprintf(body, sizeof body, "PBRWPR,%s,%c,%s,%c,,%s,%04d", lat.c_str(), ns, lon.c_str(), ew,
                name.c_str(), std::clamp(w.altitude, 0, 9999));
  return body;
}

int ReadWaypoints(Link& link, Waypoints& waypoints) {
  GpsAccessBlock& block = link.Block();
  waypoints.clear();
  ShowAccessStatus(block, "Requesting waypoints");
  block.context.StartWaypointCounts();
  if (link.SendRequest("PBRWPS,") != 0) {
    ReportAccessError(block, "E304 COM port write error", kReadCaption);
    return -1;
  }
  for (;;) {
    if (block.context.Aborted()) {
      ShowAccessStatus(block, "Transfer aborted");
      return -1;
    }
    std::string sentence;
    const ReadResult r = link.ReadSentence(sentence, 1000, 199);
    if (r == ReadResult::PortError) {
      ReportAccessError(block, "E301 COM port read error", kReadCaption);
      return -1;
    }
    if (r == ReadResult::Timeout) break;
    WaypointRecord w;
    if (const int error = ParseWaypointSentence(sentence, w); error != 0) {
      ReportAccessError(block, FormatPercent("E302 Format error %", error), kReadCaption);
      return -1;
    }
    waypoints.push_back(std::move(w));
    if (waypoints.size() == 1) ShowAccessStatus(block, "Receiving waypoints");
    block.context.NotifyWaypointCount(static_cast<int>(waypoints.size()));
  }
  ShowAccessStatus(block, FormatPercent("% waypoints received", static_cast<int>(waypoints.size())));
  return static_cast<int>(waypoints.size());
}

int WriteWaypoints(Link& link, const Waypoints& waypoints) {
  GpsAccessBlock& block = link.Block();
  const int count = static_cast<int>(waypoints.size());
  for (int i = 0; i < count; ++i) {
    if (block.context.Aborted()) {
      ShowAccessStatus(block, "Transfer aborted");
      return -1;
    }
    if (link.SendSentence(WaypointStoreBody(waypoints[static_cast<std::size_t>(i)])) != 0) {
      ReportAccessError(block, "E400 COM port write error", "Upload waypoints");
      return -1;
    }
    ShowAccessStatus(block, FormatPercent("Waypoint % sent", i + 1));
    block.context.Notify(FormatPercent("Sent wpt %/%", i + 1, count));
    PauseWorker(block, 300);
  }
  ShowAccessStatus(block, FormatPercent("% waypoints sent", count));
  return count;
}

}  // namespace brauniger
