#pragma once
// "Rotate Track": turns a track on the sphere so that a chosen start position lies at latitude
// 0, longitude 0 and a chosen end position on the equator east of it; every position of the
// track is turned by the same rotation. Times and altitudes stay.

#include "devtool/core/TrackPoint.h"

#include <span>
#include <string>

// Positions in radians. When start and end coincide only the first rotation applies.
TrackPoints RotateTrack(std::span<const TrackPointRecord> points, double startLatitude,
                        double startLongitude, double endLatitude, double endLongitude);

struct RotateTexts {
  std::string startLatitude, startLongitude, endLatitude, endLongitude;
};
// Reads the four positions (typed forms of ParsePositionText) and rotates; gives an empty text,
// or the error ("Missing input", "Bad latitude input", "Bad longitude input") with the field's
// name in caption ("Start latitude", ...).
std::string RotateTrackFromTexts(std::span<const TrackPointRecord> points, const RotateTexts& texts,
                                 TrackPoints& rotated, std::string& caption);
