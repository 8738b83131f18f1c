#pragma once
// The speed-spike rule, shared by the device tool's speed analysis filter and the album's check
// for impossible fixes: a fix that can only be reached at a speed no aircraft or walker has is
// dropped. Each program gives the speeds from its own distances.

#include <functional>
#include <span>
#include <vector>

namespace platform {

// The highest limit the rule gives [m/s]: faster than any aircraft or walker that logs a track.
constexpr double kHighestSpeedSpikeLimit = 301;

// The limit [m/s] for a track of stepSpeeds.size() + 1 fixes whose consecutive steps were
// travelled at stepSpeeds [m/s]: 3 i + 1, where i is the 1 m/s bucket (every speed from 100 m/s
// on, and one that is no number, in the last one, i = 100) in which the running count of steps,
// slowest first, reaches 95 % of the fix count (n x 19 div 20).
double SpeedSpikeLimit(std::span<const double> stepSpeeds);

// Which of count fixes the rule keeps. speed(a, b) gives the speed [m/s] between fixes a and b
// (in either order, 0 for equal times). With the limit of the step speeds, the anchor is the
// first fix that ends min(10, count - 1) consecutive steps below the limit; from it, walking
// back and then forward, a fix is kept when the speed from the last kept fix is below the limit.
// Fewer than 20 fixes are all kept; without an anchor none is.
std::vector<bool> SpeedSpikeKeep(int count, const std::function<double(int, int)>& speed);

// Which of count fixes their neighbours prove impossible: reaching the fix from the last possible
// fix before it and leaving it for the next fix that one can reach (within 10 fixes) both need
// more than kHighestSpeedSpikeLimit. The first fix is impossible when it cannot reach the second
// but the second can reach the third; the last one when the last possible fix cannot reach it.
// A fix that the following fixes agree with (a real jump in the log) stays possible. The limit
// is the rule's highest, not the track's own: where most steps are standstill (fixes logged
// twice with one time) the track's limit falls to 1 m/s and SpeedSpikeKeep drops real fixes.
std::vector<bool> ImpossibleFixes(int count, const std::function<double(int, int)>& speed);

}  // namespace platform
