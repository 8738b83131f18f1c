#pragma once
// Positions of the device tool: signed 32-bit semicircles, 2^31 semicircles = 180 degrees.

#include <cstdint>

// Rounds a value already scaled to semicircles half away from zero (2.5 -> 3, -2.5 -> -3) and
// wraps it into the 32-bit range, so +180 degrees (2^31) becomes -180 degrees (-2^31), the same
// meridian. Not-a-number gives 0. Protocols that scale with their own factor round through this.
std::int32_t RoundToSemicircles(double semicircles);

// angle [rad] x 2^31 / pi, rounded as above.
std::int32_t RadiansToSemicircles(double radians);
// angle [deg] x 2^31 / 180, rounded as above.
std::int32_t DegreesToSemicircles(double degrees);

// semicircles x pi / 2^31 [rad], and x 180 / 2^31 [deg].
double SemicirclesToRadians(std::int32_t semicircles);
double SemicirclesToDegrees(std::int32_t semicircles);
