// Position texts, the display form, NMEA fields, UTM (with GeographicLib as the oracle) and the
// FAI-sphere distance.

#include "devtool/core/Semicircles.h"
#include "devtool/waypoints/PositionText.h"
#include "devtool/waypoints/Utm.h"

#include <gtest/gtest.h>
#include <GeographicLib/UTMUPS.hpp>

#include <cmath>
#include <numbers>

namespace {

// The parsers return radians; each check divides by this to compare in degrees.
constexpr double kDegree = std::numbers::pi / 180;

struct PositionCase {
  const char* text;
  Axis axis;
  double degrees;  // NAN: rejected
};

}  // namespace

// Accepted: a hemisphere letter in either case or a sign, one to three numbers, a point or a comma
// as decimal mark, and blanks around. Refused: latitude of 90 or more, longitude of 180 or more,
// minutes or seconds of 60, a fourth number, a trailing point, stray text and a letter of the
// other axis.
TEST(PositionText, TypedFormsAndTheirLimits) {
  const PositionCase cases[] = {
      {"N 47 30 15.25", Axis::Latitude, 47 + 30 / 60.0 + 15.25 / 3600},
      {"  s 89 59 59.99  ", Axis::Latitude, -(89 + 59 / 60.0 + 59.99 / 3600)},
      {"-12.5", Axis::Latitude, -12.5},
      {"47,5", Axis::Latitude, 47.5},
      {"+47", Axis::Latitude, 47},
      {"E 008 45.5", Axis::Longitude, 8 + 45.5 / 60},
      {"w179 59,5", Axis::Longitude, -(179 + 59.5 / 60)},
      {"N 90", Axis::Latitude, NAN},
      {"89.9999", Axis::Latitude, 89.9999},
      {"E 180", Axis::Longitude, NAN},
      {"E 179.99", Axis::Longitude, 179.99},
      {"47 60", Axis::Latitude, NAN},
      {"47 30 60", Axis::Latitude, NAN},
      {"47 30 15 2", Axis::Latitude, NAN},
      {"47.", Axis::Latitude, NAN},
      {"47x", Axis::Latitude, NAN},
      {"E 8", Axis::Latitude, NAN},
      {"N", Axis::Latitude, NAN},
      {"", Axis::Latitude, NAN},
      {"1234567890123", Axis::Longitude, NAN},
  };
  // ASSERT_TRUE stops the test before the next line could dereference an empty optional.
  for (const PositionCase& c : cases) {
    const std::optional<double> radians = ParsePositionText(c.text, c.axis);
    if (std::isnan(c.degrees)) {
      EXPECT_FALSE(radians) << c.text;
    } else {
      ASSERT_TRUE(radians) << c.text;
      EXPECT_NEAR(*radians / kDegree, c.degrees, 1e-12) << c.text;
    }
  }
}

// ParseHemisphereFirst sets rest to the text after the position it read, so a second call on rest
// reads the longitude of the same line.
TEST(PositionText, HemisphereFirstGivesTheRestOfTheLine) {
  std::string_view rest;
  const std::optional<double> latitude = ParseHemisphereFirst(
      "S 32 39 12.00    W 070 00 42.00  6962  Aconcagua", Axis::Latitude, rest);
  ASSERT_TRUE(latitude);
  EXPECT_NEAR(*latitude / kDegree, -(32 + 39 / 60.0 + 12 / 3600.0), 1e-12);
  // rest may be both input and output; what follows the longitude keeps its leading blanks.
  const std::optional<double> longitude = ParseHemisphereFirst(rest, Axis::Longitude, rest);
  ASSERT_TRUE(longitude);
  EXPECT_NEAR(*longitude / kDegree, -(70 + 42 / 3600.0), 1e-12);
  EXPECT_EQ(rest, "  6962  Aconcagua");

  // After degrees and minutes, the next letter stays in rest.
  ASSERT_TRUE(ParseHemisphereFirst("n 46 30.5 E", Axis::Latitude, rest));
  EXPECT_EQ(rest, " E");
  // A sign is no hemisphere letter, and the letter must fit the axis.
  EXPECT_FALSE(ParseHemisphereFirst("-46 30", Axis::Latitude, rest));
  EXPECT_FALSE(ParseHemisphereFirst("E 46 30", Axis::Latitude, rest));
  EXPECT_FALSE(ParseHemisphereFirst("N 90 00", Axis::Latitude, rest));
}

TEST(PositionText, DdmmWithLetter) {
  const PositionCase cases[] = {
      {"5117.983N", Axis::Latitude, 51 + 17.983 / 60},
      {" 3239.200s  ", Axis::Latitude, -(32 + 39.2 / 60)},
      {"00657.383E", Axis::Longitude, 6 + 57.383 / 60},
      {"12228.700W", Axis::Longitude, -(122 + 28.7 / 60)},
      {"8959.999N", Axis::Latitude, 89 + 59.999 / 60},
      {"9000.000N", Axis::Latitude, NAN},
      {"18000.000E", Axis::Longitude, NAN},
      {"4660.000N", Axis::Latitude, NAN},
      {"4630N", Axis::Latitude, NAN},
      {"4630.5", Axis::Latitude, NAN},
      {"4630.5E", Axis::Latitude, NAN},
      {"4630.5N x", Axis::Latitude, NAN},
  };
  for (const PositionCase& c : cases) {
    const std::optional<double> radians = ParseDdmmWithLetter(c.text, c.axis);
    if (std::isnan(c.degrees)) {
      EXPECT_FALSE(radians) << c.text;
    } else {
      ASSERT_TRUE(radians) << c.text;
      EXPECT_NEAR(*radians / kDegree, c.degrees, 1e-9) << c.text;
    }
  }
}

// Unlike ParseDdmmWithLetter, ParseNmeaAngle takes no letter and accepts a field without a decimal
// point, 01131 being 11 degrees 31 minutes; a sign is refused.
TEST(PositionText, NmeaFields) {
  ASSERT_TRUE(ParseNmeaAngle("4807.038"));
  EXPECT_NEAR(*ParseNmeaAngle("4807.038") / kDegree, 48 + 7.038 / 60, 1e-9);
  EXPECT_NEAR(*ParseNmeaAngle("01131") / kDegree, 11 + 31 / 60.0, 1e-9);
  EXPECT_FALSE(ParseNmeaAngle("4860.000"));
  EXPECT_FALSE(ParseNmeaAngle("-4807.038"));
  EXPECT_FALSE(ParseNmeaAngle(""));

  // 23 * 3600 + 59 * 60 + 59 = 86399 seconds of the day, with the .75 kept apart; hour 24, minute
  // or second 60, five digits, a letter or a bare point are refused.
  const std::optional<NmeaTime> time = ParseNmeaTime("235959.75");
  ASSERT_TRUE(time);
  EXPECT_EQ(time->seconds, 86399);
  EXPECT_DOUBLE_EQ(time->fraction, 0.75);
  for (const char* bad : {"240000", "236000", "125960", "12345", "12345a", "123456.", ""})
    EXPECT_FALSE(ParseNmeaTime(bad)) << bad;

  // Neither the '$' nor the '*hh' checksum ends up in the fields; the count is 15 here, and the
  // last two fields are empty.
  std::vector<std::string_view> fields;
  const std::string sentence = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
  ASSERT_EQ(SplitNmeaSentence(sentence, fields), 15);
  EXPECT_EQ(fields[0], "GPGGA");
  EXPECT_EQ(fields[2], "4807.038");
  EXPECT_EQ(fields[14], "");
  // The two hex digits after '*' must equal the XOR of all characters between '$' and '*': that is
  // 0x4B for GPGGA,1, so 4C is a mismatch.
  EXPECT_EQ(SplitNmeaSentence("$GPGGA,1*4b", fields), 2);  // either case
  // With a limit of 3, only 3 fields are reported.
  EXPECT_EQ(SplitNmeaSentence(sentence, fields, 3), 3);
  EXPECT_EQ(SplitNmeaSentence("GPGGA,1*4B", fields), kNmeaNoDollar);
  EXPECT_EQ(SplitNmeaSentence("$GPGGA,1*4G", fields), kNmeaBadDigit);
  EXPECT_EQ(SplitNmeaSentence("$GPGGA,1*4", fields), kNmeaBadDigit);
  // Nothing may follow the checksum, not even a line end.
  EXPECT_EQ(SplitNmeaSentence("$GPGGA,1*4B\r\n", fields), kNmeaTrailing);
  EXPECT_EQ(SplitNmeaSentence("$GPGGA,1*4C", fields), kNmeaMismatch);
  EXPECT_EQ(SplitNmeaSentence("$GPGGA,1", fields), kNmeaNoChecksum);
}

// Returns 0 and sets value on success. Nine significant digits pass and ten overflow; a lone sign
// is trailing text, not blank.
TEST(PositionText, SignedDecimalAndUtmZone) {
  double value = 0;
  EXPECT_EQ(ParseSignedDecimal(" -0405124,5 ", value), 0);
  EXPECT_DOUBLE_EQ(value, -405124.5);
  EXPECT_EQ(ParseSignedDecimal("0.25", value), 0);
  EXPECT_DOUBLE_EQ(value, 0.25);
  EXPECT_EQ(ParseSignedDecimal("000999999999", value), 0);  // leading zeros are not significant
  EXPECT_EQ(ParseSignedDecimal("   ", value), kDecimalBlank);
  EXPECT_EQ(ParseSignedDecimal("1234567890", value), kDecimalOverflow);
  EXPECT_EQ(ParseSignedDecimal("12 m", value), kDecimalTrailing);
  EXPECT_EQ(ParseSignedDecimal("-", value), kDecimalTrailing);

  // Zone 1 to 60, then a band letter in either case, with blanks allowed between them; I, O and Z
  // are no bands. A missing letter is a bad band, while a missing number is kZoneMissing.
  UtmZone zone;
  EXPECT_EQ(ParseUtmZone(" 32v ", zone), 0);
  EXPECT_EQ(zone, (UtmZone{32, 'V'}));
  EXPECT_EQ(ParseUtmZone("1 C", zone), 0);
  EXPECT_EQ(zone, (UtmZone{1, 'C'}));
  EXPECT_EQ(ParseUtmZone("V", zone), kZoneMissing);
  EXPECT_EQ(ParseUtmZone("0V", zone), kZoneOutOfRange);
  EXPECT_EQ(ParseUtmZone("61V", zone), kZoneOutOfRange);
  EXPECT_EQ(ParseUtmZone("32I", zone), kZoneBadBand);
  EXPECT_EQ(ParseUtmZone("32O", zone), kZoneBadBand);
  EXPECT_EQ(ParseUtmZone("32Z", zone), kZoneBadBand);
  EXPECT_EQ(ParseUtmZone("32", zone), kZoneBadBand);
  EXPECT_EQ(ParseUtmZone("32VX", zone), kZoneTrailing);
}

// The argument counts hundredths of an arc second: ((47 * 60 + 30) * 60 + 15) * 100 + 25 =
// 17101525 for 47 30 15.25; the sign picks the letter.
TEST(PositionText, DisplayForm) {
  const std::int64_t h = ((47 * 60 + 30) * 60 + 15) * 100 + 25;
  EXPECT_EQ(FormatPosition(h, Axis::Latitude), "N 47  30  15.25");
  EXPECT_EQ(FormatPosition(-h, Axis::Latitude), "S 47  30  15.25");
  EXPECT_EQ(FormatPosition(-((8 * 60 + 45) * 6000 + 3000), Axis::Longitude), "W 008  45  30.00");
  EXPECT_EQ(FormatPositionWide(0, Axis::Longitude), u"E 000  00  00.00");
  // Semicircles to hundredths: 180 degrees, and rounding half away from zero on both sides.
  EXPECT_EQ(SemicirclesToHundredths(INT32_MIN), -64800000);
  // INT32_MIN is -180 * 360000 = -64800000 hundredths; 47.5 degrees is 47.5 * 360000 = 17100000.
  EXPECT_EQ(SemicirclesToHundredths(DegreesToSemicircles(47.5)), 17100000);
  EXPECT_EQ(SemicirclesToHundredths(17), 1);    // 0.51
  EXPECT_EQ(SemicirclesToHundredths(-17), -1);  // -0.51
  EXPECT_EQ(SemicirclesToHundredths(16), 0);    // 0.48
}

// This form takes decimal degrees, prints seconds to five decimals, and carries a rounded 60
// seconds up into minutes and degrees.
TEST(PositionText, ToolFormCarriesARoundedSecond) {
  EXPECT_EQ(FormatPositionPrecise(47 + 30 / 60.0 + 15.25 / 3600, Axis::Latitude),
            "N 47 30 15.25000");
  // 59.999996 seconds rounds to a whole minute: 08 46 00.00000, never 45 60.00000 or 45 59.100000.
  EXPECT_EQ(FormatPositionPrecise(-(8 + 45 / 60.0 + 59.999996 / 3600), Axis::Longitude),
            "W 008 46 00.00000");
  EXPECT_EQ(FormatPositionPrecise(12 + 59 / 60.0 + 59.999996 / 3600, Axis::Latitude),
            "N 13 00 00.00000");
  // 1e-9 degree is 3.6e-6 seconds, which is lost at five decimals.
  EXPECT_EQ(FormatPositionPrecise(0.5 / 3600 + 1e-9, Axis::Latitude), "N 00 00 00.50000");
}

// Bands of 8 degrees run from C at -80, and a boundary goes to the band above; X spans 72 to 84,
// and B and Y cover the rest to the poles.
TEST(Utm, BandLetters) {
  const struct {
    double latitude;
    char band;
  } cases[] = {{-80, 'C'}, {-80.000001, 'B'}, {-90, 'B'}, {-72.000001, 'C'},
               {-72, 'D'}, {-0.000001, 'M'},  {0, 'N'},   {71.999999, 'W'},
               {72, 'X'},  {83.999999, 'X'},  {84, 'Y'},  {90, 'Y'},
               {47, 'T'},  {60, 'V'}};
  for (const auto& c : cases)
    EXPECT_EQ(UtmBandLetter(c.latitude), c.band) << c.latitude;
}

// At latitude 60, zone 32 reaches west to 3 degrees, but at 55 it does not. At 75, zones 31, 33,
// 35 and 37 meet at 9, 21 and 33, and 37 ends at 42. Longitude 180 stays in zone 60.
TEST(Utm, ZoneNumbersWithTheNorwayAndSvalbardExceptions) {
  const struct {
    double latitude, longitude;
    int zone;
  } cases[] = {
      {60, 5, 32},    {60, 2.9, 31}, {60, 3, 32},    {60, 11.99, 32},  {60, 12, 33}, {55, 5, 31},
      {75, 8.9, 31},  {75, 9, 33},   {75, 10, 33},   {75, 21, 35},     {75, 33, 37}, {75, 41.9, 37},
      {75, 42, 38},   {75, -1, 30},  {47, 7.5, 32},  {-33, 151.2, 56}, {0, -180, 1}, {0, 180, 60},
      {0, 179.9, 60}, {10, 0, 31},   {10, -0.1, 30},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UtmZoneNumber(c.latitude, c.longitude), c.zone) << c.latitude << " " << c.longitude;
  // The zone found is the one used.
  EXPECT_EQ(ToUtm(60 * kDegree, 5 * kDegree).zone, 32);
  // A third argument forces the zone, here the standard 31 over the exception's 32.
  EXPECT_EQ(ToUtm(60 * kDegree, 5 * kDegree, 31).zone, 31);
}

// GeographicLib is forced into ToUtm's zone, so the exception zones are compared like for like.
TEST(Utm, AgreesWithGeographicLibAndInverts) {
  for (double latitude = -79.5; latitude < 84; latitude += 3.7) {
    for (double longitude = -179.5; longitude < 180; longitude += 7.3) {
      const UtmPosition ours = ToUtm(latitude * kDegree, longitude * kDegree);
      int zone;
      bool north;
      double x, y;
      GeographicLib::UTMUPS::Forward(latitude, longitude, zone, north, x, y, ours.zone);
      EXPECT_NEAR(ours.easting, x, 0.01) << latitude << " " << longitude;
      EXPECT_NEAR(ours.northing, y, 0.01) << latitude << " " << longitude;
      // The inverse series: 1e-7 degree (1 cm) inside the standard zones, 1e-6 in the wide
      // zones of the exceptions, up to 6 degrees from their central meridian.
      const double offCentre = std::fabs(longitude - (ours.zone * 6 - 183));
      const double tolerance = offCentre <= 3.01 ? 1e-7 : 1e-6;
      const LatLon back = FromUtm(ours);
      EXPECT_NEAR(back.latitude / kDegree, latitude, tolerance) << latitude << " " << longitude;
      EXPECT_NEAR(back.longitude / kDegree, longitude, tolerance) << latitude << " " << longitude;
    }
  }
}

// The arguments are latitude and longitude of two points in radians; the same point twice gives
// exactly zero.
TEST(FaiSphere, DistanceAndAntipodes) {
  EXPECT_EQ(FaiSphereDistance(0.8, 0.1, 0.8, 0.1), 0);
  EXPECT_NEAR(FaiSphereDistance(0, 0, kDegree, 0), kFaiSphereRadius * kDegree, 1e-6);
  EXPECT_NEAR(FaiSphereDistance(46 * kDegree, 7 * kDegree, 47 * kDegree, 8 * kDegree), 134989.61,
              0.01);
  // For these antipodes rounding makes the cosine term -1.0000000000000002: its arc cosine
  // alone has no value.
  const double phi = 0.0049;
  // This is the law-of-cosines term for these points. ASSERT_LT proves that rounding pushes it
  // below -1, so the distance check covers that case and still expects half a great circle.
  const double term =
      std::sin(phi) * std::sin(-phi) + std::cos(phi) * std::cos(-phi) * std::cos(std::numbers::pi);
  ASSERT_LT(term, -1);
  EXPECT_DOUBLE_EQ(FaiSphereDistance(phi, 0, -phi, std::numbers::pi),
                   kFaiSphereRadius * std::numbers::pi);
}
