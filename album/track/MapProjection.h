#pragma once
// Normalised spherical-Mercator map coordinates: x from 0 (180 W) to 1 (180 E), y from 0 at the
// top (about 85.05 N) to 1 at the bottom; the map, its tiles and the track points share them.

// (lon + 180) / 360.
double LonToX(double longitude);
// (1 - ln(tan phi + 1 / cos phi) / pi) / 2, and 1 - LatToY(-phi) south of the equator.
// Latitudes beyond the poles are taken as +-90 degrees, which keeps the result finite (about
// -5.5 and 6.5 there); NaN stays NaN.
double LatToY(double latitude);
// x * 360 - 180.
double XToLon(double x);
// arctan(sinh(pi - 2 pi y)) [deg].
double YToLat(double y);
