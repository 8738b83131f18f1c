#include "devtool/core/Semicircles.h"

#include <cmath>
#include <numbers>

namespace {
constexpr double kTwoPow31 = 2147483648.0;
constexpr double kTwoPow32 = 4294967296.0;
}  // namespace

std::int32_t RoundToSemicircles(double semicircles) {
  if (!std::isfinite(semicircles)) return 0;
  double r = std::round(semicircles);  // half away from zero
  if (r >= kTwoPow31 || r < -kTwoPow31) {
    r = std::fmod(r, kTwoPow32);  // exact for whole numbers; result in (-2^32, 2^32)
    if (r >= kTwoPow31) r -= kTwoPow32;
    if (r < -kTwoPow31) r += kTwoPow32;
  }
  return static_cast<std::int32_t>(r);
}

std::int32_t RadiansToSemicircles(double radians) {
  return RoundToSemicircles(radians * (kTwoPow31 / std::numbers::pi));
}

std::int32_t DegreesToSemicircles(double degrees) {
  return RoundToSemicircles(degrees * (kTwoPow31 / 180.0));
}

double SemicirclesToRadians(std::int32_t semicircles) {
  return semicircles * (std::numbers::pi / kTwoPow31);
}

double SemicirclesToDegrees(std::int32_t semicircles) {
  return semicircles * (180.0 / kTwoPow31);
}
