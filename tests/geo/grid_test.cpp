// Forward Mercator of the log jobs, step distance, NMEA coordinates, PadDec.
#include <cmath>

#ifdef SONDREX_WITH_GEOGRAPHICLIB
#include <GeographicLib/Math.hpp>
#endif
#include <gtest/gtest.h>

#include "base/failure.h"
#include "geo/numeric.h"

namespace sondrex {
namespace {

// 37.5 degrees are about 0.6545 radians, times the radius about 4172811 m, which the last two
// bounds bracket. Negating the longitude must negate the result exactly.
TEST(Lon2MercX, ScalesRadiansByTheGridRadius) {
  EXPECT_EQ(Lon2MercX(0), 0);
  EXPECT_LT(Lon2MercX(-10), 0);
  EXPECT_EQ(Lon2MercX(-10), -Lon2MercX(10));
  EXPECT_DOUBLE_EQ(Lon2MercX(37.5), 37.5 * 3.14159265358979 / 180 * 6375585.745200001);
  EXPECT_GT(Lon2MercX(37.5), 4.17e6);
  EXPECT_LT(Lon2MercX(37.5), 4.18e6);
}

#ifdef SONDREX_WITH_GEOGRAPHICLIB
TEST(Lat2MercY, MatchesTheIsometricLatitudeOfGeographicLib) {
  for (double lat : {-80.0, -55.75, -10.0, 0.5, 30.0, 55.75, 70.0, 85.0}) {
    const double phi = lat * GeographicLib::Math::pi() / 180;
    // taupf turns the tangent of the geographic latitude into that of the conformal latitude, and
    // asinh of that is the isometric latitude. Multiplied by the grid radius it is the northing,
    // computed without the code under test.
    const double psi = std::asinh(GeographicLib::Math::taupf(std::tan(phi), kLogEccentricity));
    EXPECT_NEAR(Lat2MercY(lat), 6375585.745200001 * psi, 1e-3) << lat;
  }
}
#endif

TEST(Lat2MercY, IsOddAndZeroAtTheEquator) {
  // pi is the 15-digit constant, so tan(pi / 4) misses 1 by an ulp: 1e-8 m.
  EXPECT_NEAR(Lat2MercY(0), 0, 1e-6);
  EXPECT_NEAR(Lat2MercY(-42.5), -Lat2MercY(42.5), 1e-6);
  EXPECT_LT(Lat2MercY(55.75), 7.48e6);
  EXPECT_GT(Lat2MercY(55.75), 7.47e6);
}

TEST(Lat2MercY, PolesAreARunTimeFailure) {
  // Latitudes beyond a pole must fail like the poles themselves, not return a northing.
  for (double lat : {90.0, -90.0, 95.0, -120.0}) EXPECT_THROW(Lat2MercY(lat), Failure) << lat;
}

TEST(StepDist, GridDistanceToTheDecimetreWithTiesToEven) {
  struct Case {
    // The current position is a float and the previous one an integer. Floats near 4.2 million are
    // spaced 0.5 apart, so 4203000.5 is held exactly.
    float x, y;
    int32_t px, py;
    float expected;
  } cases[] = {
      {100, 200, 100, 200, 0.0f},
      {103, 204, 100, 200, 5.0f},
      {97, 196, 100, 200, 5.0f},  // west and south of the previous point
      {0.25f, 0, 0, 0, 0.2f},     // a tie goes to the even decimetre
      {0.75f, 0, 0, 0, 0.8f},
      {1.5f, 2, 0, 0, 2.5f},
      {4203000.5f, 7504000, 4200000, 7500000, 5000.3f},  // sqrt(3000.5^2 + 4000^2) = 5000.30
      {-4200000, -7500000, -4200003, -7500004, 5.0f},
  };
  // 0.25 and 0.75 are exact in binary and therefore true ties: 2.5 decimetres go to 2, 7.5 go to
  // 8.
  for (const Case& c : cases)
    EXPECT_EQ(StepDist(c.x, c.y, c.px, c.py), c.expected) << c.x << " " << c.y;
}

TEST(Nmea2Deg, DegreesAheadOfTheTwoMinuteDigits) {
  // The minutes divided by 60 pass through a 32-bit float before the whole degrees are added. The
  // expected values must do the same, or the exact comparison would fail.
  const double minutes455 = static_cast<double>(static_cast<float>(45.5 / 60));
  struct Case {
    const char* field;
    double expected;
  } cases[] = {
      {"5545.5000", 55 + minutes455},     // ddmm.mmmm
      {"03745.5000", 37 + minutes455},    // dddmm.mmmm
      {"5545.50000", 55 + minutes455},    // ddmm.mmmmm reads right
      {"03745.50000", 37 + minutes455},   // dddmm.mmmmm
      {"0000.0000", 0},
      {"", 0},
      {"5545.50", 55 + minutes455},         // any number of minute decimals
      {"5545.500000000", 55 + minutes455},
      {"4807.038", 48 + static_cast<double>(static_cast<float>(7.038 / 60))},  // the common ddmm.mmm
      {"01131.000", 11 + static_cast<double>(static_cast<float>(31.0 / 60))},
  };
  // The split is found from the decimal point: the two digits before it are minutes and what
  // stands ahead of them is degrees, so "03745.5000" is 37 and 45.5. An empty field reads as 0.
  for (const Case& c : cases) EXPECT_EQ(Nmea2Deg(c.field), c.expected) << c.field;
}

// These have no point at all, no digit before it, or just one, so two minute digits cannot be
// taken. Unlike the empty field they throw.
TEST(Nmea2Deg, AFieldWithoutRoomForMinutesIsARunTimeFailure) {
  EXPECT_THROW(Nmea2Deg("554550000"), Failure);
  EXPECT_THROW(Nmea2Deg(".55455000"), Failure);
  EXPECT_THROW(Nmea2Deg("5.5455000"), Failure);
}

// Works on the text and does not round, so "12.345" stays whole at n = 2. A text without a point
// gets one and at least one zero, even at n = 0.
TEST(PadDec, PadsButNeverShortens) {
  struct Case {
    const char* text;
    int n;
    const char* expected;
  } cases[] = {
      {"12", 2, "12.00"},   {"12.3", 2, "12.30"}, {"12.34", 2, "12.34"}, {"12.345", 2, "12.345"},
      {"7", 2, "7.00"},     {"7", 0, "7.0"},      {"-0.5", 2, "-0.50"},  {"3.", 1, "3.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(PadDec(c.text, c.n), c.expected) << c.text;
}

}  // namespace
}  // namespace sondrex
