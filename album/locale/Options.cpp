/*
 * Converts base-unit values (metres, metres per second, Unix seconds) into the units chosen in
 * TOptions and formats them as text. It also names units and route types through the translation
 * table the options were built with. FromBase is the single conversion table: ToBase inverts it,
 * and the distance, altitude, speed and vario formatters run their value through it before
 * FormatFloat. Name look-ups go to module MeasureUnits or RouteType, with the item picked by
 * ordinal.
 */
#include "album/locale/Options.h"

#include "album/common/DateTime.h"
#include "album/common/NumberText.h"
#include "album/locale/Localization.h"

#include <QLocale>

namespace {

// International mile and knot in metres; feet per metre is the inverse of 0.3048 m, rounded to
// seven decimals.
constexpr double kMetresPerMile = 1609.344;
constexpr double kFeetPerMetre = 3.2808399;
constexpr double kMetresPerSecondPerKnot = 0.514444444;

const QString kMeasureUnits = QStringLiteral("MeasureUnits");

// One row per unit ordinal: the item name looked up in MeasureUnits, and the English text used
// when the table lacks that item.
struct UnitName {
  const char* item;
  const char* defaultText;
};
// Distance and altitude share the item names; their built-in defaults differ for metres.
constexpr UnitName kDistanceNames[DistanceUnitCount] = {
    {"kilometers", "Km"}, {"miles", "Mi"}, {"meters", "M"}, {"foots", "Ft"}};
// Rows follow the enum ordinals, so kSpeedNames[suMPH] is the mph row. Speed and vario share the
// items mileperhour and meterpersecond, so one translation serves both.
constexpr UnitName kSpeedNames[SpeedUnitCount] = {{"kilometerperhour", "Km/h"},
                                                  {"meterpersecond", "m/s"},
                                                  {"mileperhour", "Mph"},
                                                  {"knots", "Kt"}};
constexpr UnitName kAltitudeNames[AltitudeUnitCount] = {
    {"kilometers", "Km"}, {"meters", "m"}, {"foots", "Ft"}};
constexpr UnitName kVarioNames[VarioUnitCount] = {{"meterpersecond", "m/s"},
                                                  {"meterperminute", "m/min"},
                                                  {"footperminute", "ft/min"},
                                                  {"mileperhour", "Mph"}};

struct RouteTypeName {
  const char* item;
  const char* defaultText;  // empty: the item name itself
};
// Indexed by TRouteType ordinal. The None row has an empty default, so a missing translation shows
// the item name None itself.
constexpr RouteTypeName kRouteTypeNames[RouteTypeCount] = {
    {"None", ""},
    {"OD", "Open Distance"},
    {"Return", "Return"},
    {"Turn Points", "Turn Points"},
    {"TriangleFAI", "FAI Triangle"},
    {"PPMLivingstone", "PPM Livingstone"},
};

}  // namespace

// Takes the first character of the system locale's decimal point. Only a reference to the table is
// kept, so the table must outlive the options.
TOptions::TOptions(TLocalizationItems& translations)
    : DecimalSeparator(QLocale::system().decimalPoint().front()), fTranslations(translations) {}

double TOptions::FromBase(TUnitType ut, double value) const {
  switch (ut) {
    case utDistance:
      switch (DistanceUnits) {
        case duKM: return value / 1000;
        case duMI: return value / kMetresPerMile;
        case duM: return value;
        case duFT: return value * kFeetPerMetre;
      }
      return 0;
    case utAltitude:
      switch (AltitudeUnits) {
        case auKM: return value / 1000;
        case auM: return value;
        case auFT: return value * kFeetPerMetre;
      }
      return 0;
    case utSpeed:
      switch (SpeedUnits) {
        case suKMH: return value * 3.6;
        case suMpS: return value;
        case suMPH: return value * 3600 / kMetresPerMile;
        case suKT: return value / kMetresPerSecondPerKnot;
      }
      return 0;
    case utVario:
      switch (VarioUnits) {
        case vuMpS: return value;
        case vuMpM: return value * 60;
        case vuFTpM: return value * kFeetPerMetre * 60;
        case vuMPH: return value * 3600 / kMetresPerMile;
      }
      return 0;
    case utLatitude:
    case utLongitude:
    case utGlide:
    // These kinds have no unit, so they give 0, and ToBase then gives 0 for them too.
    case utTime: return 0;
  }
  return 0;
}

double TOptions::ToBase(TUnitType ut, double value) const {
  // Derives the inverse from the factor of one base unit. For miles oneUnit ≈ 0.000621, so 2 miles
  // give about 3218.7 m. A zero factor (a unitless kind or an unknown ordinal) gives 0 instead of
  // dividing by zero.
  const double oneUnit = FromBase(ut, 1);
  return oneUnit == 0 ? 0 : value / oneUnit;
}

QString TOptions::FormatDistance(double value, const QString& fmt) const {
  return FormatFloat(fmt, FromBase(utDistance, value), DecimalSeparator);
}

// Not const because the unit name comes from UnitText, whose table look-up can add items in
// translator mode.
QString TOptions::FormatDistanceWithText(double value, const QString& fmt) {
  return FormatDistance(value, fmt) + ' ' + UnitText(utDistance);
}

QString TOptions::FormatAltitude(double value) const {
  return FormatFloat(u"0.00", FromBase(utAltitude, value), DecimalSeparator);
}

QString TOptions::FormatSpeed(double value) const {
  return FormatFloat(u"0.0", FromBase(utSpeed, value), DecimalSeparator);
}

QString TOptions::FormatVario(double value) const {
  return FormatFloat(u"0.0", FromBase(utVario, value), DecimalSeparator);
}

QString TOptions::FormatGlide(double value) const { return FormatFloat(u"0.0", value); }
QString TOptions::FormatSlope(double value) const { return FormatFloat(u"0%", value); }
QString TOptions::FormatLatitude(double value) const { return FormatFloat(u"0.000000", value); }
QString TOptions::FormatLongitude(double value) const { return FormatFloat(u"0.000000", value); }

QString TOptions::FormatDate(double unixSeconds) const {
  return FormatDateTime(u"yyy-MM-dd", UnixToDateTime(unixSeconds));
}

QString TOptions::FormatTime(double unixSeconds) const {
  return FormatDateTime(u"hh:mm", UnixToDateTime(unixSeconds));
}

QString TOptions::FormatValue(TUnitType ut, double value) const {
  switch (ut) {
    case utDistance: return FormatDistance(value, QStringLiteral("0.00"));
    case utSpeed: return FormatSpeed(value);
    case utAltitude: return FormatAltitude(value);
    case utVario: return FormatVario(value);
    case utLatitude: return FormatLatitude(value);
    case utLongitude: return FormatLongitude(value);
    case utGlide: return FormatGlide(value);
    // Time values are passed through RoundHalfEven before they are formatted as a time of day.
    case utTime: return FormatTime(double(RoundHalfEven(value)));
  }
  return {};
}

namespace {
// Checks the ordinal against the table's size N, so an out-of-range unit read from a file gives an
// empty name rather than an index past the table.
template <int N>
QString Translate(TLocalizationItems& t, const UnitName (&names)[N], int unit) {
  if (unit < 0 || unit >= N) return {};
  return t.TranslateItem(kMeasureUnits, QLatin1String(names[unit].item),
                         QLatin1String(names[unit].defaultText));
}
}  // namespace

QString TOptions::DistanceUnitName(int unit) { return Translate(fTranslations, kDistanceNames, unit); }
QString TOptions::SpeedUnitName(int unit) { return Translate(fTranslations, kSpeedNames, unit); }
QString TOptions::AltitudeUnitName(int unit) { return Translate(fTranslations, kAltitudeNames, unit); }
QString TOptions::VarioUnitName(int unit) { return Translate(fTranslations, kVarioNames, unit); }

// Picks the name table by kind and uses the current unit of that kind. Coordinates, glide and time
// get fixed texts that are not translated.
QString TOptions::UnitText(TUnitType ut) {
  switch (ut) {
    case utDistance: return DistanceUnitName(DistanceUnits);
    case utSpeed: return SpeedUnitName(SpeedUnits);
    case utAltitude: return AltitudeUnitName(AltitudeUnits);
    case utVario: return VarioUnitName(VarioUnits);
    case utLatitude:
    case utLongitude: return QStringLiteral("dd.dddddd");
    case utGlide: return {};
    case utTime: return QStringLiteral("Time");
  }
  return {};
}

QString TOptions::GetRouteTypeText(TRouteType rt) {
  // An ordinal outside the table gives an empty text.
  if (rt < 0 || rt >= RouteTypeCount) return {};
  return fTranslations.TranslateItem(QStringLiteral("RouteType"),
                                     QLatin1String(kRouteTypeNames[rt].item),
                                     QLatin1String(kRouteTypeNames[rt].defaultText));
}

// Built on the first call over the process-wide table, then shared by every caller.
TOptions& Options() {
  static TOptions options(LocalizationItems());
  return options;
}
