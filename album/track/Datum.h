#pragma once
// Reference ellipsoids and the latitude tables of the fast approximate distance.

#include <QString>
#include <QStringList>

#include <array>

class TDatum {
 public:
  // a, b [m]; f the flattening. The name is the first of Names.
  TDatum(const QString& name, double a, double b, double f);

  double a;                                   // semi-major axis [m]
  double b;                                   // semi-minor axis [m]
  double f;                                   // flattening
  double deltaX = 0, deltaY = 0, deltaZ = 0;  // datum shift [m]: kept, always 0, never used
  QStringList Names;                          // names the datum is known by
};

// WGS 84 ("WGS 84", "WGS 1984", "WGS84", "WGS1984"): the datum of every computation. Created on
// first use and kept until the program ends.
const TDatum& DefaultDatum();
// ED84 (a = 6378388, f = 1/297): known, but no computation uses it.
const TDatum& ED84Datum();

// Squared distances [km²] of one degree of longitude and of latitude, by latitude band i
// (|latitude| from i/2 to (i + 1)/2 degrees), measured on DefaultDatum at latitude
// i * 0.5 + 0.00001. Entries 177..180 (from 88.5 degrees) are 0.
constexpr int DistanceTableSize = 181;
struct TDistanceTables {
  std::array<double, DistanceTableSize> LonDegreeKmSqr{};
  std::array<double, DistanceTableSize> LatDegreeKmSqr{};
};

// The tables, filled on first use (thread-safe).
const TDistanceTables& DistanceTables();
// Fills the tables now, so that the first FastDistanceSqr does not pay for it.
void InitDistanceTables();

// Entry for latitude [deg]: band Floor(|lat| * 2); a band outside 0..180 (or a latitude that is
// not a number) reads entry 0.
double LookupDegreeKmSqr(const std::array<double, DistanceTableSize>& table, double latitude);
