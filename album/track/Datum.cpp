/*
 * Defines the known ellipsoids as function-local statics created once on first use. From the WGS
 * 84 ellipsoid it builds the half-degree tables of squared kilometres per degree that the fast
 * distance reads. Each table entry comes from the full Vincenty distance.
 */
#include "album/track/Datum.h"

#include "album/track/Geodesy.h"

#include <cmath>

TDatum::TDatum(const QString& name, double a_, double b_, double f_) : a(a_), b(b_), f(f_) {
  Names.append(name);
}

const TDatum& DefaultDatum() {
  static const TDatum datum = [] {
    TDatum wgs84(QStringLiteral("WGS 84"), 6378137.0, 6356752.3142, 1 / 298.257223563);
    wgs84.Names << QStringLiteral("WGS 1984") << QStringLiteral("WGS84")
                << QStringLiteral("WGS1984");
    return wgs84;
  }();
  return datum;
}

const TDatum& ED84Datum() {
  static const TDatum datum(QStringLiteral("ED84"), 6378388.0, 6356911.946, 1.0 / 297);
  return datum;
}

const TDistanceTables& DistanceTables() {
  static const TDistanceTables tables = [] {
    TDistanceTables t;
    const TDatum& datum = DefaultDatum();
    for (int i = 0; i <= 176; ++i) {
      const double lat = i * 0.5 + 0.00001;
      // These are the lengths in km of one degree east along the band's latitude and one degree
      // north from it; both are squared below.
      const double lon = CalcDistanceLL(datum, lat, 2, lat, 1).Distance / 1000;
      const double lat1 = CalcDistanceLL(datum, i * 0.5 + 1.00001, 1, lat, 1).Distance / 1000;
      t.LonDegreeKmSqr[static_cast<std::size_t>(i)] = lon * lon;
      t.LatDegreeKmSqr[static_cast<std::size_t>(i)] = lat1 * lat1;
    }
    return t;
  }();
  return tables;
}

void InitDistanceTables() {
  (void)DistanceTables();
}

double LookupDegreeKmSqr(const std::array<double, DistanceTableSize>& table, double latitude) {
  // Example: a latitude of -45.3 gives band floor(90.6) = 90.
  const double band = std::floor(std::fabs(latitude) * 2);
  // Written so that a latitude that is not a number reads entry 0.
  if (!(band >= 0 && band < DistanceTableSize)) return table[0];
  return table[static_cast<std::size_t>(band)];
}
