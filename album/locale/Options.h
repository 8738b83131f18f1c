#pragma once
// Units of the open project and how values are shown. All values inside the album are in base
// units (metres, metres per second, Unix seconds); TOptions converts them to the chosen units
// and formats them.

#include "album/common/RouteType.h"

#include <QColor>
#include <QString>

class TLocalizationItems;

// Ordinals are stored in the logbook file and keep these values. Values read from a file may
// lie outside the named ones.
enum TDistanceUnits : int { duKM, duMI, duM, duFT };
enum TSpeedUnits : int { suKMH, suMpS, suMPH, suKT };
enum TAltitudeUnits : int { auKM, auM, auFT };
enum TVarioUnits : int { vuMpS, vuMpM, vuFTpM, vuMPH };
constexpr int DistanceUnitCount = 4, SpeedUnitCount = 4, AltitudeUnitCount = 3,
              VarioUnitCount = 4;

enum TUnitType : int {
  utDistance,
  utSpeed,
  utAltitude,
  utVario,
  utLatitude,
  utLongitude,
  utGlide,
  utTime
};

class TOptions {
 public:
  // translations: the table unit names and route-type names are looked up in.
  explicit TOptions(TLocalizationItems& translations);

  TDistanceUnits DistanceUnits = duKM;
  TSpeedUnits SpeedUnits = suMpS;
  TAltitudeUnits AltitudeUnits = auM;
  TVarioUnits VarioUnits = vuMpS;
  QColor ElevationHighlightColor = Qt::black;  // marks a highlighted elevation range on the map
  // The user's decimal separator, used where values are shown "in the locale".
  QChar DecimalSeparator;

  // A base-unit value in the current unit of its kind; 0 for kinds without units and for
  // unit ordinals outside the tables.
  double FromBase(TUnitType ut, double value) const;
  // The inverse: a value in the current unit back to base units (same zero rule).
  double ToBase(TUnitType ut, double value) const;

  QString FormatDistance(double value, const QString& fmt) const;  // [m], locale separator
  QString FormatDistanceWithText(double value, const QString& fmt);
  QString FormatAltitude(double value) const;  // [m], "0.00"
  QString FormatSpeed(double value) const;     // [m/s], "0.0"
  QString FormatVario(double value) const;     // [m/s], "0.0"
  QString FormatGlide(double value) const;     // ratio, "0.0" with a point
  QString FormatSlope(double value) const;     // [%], whole number and "%"
  QString FormatLatitude(double value) const;  // [deg], "0.000000", signed
  QString FormatLongitude(double value) const;
  QString FormatDate(double unixSeconds) const;  // "yyyy-MM-dd", no time-zone shift
  QString FormatTime(double unixSeconds) const;  // "hh:mm", 24-hour
  QString FormatValue(TUnitType ut, double value) const;

  // The name of the current unit of a kind, translated in module "MeasureUnits".
  QString UnitText(TUnitType ut);
  // The translated names of every unit of a kind, in ordinal order (for unit choosers).
  QString DistanceUnitName(int unit);
  QString SpeedUnitName(int unit);
  QString AltitudeUnitName(int unit);
  QString VarioUnitName(int unit);

  // The name of a route type, translated in module "RouteType".
  QString GetRouteTypeText(TRouteType rt);

 private:
  TLocalizationItems& fTranslations;
};

// The process-wide options, created at start-up over the process-wide translation table.
TOptions& Options();
