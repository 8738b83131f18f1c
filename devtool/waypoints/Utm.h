#pragma once
// UTM on WGS 84 (scale factor 0.9996, false easting 500000 m, false northing 10000000 m south of
// the equator) with the band letters and the zone exceptions of southern Norway and Svalbard,
// and the great-circle distance on the FAI sphere.

#include "devtool/waypoints/PositionText.h"

struct UtmPosition {
  int zone = 0;         // 1..60
  char band = 0;        // latitude band letter "B".."Y"
  double easting = 0;   // [m]
  double northing = 0;  // [m]
};

// The band letter of a latitude [deg]: "B" below -80, then 8-degree bands "C" (from -80) to "M"
// (up to 0) and "N" (from 0) to "W" (up to 72), "X" from 72 to below 84, "Y" from 84.
char UtmBandLetter(double latitudeDegrees);

// The zone of a position [deg] with the band letter of its latitude: 32 for band "V" from 3 to
// below 12 degrees east; in band "X" 31, 33, 35, 37 from 0, 9, 21, 33 up to below 9, 21, 33, 42
// degrees east; otherwise the whole part of longitude / 6 + 30, plus 1, within 1..60.
int UtmZoneNumber(double latitudeDegrees, double longitudeDegrees);

// Projects latitude and longitude [rad] into zone (1..60), or into the position's own zone when
// zone is 0. Polar positions are projected with the same series (they have no UTM zone of
// their own).
UtmPosition ToUtm(double latitude, double longitude, int zone = 0);

// The inverse: latitude and longitude [rad]. Bands up to "M" are south of the equator.
struct LatLon {
  double latitude = 0;   // [rad]
  double longitude = 0;  // [rad]
};
LatLon FromUtm(const UtmPosition& position);

// The radius of the FAI sphere [m].
constexpr double kFaiSphereRadius = 6371000;

// The great-circle distance [m] on the FAI sphere between two positions [rad]: 0 for coincident
// positions, half the circumference for antipodes.
double FaiSphereDistance(double lat1, double lon1, double lat2, double lon2);
