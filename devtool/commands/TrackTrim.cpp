/*
 * Finds where flying starts and ends in a track log and cuts the points outside, keeping an undo
 * copy. FindTrimBounds runs the take-off location test first and starts the sphere and speed tests
 * from its point; it then searches back from the end for the landing. TrimTrack asks the user with
 * TrimQuestionText before cutting. The ten parameters pass between the settings, the dialog's
 * fields and TrimParameters in one fixed order.
 */
#include "devtool/commands/TrackTrim.h"

#include "devtool/analysis/Ellipsoid.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/core/StatusText.h"
#include "devtool/core/TransferContext.h"

#include <cmath>
#include <cstdint>

namespace {

using Span = std::span<const TrackPointRecord>;

std::int64_t Seconds(Span p, std::size_t from, std::size_t to) {
  return std::int64_t{p[to].time} - std::int64_t{p[from].time};
}

double Distance(Span p, std::size_t a, std::size_t b) {
  return EllipsoidDistance(p[a], p[b]);
}

// Take-off location: the first a whose window of span seconds holds more than one point, all
// within distance of each other.
std::size_t TakeoffLocation(Span p, const TrimParameters& t) {
  const std::size_t n = p.size();
  if (t.startInterval == 0 || t.startDistance == 0 || n < 2) return 0;
  // For each candidate a, w grows to the last point at most startInterval seconds after a. With 1
  // s points and startInterval 10, a=0 gives w=10, and all 55 pairs among those 11 points are
  // measured.
  for (std::size_t a = 0; a + 1 < n; ++a) {
    std::size_t w = a;
    while (w + 1 < n && Seconds(p, a, w + 1) <= std::int64_t{t.startInterval})
      ++w;
    if (w == a) continue;
    bool close = true;
    for (std::size_t i = a; i <= w && close; ++i)
      for (std::size_t j = i + 1; j <= w && close; ++j)
        close = Distance(p, i, j) <= t.startDistance;
    if (close) return a;
  }
  // If no window qualifies, the take-off location falls back to the first point.
  return 0;
}

// The smallest k in [low, high) with t[at] - t[k] <= adjust, or high when there is none.
std::size_t AdjustBack(Span p, std::size_t low, std::size_t high, std::size_t at,
                       std::uint32_t adjust) {
  // The scan goes forward from low, so the earliest point within adjust seconds of at wins. E.g.
  // with points 1 s apart, at=100 and adjust 60 give k=40 when low<=40.
  for (std::size_t k = low; k < high; ++k)
    if (Seconds(p, k, at) <= std::int64_t{adjust}) return k;
  return high;
}

std::size_t StartSphere(Span p, std::size_t l, const TrimParameters& t) {
  if (t.sphereRadius == 0 || p.size() - l <= 1) return l;
  for (std::size_t b = l + 1; b < p.size(); ++b) {
    const double d = Distance(p, l, b);
    const double h = (p[b].gpsAltitude - p[l].gpsAltitude) / 10.0;
    // The start moves back to the earliest point at most sphereAdjust seconds before the first
    // point outside the sphere, but never before l.
    if (std::sqrt(d * d + h * h) >= t.sphereRadius) return AdjustBack(p, l, b, b, t.sphereAdjust);
  }
  return l;
}

std::size_t TakeoffSpeed(Span p, std::size_t l, const TrimParameters& t) {
  if (t.takeoffSpeed == 0 || t.takeoffInterval == 0 || p.size() - l <= 1) return l;
  for (std::size_t i = l; i + 1 < p.size(); ++i) {
    std::size_t j = i + 1;
    while (j < p.size() && Seconds(p, i, j) < std::int64_t{t.takeoffInterval})
      ++j;
    if (j == p.size()) break;  // no later point ends a full span
    if (Distance(p, i, j) / double(Seconds(p, i, j)) >= t.takeoffSpeed)
      return AdjustBack(p, l, i, j, t.takeoffAdjust);
  }
  return l;
}

std::size_t Landing(Span p, std::size_t start, const TrimParameters& t) {
  const std::size_t n = p.size();
  if (t.landingSpeed == 0 || t.landingInterval == 0 || n - start <= 1) return n - 1;
  // e walks back from the last point. For each e, i goes back until the span before e reaches
  // landingInterval seconds or start is reached.
  for (std::size_t e = n - 1; e > start; --e) {
    std::size_t i = e - 1;
    while (i > start && Seconds(p, i, e) < std::int64_t{t.landingInterval})
      --i;
    // Near the start the span may stay short; such an e is skipped rather than judged on too
    // little time.
    if (Seconds(p, i, e) < std::int64_t{t.landingInterval}) continue;
    if (Distance(p, i, e) / double(Seconds(p, i, e)) > t.landingSpeed) {
      std::size_t k = n - 1;
      // k stops at the latest point at most landingAdjust seconds after e, never before e. E.g.
      // with 1 s points, e=200 and adjust 10 give k=210.
      while (k > e && Seconds(p, e, k) > std::int64_t{t.landingAdjust})
        --k;
      return k;
    }
  }
  return n - 1;
}

std::string MinutesSeconds(std::int64_t seconds) {
  // Negative spans show as zero; 125 seconds gives 2 minutes and 5 seconds.
  if (seconds < 0) seconds = 0;
  return FormatPercent("%m %s", seconds / 60, seconds % 60);
}

}  // namespace

TrimParameters TrimParametersFromSettings() {
  TrimParameters p;
  p.startInterval = SettingNumber(Setting::TrimTrackStartInterval);
  p.startDistance = SettingNumber(Setting::TrimTrackStartDistance);
  p.takeoffSpeed = SettingNumber(Setting::TrimTrackTakeoffSpeed);
  p.takeoffInterval = SettingNumber(Setting::TrimTrackTakeoffInterval);
  p.takeoffAdjust = SettingNumber(Setting::TrimTrackTakeoffAdjust);
  p.sphereRadius = SettingNumber(Setting::TrimTrackSphereRadius);
  p.sphereAdjust = SettingNumber(Setting::TrimTrackSphereAdjust);
  p.landingSpeed = SettingNumber(Setting::TrimTrackLandingSpeed);
  p.landingInterval = SettingNumber(Setting::TrimTrackLandingInterval);
  p.landingAdjust = SettingNumber(Setting::TrimTrackLandingAdjust);
  return p;
}

void StoreTrimParameters(const TrimParameters& p) {
  SetSettingNumber(Setting::TrimTrackStartInterval, p.startInterval);
  SetSettingNumber(Setting::TrimTrackStartDistance, p.startDistance);
  SetSettingNumber(Setting::TrimTrackTakeoffSpeed, p.takeoffSpeed);
  SetSettingNumber(Setting::TrimTrackTakeoffInterval, p.takeoffInterval);
  SetSettingNumber(Setting::TrimTrackTakeoffAdjust, p.takeoffAdjust);
  SetSettingNumber(Setting::TrimTrackSphereRadius, p.sphereRadius);
  SetSettingNumber(Setting::TrimTrackSphereAdjust, p.sphereAdjust);
  SetSettingNumber(Setting::TrimTrackLandingSpeed, p.landingSpeed);
  SetSettingNumber(Setting::TrimTrackLandingInterval, p.landingInterval);
  SetSettingNumber(Setting::TrimTrackLandingAdjust, p.landingAdjust);
}

void ResetTrimSettings() {
  // The ten trim values take their defaults from TrimParameters; the four cylinder settings take
  // theirs from the settings table.
  StoreTrimParameters(TrimParameters{});
  for (Setting s : {Setting::TrimTrackSylinderRadius, Setting::TrimTrackSylinderTop,
                    Setting::TrimTrackSylinderBottom, Setting::TrimTrackSylinderAdjust})
    SetSettingNumber(s, SettingInfo(s).defaultNumber);
}

TrimBounds FindTrimBounds(Span points, const TrimParameters& parameters) {
  if (points.empty()) return {};
  const std::size_t l = TakeoffLocation(points, parameters);
  // The earlier of the take-off tests that are on: one that is off must not hide the other.
  const bool sphere = parameters.sphereRadius != 0;
  const bool speed = parameters.takeoffSpeed != 0 && parameters.takeoffInterval != 0;
  std::size_t start = l;
  if (sphere && speed)
    start = std::min(StartSphere(points, l, parameters), TakeoffSpeed(points, l, parameters));
  else if (sphere)
    start = StartSphere(points, l, parameters);
  else if (speed)
    start = TakeoffSpeed(points, l, parameters);
  return {start, Landing(points, start, parameters)};
}

std::string TrimQuestionText(Span points, const TrimBounds& b) {
  if (points.empty()) return {};
  // The first span runs from the first point to the kept start, the second from the kept end to
  // the last point.
  return "Remove " + MinutesSeconds(Seconds(points, 0, b.first)) + " from start\nRemove " +
         MinutesSeconds(Seconds(points, b.last, points.size() - 1)) + " from finish";
}

int TrimTrack(TrackLog& log, TrimUndo& undo, const TrimParameters& parameters,
              ITransferContext* status) {
  constexpr const char* kCaption = "Trim track";
  if (log.points.empty()) {
    ShowErrorBox(kCaption, "No track to trim");
    return -1;
  }
  const TrimBounds bounds = FindTrimBounds(log.points, parameters);
  if (ShowQuestionBox(kCaption, TrimQuestionText(log.points, bounds)) != platform::mbOK) return 0;
  try {
    undo.points = log.points;
  } catch (const std::bad_alloc&) {
    undo.points.reset();
    ShowErrorBox(kCaption, "Memory allocation error");
    return -1;
  }
  TrackPoints& p = log.points;
  // The tail is cut first so that bounds.first still indexes the same point when the head is cut.
  p.erase(p.begin() + static_cast<std::ptrdiff_t>(bounds.last) + 1, p.end());
  p.erase(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(bounds.first));
  // The new first point starts a segment, since the points before it are gone.
  if (!p.empty()) p.front().flags |= kPointNewSegment;
  if (status) status->SetStatus(FormatPercent("% positions", p.size()));
  return 1;
}

int UndoTrimTrack(TrackLog& log, TrimUndo& undo, ITransferContext* status) {
  if (!undo.points || undo.points->empty()) {
    ShowErrorBox("Undo trim track", "No track to restore");
    return -1;
  }
  log.points = std::move(*undo.points);
  undo.points.reset();
  if (status) status->SetStatus(FormatPercent("% positions", log.points.size()));
  return 0;
}

TrimFields TrimFieldsOf(const TrimParameters& p) {
  const std::uint32_t values[] = {
      p.startInterval, p.startDistance, p.takeoffSpeed, p.takeoffInterval, p.takeoffAdjust,
      p.sphereRadius,  p.sphereAdjust,  p.landingSpeed, p.landingInterval, p.landingAdjust};
  TrimFields fields;
  for (std::size_t i = 0; i < fields.size(); ++i)
    fields[i] = std::to_string(values[i]);
  return fields;
}

int CheckTrimFields(const TrimFields& fields, TrimParameters& p) {
  std::array<std::uint32_t, 10> values{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::string_view text = fields[i];
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t");
    // An empty or all-blank field is bad; the number given is the field's position counted from 1.
    if (first == std::string_view::npos) return static_cast<int>(i + 1);
    text = text.substr(first, last - first + 1);
    std::uint64_t value = 0;
    for (char c : text) {
      // A value above 429496729 before another digit is refused at once. So "4294967295" is
      // accepted, while "4294967296" fails at the range check below.
      if (c < '0' || c > '9' || value > 0xFFFFFFFFull / 10) return static_cast<int>(i + 1);
      value = value * 10 + std::uint64_t(c - '0');
    }
    if (value > 0xFFFFFFFFull) return static_cast<int>(i + 1);
    values[i] = static_cast<std::uint32_t>(value);
  }
  // The parameters are assigned only after all ten fields pass, so a bad field leaves them
  // unchanged.
  p = {values[0], values[1], values[2], values[3], values[4],
       values[5], values[6], values[7], values[8], values[9]};
  return 0;
}

int EditTrimParameters(ITrimSetupDialog& dialog) {
  TrimFields fields = TrimFieldsOf(TrimParametersFromSettings());
  for (;;) {
    const std::optional<TrimFields> typed = dialog.Ask(fields);
    if (!typed) return -1;
    TrimParameters parameters;
    if (const int bad = CheckTrimFields(*typed, parameters); bad != 0) {
      ShowErrorBox("Check parameters", FormatPercent("Parameter % error", bad));
      // The next round shows what was typed, not the stored values, so the user can correct the
      // bad field.
      fields = *typed;
      continue;
    }
    StoreTrimParameters(parameters);
    return 0;
  }
}
