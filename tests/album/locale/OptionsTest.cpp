/*
 * Exercises TOptions, which converts values between base units and the chosen distance, speed,
 * altitude and vario units, formats them with the chosen decimal separator and names units through
 * a translation table. Coordinates, glide, slope, dates and times are checked on their own because
 * their formats do not follow the separator.
 */
#include "album/locale/Options.h"

#include "album/locale/Localization.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class OptionsTest : public ::testing::Test {
 protected:
  TLocalizationItems translations;
  // Members are built in declaration order, so translations must stay above options, which is
  // constructed from it; the unit-text test adds items after construction and still expects
  // options to see them.
  TOptions options{translations};
};

}  // namespace

TEST_F(OptionsTest, StartsWithTheDefaultUnits) {
  EXPECT_EQ(options.DistanceUnits, duKM);
  EXPECT_EQ(options.SpeedUnits, suMpS);
  EXPECT_EQ(options.AltitudeUnits, auM);
  EXPECT_EQ(options.VarioUnits, vuMpS);
  EXPECT_EQ(options.ElevationHighlightColor, QColor(Qt::black));
}

TEST_F(OptionsTest, ConvertsAndFormatsInEveryUnit) {
  struct Case {
    TUnitType ut;
    int unit;
    double value;  // base units
    const char* shown;
  };
  // Worked numbers: 1000 m is 1000/1609.344 = 0.62 mi and 1000/0.3048 = 3280.84 ft; 10 m/s is
  // 10*3.6 = 36.0 km/h, 10*3600/1609.344 = 22.4 mph and 10*3600/1852 = 19.4 kt; 1 m/s is 60 m/min
  // and 60/0.3048 = 196.9 ft/min. Distance and altitude show two decimals, speed and vario one.
  const Case cases[] = {
      {utDistance, duKM, 1000, "1.00"},   {utDistance, duMI, 1000, "0.62"},
      {utDistance, duM, 1000, "1000.00"}, {utDistance, duFT, 1000, "3280.84"},
      {utDistance, duKM, 12345, "12.35"},  // half away from zero in the pattern
      {utSpeed, suKMH, 10, "36.0"},       {utSpeed, suMpS, 10, "10.0"},
      {utSpeed, suMPH, 10, "22.4"},       {utSpeed, suKT, 10, "19.4"},
      {utAltitude, auM, 1234.567, "1234.57"}, {utAltitude, auKM, 1234.567, "1.23"},
      {utAltitude, auFT, 1000, "3280.84"},
      {utVario, vuMpS, 1, "1.0"},         {utVario, vuMpM, 1, "60.0"},
      {utVario, vuFTpM, 1, "196.9"},      {utVario, vuMPH, 1, "2.2"},
      {utVario, vuMpS, -2.25, "-2.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.ut << " unit " << c.unit << " " << c.value);
    // Only the kind under test gets its case's unit; the other three go back to unit 0, so no unit
    // from an earlier case is left behind.
    options.DistanceUnits = TDistanceUnits(c.ut == utDistance ? c.unit : 0);
    options.SpeedUnits = TSpeedUnits(c.ut == utSpeed ? c.unit : 0);
    options.AltitudeUnits = TAltitudeUnits(c.ut == utAltitude ? c.unit : 0);
    options.VarioUnits = TVarioUnits(c.ut == utVario ? c.unit : 0);
    options.DecimalSeparator = '.';
    EXPECT_EQ(options.FormatValue(c.ut, c.value), QString(c.shown));
    options.DecimalSeparator = ',';
    EXPECT_EQ(options.FormatValue(c.ut, c.value), QString(c.shown).replace('.', ','));
    // ToBase undoes FromBase.
    EXPECT_NEAR(options.ToBase(c.ut, options.FromBase(c.ut, c.value)), c.value, 1e-9);
  }
}

TEST_F(OptionsTest, KindsWithoutUnitsAndUnknownUnitsGiveZero) {
  for (TUnitType ut : {utLatitude, utLongitude, utGlide, utTime})
    EXPECT_EQ(options.FromBase(ut, 12.5), 0);
  // Unit numbers that name no unit of their kind, a negative one included, make both conversions
  // return 0 and the unit text empty.
  options.DistanceUnits = TDistanceUnits(7);  // as read from a damaged logbook
  options.AltitudeUnits = TAltitudeUnits(3);
  options.SpeedUnits = TSpeedUnits(-1);
  options.VarioUnits = TVarioUnits(4);
  for (TUnitType ut : {utDistance, utAltitude, utSpeed, utVario}) {
    EXPECT_EQ(options.FromBase(ut, 12.5), 0);
    EXPECT_EQ(options.ToBase(ut, 12.5), 0);
    EXPECT_EQ(options.UnitText(ut), QString());
  }
}

TEST_F(OptionsTest, PointFormatsIgnoreTheLocale) {
  options.DecimalSeparator = ',';
  // Coordinates keep six decimals and a point despite the comma. Glide shows one decimal, so 12.25
  // gives "12.3". Slope shows a whole percent, so 7.6 and -7.5 both round away from zero to 8.
  EXPECT_EQ(options.FormatLatitude(-33.5), QString("-33.500000"));
  EXPECT_EQ(options.FormatLongitude(151.2093), QString("151.209300"));
  EXPECT_EQ(options.FormatGlide(12.25), QString("12.3"));
  EXPECT_EQ(options.FormatSlope(7.6), QString("8%"));
  EXPECT_EQ(options.FormatSlope(-7.5), QString("-8%"));
  EXPECT_EQ(options.FormatValue(utGlide, 8), QString("8.0"));
}

TEST_F(OptionsTest, DatesAndTimesTakeNoTimeZoneShift) {
  // Seconds since 1970 are read as UTC. 3600 is 01:00, and 951782400 is the leap day 2000-02-29.
  // For utTime, 45296.4 s is 12 h 34 min 56.4 s, shown as "12:34" with the seconds dropped.
  EXPECT_EQ(options.FormatDate(0), QString("1970-01-01"));
  EXPECT_EQ(options.FormatTime(3600), QString("01:00"));
  EXPECT_EQ(options.FormatDate(951782400), QString("2000-02-29"));
  EXPECT_EQ(options.FormatTime(951782400 + 23 * 3600 + 59 * 60 + 59), QString("23:59"));
  EXPECT_EQ(options.FormatValue(utTime, 45296.4), QString("12:34"));
  EXPECT_EQ(options.FormatDate(4102444800.0), QString("2100-01-01"));  // beyond 32 bits
}

TEST_F(OptionsTest, UnitTextsComeFromTheTranslationTable) {
  // Built-in defaults: distance and altitude share item names but differ for metres.
  options.DistanceUnits = duM;
  options.AltitudeUnits = auM;
  // Without translation items the defaults differ by kind. Distance in metres reads "M" and
  // altitude "m", latitude shows its pattern, glide has no text and time reads "Time".
  EXPECT_EQ(options.UnitText(utDistance), QString("M"));
  EXPECT_EQ(options.UnitText(utAltitude), QString("m"));
  options.VarioUnits = vuFTpM;
  EXPECT_EQ(options.UnitText(utVario), QString("ft/min"));
  EXPECT_EQ(options.UnitText(utLatitude), QString("dd.dddddd"));
  EXPECT_EQ(options.UnitText(utGlide), QString());
  EXPECT_EQ(options.UnitText(utTime), QString("Time"));

  // Distance and altitude both look up item "meters" of module "MeasureUnits", so one translation
  // renames both.
  translations.Add("MeasureUnits", "meters", "Meter");
  EXPECT_EQ(options.UnitText(utDistance), QString("Meter"));
  EXPECT_EQ(options.UnitText(utAltitude), QString("Meter"));
  options.DistanceUnits = duKM;
  // 2500 m in kilometres is 2.5 under the pattern "0.0", followed by a space and the unit text.
  EXPECT_EQ(options.FormatDistanceWithText(2500, "0.0"), QString("2.5 Km"));
}

TEST_F(OptionsTest, RouteTypeNames) {
  const char* defaults[] = {"None", "Open Distance", "Return", "Turn Points", "FAI Triangle",
                            "PPM Livingstone"};
  for (int rt = 0; rt < RouteTypeCount; ++rt)
    EXPECT_EQ(options.GetRouteTypeText(TRouteType(rt)), QString(defaults[rt]));
  // An item keyed by module "RouteType" and name "TriangleFAI" replaces the default name of
  // rtTriFAI, while an index past the six types, as 9, gives an empty text.
  translations.Add("RouteType", "TriangleFAI", "FAI-Dreieck");
  EXPECT_EQ(options.GetRouteTypeText(rtTriFAI), QString("FAI-Dreieck"));
  EXPECT_EQ(options.GetRouteTypeText(TRouteType(9)), QString());
}
