/*
 * Maps a position on a fixed 400-step scale to a colour by walking eight linear segments, each
 * holding a start RGB, an end RGB and a length. It also turns legend values into such positions.
 * Lookup converts an index on any scale 0..maxI to a segment position. CalcAltOrSpeedColor and
 * CalcVarioColor choose maxI and idx, and both use the one gradient built on first use.
 */
#include "album/earth/ColorGradient.h"

#include "album/common/NumberText.h"

#include <algorithm>
#include <cmath>

// Packs red into the low byte, green into the next and blue above it; FromColor undoes this, so
// (1,2,3) becomes 0x030201 and back.
TColor TRgb::ToColor() const {
  return static_cast<TColor>(r) + 256u * static_cast<TColor>(g) + 65536u * static_cast<TColor>(b);
}

TRgb TRgb::FromColor(TColor color) {
  return {static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
          static_cast<int>((color >> 16) & 0xFF)};
}

TColorGradient::TColorGradient() {
  fMatr = {
      {255, 0, 255, 255, 155, 100, 60},   {255, 155, 100, 255, 255, 100, 40},
      {255, 255, 100, 235, 255, 100, 25}, {235, 255, 100, 175, 255, 100, 40},
      {175, 255, 100, 0, 255, 55, 35},    {0, 255, 55, 0, 255, 175, 40},
      {0, 255, 175, 0, 255, 255, 60},     {0, 255, 255, 0, 0, 255, 100},
  };
  // fBaseMax is the segments' summed length, 400 for this table.
  for (const auto& seg : fMatr)
    fBaseMax += seg[6];
}

TRgb TColorGradient::Lookup(int maxI, int idx) const {
  if (maxI == 0) return {255, 0, 255};
  // Reverses and rescales idx onto 0..fBaseMax-1: with maxI 400 and idx 200, exact is 200 * 399 /
  // 400 = 199.5, which rounds half-even to 200.
  const double exact = static_cast<double>(maxI - static_cast<double>(idx)) * (fBaseMax - 1) / maxI;
  // Values beyond the scale would fall outside every segment and leave no colour at all.
  int pos = static_cast<int>(RoundHalfEven(std::clamp(exact, 0.0, double(fBaseMax - 1))));
  // Subtracts each segment's length until pos falls inside one. Position 200 passes the first five
  // (60+40+25+40+35) and lands at 0 of the sixth, giving its start colour (0,255,55).
  for (const auto& seg : fMatr) {
    if (pos < seg[6]) {
      auto comp = [&](int start, int end) {
        return static_cast<int>(RoundHalfEven(double(pos) * (end - start) / seg[6] + start));
      };
      return {comp(seg[0], seg[3]), comp(seg[1], seg[4]), comp(seg[2], seg[5])};
    }
    pos -= seg[6];
  }
  const auto& last = fMatr.back();
  return {last[3], last[4], last[5]};
}

const TColorGradient& ColorGradient() {
  static const TColorGradient gradient;
  return gradient;
}

namespace {

int RoundToInt(double value) {
  // Clamping keeps the conversion to int in range for huge or infinite inputs.
  return static_cast<int>(RoundHalfEven(std::clamp(value, -1e9, 1e9)));
}

}  // namespace

TRgb CalcAltOrSpeedColor(double value, double minValue, double maxValue) {
  const double a = std::fabs(maxValue - minValue);
  // Spans under 400 are stretched to 400 positions so short ranges still use the whole gradient.
  // Altitudes 100..300 give c = 2, so 250 becomes index 300 of 400, which maps to position 100,
  // yellow (255,255,100). A span of about zero gives maxI 0 and so magenta.
  const double c = (a >= 400 || a <= 1e-12) ? 1 : 400 / a;
  return ColorGradient().Lookup(RoundToInt(a * c), RoundToInt(c * (value - minValue)));
}

TRgb CalcVarioColor(double value, double minValue, double maxValue) {
  double c;
  // Positive values fill indices 300..400 relative to maxValue, and other values fill 200 down to
  // 0 relative to minValue. Zero maps to index 200, which is position 200, green. A bound of zero
  // sends the value to index 0, the blue end.
  if (value > 0)
    c = std::fabs(maxValue) < 1e-9 ? 0 : value * 100 / maxValue + 300;
  else
    c = std::fabs(minValue) < 1e-9 ? 0 : 200 - std::fabs(value * 200 / minValue);
  return ColorGradient().Lookup(400, RoundToInt(c));
}
