/*
 * Filters track fixes by the speed between them, asking the caller's speed(a, b) for any pair.
 * SpeedSpikeLimit sets a limit from a histogram of neighbour step speeds; SpeedSpikeKeep uses it
 * to grow a chain of kept fixes outward from a calm stretch, and ImpossibleFixes marks single
 * fixes no plausible speed reaches.
 */
#include "platform/SpeedSpikeRule.h"

#include <algorithm>
#include <array>

namespace platform {

double SpeedSpikeLimit(std::span<const double> stepSpeeds) {
  constexpr int kBuckets = 100;  // of 1 m/s each, then one for everything faster
  std::array<long long, kBuckets + 1> histogram{};
  for (double speed : stepSpeeds) {
    const double s = speed < kBuckets ? speed : kBuckets;  // not a number: the last bucket
    histogram[s > 0 ? std::size_t(s) : 0]++;
  }
  const long long fixes = static_cast<long long>(stepSpeeds.size()) + 1;
  // The limit bucket is where the running count reaches 95% of the fixes, one more than the steps:
  // 19 steps all at 5.4 m/s give remaining 19, reached in bucket 5, limit 16.
  long long remaining = fixes * 19 / 20;
  int bucket = kBuckets;
  for (int i = 0; i <= kBuckets; ++i) {
    remaining -= histogram[std::size_t(i)];
    if (remaining <= 0) {
      bucket = i;
      break;
    }
  }
  return 3.0 * bucket + 1;  // kHighestSpeedSpikeLimit at most
}

std::vector<bool> SpeedSpikeKeep(int count, const std::function<double(int, int)>& speed) {
  constexpr int kMinFixes = 20;
  const int n = std::max(count, 0);
  if (n < kMinFixes) return std::vector<bool>(std::size_t(n), true);

  std::vector<double> steps(std::size_t(n - 1));
  for (int i = 1; i < n; ++i)
    steps[std::size_t(i - 1)] = speed(i - 1, i);
  const double limit = SpeedSpikeLimit(steps);

  std::vector<bool> keep(std::size_t(n), false);
  // The anchor ends the first run of 10 consecutive steps under the limit; without one nothing is
  // kept.
  const int run = std::min(10, n - 1);
  int anchor = -1;
  for (int p = 1, streak = 0; p < n; ++p) {
    streak = steps[std::size_t(p - 1)] < limit ? streak + 1 : 0;
    if (streak >= run) {
      anchor = p;
      break;
    }
  }
  if (anchor < 0) return keep;

  // Between neighbours the step speeds are at hand; only past a dropped fix is one computed.
  keep[std::size_t(anchor)] = true;
  // Outward from the anchor, a fix is kept when its speed to the last kept fix is under the limit.
  for (int p = anchor - 1, last = anchor; p >= 0; --p)
    if ((last == p + 1 ? steps[std::size_t(p)] : speed(p, last)) < limit) {
      keep[std::size_t(p)] = true;
      last = p;
    }
  for (int p = anchor + 1, last = anchor; p < n; ++p)
    if ((last == p - 1 ? steps[std::size_t(p - 1)] : speed(last, p)) < limit) {
      keep[std::size_t(p)] = true;
      last = p;
    }
  return keep;
}

std::vector<bool> ImpossibleFixes(int count, const std::function<double(int, int)>& speed) {
  constexpr int kLookAhead = 10;
  const int n = std::max(count, 0);
  std::vector<bool> impossible(std::size_t(n), false);
  auto reach = [&](int a, int b) { return speed(a, b) <= kHighestSpeedSpikeLimit; };
  // Fix 0 alone is out of reach of a fix 1 that reaches fix 2; last then starts at -1, so fix 1 is
  // taken unchecked.
  if (n >= 3 && !reach(0, 1) && reach(1, 2)) impossible[0] = true;
  int last = n > 0 && impossible[0] ? -1 : 0;  // the last possible fix
  for (int k = 1; k < n; ++k) {
    if (last < 0 || reach(last, k)) {
      last = k;
      continue;
    }
    if (k == n - 1) {
      impossible[std::size_t(k)] = true;
      break;
    }
    int next = -1;
    for (int m = k + 1; m < n && m <= k + kLookAhead && next < 0; ++m)
      if (reach(last, m)) next = m;
    // k is dropped only when a fix within the next ten is reachable from the last possible fix but
    // not from k, as for a single spike; otherwise the jump counts as real.
    if (next >= 0 && !reach(k, next))
      impossible[std::size_t(k)] = true;
    else
      last = k;
  }
  return impossible;
}

}  // namespace platform
