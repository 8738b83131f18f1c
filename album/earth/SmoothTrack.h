#pragma once
// Tracks made for the animated replay: a track filled up to one point per second, and
// synthetic tracks wandering around a real one.

#include "album/track/GpsTrack.h"

#include <QRandomGenerator>

#include <memory>

// Most points put into one gap between two points.
constexpr int SmoothMaxPointsPerGap = 100;
// Most synthetic tracks made at one request.
constexpr int MaxGeneratedTracks = 100;

// The points of track and, between two consecutive points more than a second apart, a point
// at every whole second between them (at most SmoothMaxPointsPerGap): a copy of the earlier
// point with the time advanced, the altitude interpolated and the position on a circular arc
// that leaves the earlier point along its heading (a straight line when the headings differ by
// a degree or less).
std::unique_ptr<TGpsTrack> GenerateSmoothTrack(const TGpsTrack& track);

// A copy of source displaced by sine waves of the point index (up to 0.002 degrees of latitude
// and longitude, 160 m of altitude) and flown at a random pace of 0.80 to 1.19 times, drawn
// anew every 200 points; then smoothed.
std::unique_ptr<TGpsTrack> GenerateSyntheticTrack(const TGpsTrack& source,
                                                  QRandomGenerator& random);

// The number of tracks asked for in text: a text that is no whole number counts as 1, and the
// count is kept within 1..MaxGeneratedTracks.
int GeneratedTrackCount(const QString& text);
