#pragma once
// The colour gradient of coloured tracks (map and Google Earth): eight linear segments from
// magenta through yellow and green to blue, 400 positions in all, and the colour functions of
// the legend values.

#include "album/track/GpsPoint.h"

#include <array>
#include <vector>

// What a track's colour follows.
enum TLegendType : int { ltTrackNum, ltGpsAlt, ltVario, ltTrackSpeed, ltStartDistance };

struct TRgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const TRgb&) const = default;
  TColor ToColor() const;  // R + 256 G + 65536 B
  static TRgb FromColor(TColor color);
};

class TColorGradient {
 public:
  TColorGradient();

  // The colour of idx on a scale 0..maxI: idx = maxI is the magenta end, idx = 0 the blue end;
  // maxI = 0 gives magenta. Indices outside the scale take the nearer end.
  TRgb Lookup(int maxI, int idx) const;
  TColor GradFunc(int maxI, int idx) const { return Lookup(maxI, idx).ToColor(); }

  int BaseMax() const { return fBaseMax; }

 private:
  // Start R, G, B, end R, G, B, length.
  std::vector<std::array<int, 7>> fMatr;
  int fBaseMax = 0;
};

// The one gradient of the program.
const TColorGradient& ColorGradient();

// Altitude or speed between minValue and maxValue along the whole gradient.
TRgb CalcAltOrSpeedColor(double value, double minValue, double maxValue);
// Vertical speed: climbing from green-yellow towards magenta (positions 300 to 400), sinking
// from green towards blue (200 down to 0).
TRgb CalcVarioColor(double value, double minValue, double maxValue);
