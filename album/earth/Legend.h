#pragma once
// The legend of coloured tracks: the range of the value the colour follows (in display units),
// a band of values the user highlights in red, and the point colours the map draws with.

#include "album/earth/ColorGradient.h"

class TGpsTrackList;

class TLegend {
 public:
  TLegendType LegendType = ltTrackNum;
  double MinValue = 0, MaxValue = 0;  // display units
  // Values strictly between these two are drawn red; equal values highlight nothing.
  double BandLow = 0, BandHigh = 0;

  // The range of the list's values for the legend type, in display units.
  void UpdateLegendMinMax(const TGpsTrackList& tracks);
  // The colour of a value (display units; for ltTrackNum the track number from 1).
  TRgb GetColor(double value) const;
  // Every point's color from its value; ltStartDistance leaves the colours as they are.
  void CalculateColors(TGpsTrackList& tracks) const;
  // The value at a share 0..1 of the legend's width (left: MinValue).
  double ValueAt(double share) const { return MinValue + share * (MaxValue - MinValue); }
};
