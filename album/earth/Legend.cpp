/*
 * Keeps the legend's value range in display units and turns values into colours.
 * UpdateLegendMinMax reads the list's ranges, GetColor maps one value, and CalculateColors stores
 * each point's colour. Point values are converted to the same units as the range, so the two
 * agree. Values inside the highlight band are drawn red instead of taking a gradient colour.
 */
#include "album/earth/Legend.h"

#include "album/common/NumberText.h"
#include "album/locale/Options.h"
#include "album/track/GpsTrackList.h"

#include <algorithm>

void TLegend::UpdateLegendMinMax(const TGpsTrackList& tracks) {
  const TOptions& o = Options();
  switch (LegendType) {
    case ltGpsAlt:
      MinValue = o.FromBase(utAltitude, tracks.MinHeight);
      MaxValue = o.FromBase(utAltitude, tracks.MaxHeight);
      break;
    case ltVario:
      MinValue = o.FromBase(utVario, tracks.MinVario);
      MaxValue = o.FromBase(utVario, tracks.MaxVario);
      break;
    case ltTrackSpeed:
      MinValue = o.FromBase(utSpeed, tracks.MinSpeed);
      MaxValue = o.FromBase(utSpeed, tracks.MaxSpeed);
      break;
    case ltTrackNum:
      // Tracks are numbered from 1; an empty list gives 0..0.
      MinValue = tracks.Count() > 0 ? 1 : 0;
      MaxValue = tracks.Count();
      break;
    case ltStartDistance:
      MinValue = MaxValue = 0;
      break;
  }
}

TRgb TLegend::GetColor(double value) const {
  // The test is strict, so the band edges and an empty band (BandLow equal to BandHigh) keep their
  // gradient colours.
  if (value > std::min(BandLow, BandHigh) && value < std::max(BandLow, BandHigh))
    return {255, 0, 0};
  switch (LegendType) {
    case ltTrackNum: {
      // Track 1 is the blue end and the last track the magenta end, as in the KML documents.
      const qint64 span = RoundHalfEven(MaxValue - MinValue);
      const qint64 index = RoundHalfEven(value - MinValue);
      // Clamping keeps the int conversions in range. With range 1..3, value 1 gives index 0 of
      // span 2, the blue end, and value 3 gives index 2, the magenta end.
      return ColorGradient().Lookup(static_cast<int>(std::clamp<qint64>(span, 0, 1 << 20)),
                                    static_cast<int>(std::clamp<qint64>(index, -1, 1 << 20)));
    }
    case ltGpsAlt:
    case ltTrackSpeed:
      return CalcAltOrSpeedColor(value, MinValue, MaxValue);
    case ltVario:
      return CalcVarioColor(value, MinValue, MaxValue);
    case ltStartDistance:
      break;
  }
  // ltStartDistance gives black here; CalculateColors leaves those points' colours unchanged.
  return {0, 0, 0};
}

void TLegend::CalculateColors(TGpsTrackList& tracks) const {
  if (LegendType == ltStartDistance) return;
  const TOptions& o = Options();
  for (int t = 0; t < tracks.Count(); ++t) {
    for (TGpsPoint& p : tracks[t].Points) {
      double value = 0;
      switch (LegendType) {
        case ltGpsAlt:
          // Converted from base units the same way as the range, so GetColor compares like with
          // like.
          value = o.FromBase(utAltitude, p.altitude);
          break;
        case ltVario:
          value = o.FromBase(utVario, p.calcVertSpeed);
          break;
        case ltTrackSpeed:
          value = o.FromBase(utSpeed, p.calcHorizSpeed);
          break;
        case ltTrackNum:
          value = t + 1;
          break;
        case ltStartDistance:
          break;
      }
      p.color = GetColor(value).ToColor();
    }
  }
}
