#pragma once
// Two small analyses of a track log: the speed analysis filter, which drops points that imply
// implausible speeds (the third download filter), and the window statistics (speed and climb
// over the last seconds before a point) that the track statistics take their extremes from.
// Speeds come from the ellipsoidal distance and the points' whole-second times.

#include "devtool/core/TrackPoint.h"

#include <span>
#include <vector>

// Drops the points that cannot be reached at a plausible speed, in place: kept points move to
// the front in their order and the new count is returned (the form of TrackPointFilter).
// The limit is 3 i + 1 [m/s] where i is the 1 m/s bucket of the step speeds in which 95 % of
// the point count is reached; the anchor is the first point that ends min(10, count - 1)
// consecutive steps below the limit; from it, walking back and then forward, a point is kept
// when the speed from the last kept point is below the limit. Tracks of fewer than 20 points
// are returned unchanged; a track without such an anchor gives 0. The top bit of the flags is
// clear afterwards.
int RemoveSpeedSpikes(std::span<TrackPointRecord> points);
// Which points RemoveSpeedSpikes would keep, leaving them as they are: all of them for fewer
// than 20 points, none without an anchor.
std::vector<bool> SpeedSpikeKeep(std::span<const TrackPointRecord> points);
// Which points their neighbours prove impossible by the rule's highest limit
// (platform::ImpossibleFixes): a junk fix such as 0 N 0 E between two real ones.
std::vector<bool> ImpossibleFixes(std::span<const TrackPointRecord> points);

// The speed [km/h] over the last windowSeconds before point index: the distance covered inside
// the window (the leg that crosses the window's start counted in proportion to its time) times
// 3.6 / windowSeconds. The walk back stops at the start of the point's segment; legs whose time
// does not increase count for nothing; a segment shorter than the window still divides by the
// whole window. 0 for the first point of a segment. Gives 0, or -1 when index is outside points.
int WindowSpeed(std::span<const TrackPointRecord> points, int index, double& speed,
                int windowSeconds);

// The same over 60 s (speed = distance x 0.06 [km/h]) and the climb rate [m/s]: the GPS altitude
// of the point minus the altitude 60 s earlier (interpolated in time), in decimetres x
// 0.001666667. Gives 0, or -1 when index is outside points.
int WindowSpeedAndClimb60(std::span<const TrackPointRecord> points, int index, double& speed,
                          double& climb);
