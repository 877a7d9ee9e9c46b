// Vincenty's direct problem against GeographicLib, and the angle helpers.
#include "geo/geodesic.h"

#ifdef SONDREX_WITH_GEOGRAPHICLIB
#include <GeographicLib/Geodesic.hpp>
#endif
#include <gtest/gtest.h>

#include "geo_texts.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "geo/numeric.h"

namespace sondrex {
namespace {

using test::ParseOrNan;

#ifdef SONDREX_WITH_GEOGRAPHICLIB
// Counts the characters after the point, so ".25" gives 2. Whole numbers and exponent forms give 0
// and therefore pass the nine-decimal limit below.
int DecimalsOf(const std::string& text) {
  const size_t point = text.find('.');
  const size_t exp = text.find('E');
  if (point == std::string::npos || exp != std::string::npos) return 0;
  return static_cast<int>(text.size() - point - 1);
}

// Takes the short way round the circle: 179.9999 against -179.9999 differs by 359.9998, which
// becomes -0.0002.
double LonDiffDeg(double a, double b) { return std::remainder(a - b, 360.0); }
#endif

// With the floor the result takes the sign of the divisor, with truncation that of the dividend: 7
// mod -3 is 7 - 9 = -2 or 7 - 6 = 1. A remainder as tiny as 1e-17 must come out as exactly 0.
TEST(FloorMod, FloorAndTruncation) {
  struct Case {
    double v, m;
    bool useFloor;
    double expected;
  };
  const Case cases[] = {
      {7, 3, true, 1},     {7, 3, false, 1},      {-7, 3, true, 2},  {-7, 3, false, -1},
      {7, -3, true, -2},   {7, -3, false, 1},     {5.5, 2, true, 1.5}, {-5.5, 2, false, -1.5},
      {360, 180, true, 0}, {1e-17, 1, true, 0},   {-1e-17, 1, false, 0},  // within eps
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloorMod(c.v, c.m, c.useFloor), c.expected)
        << c.v << " mod " << c.m << " floor=" << c.useFloor;
}

// The range is half open: 180 and 540 both become -180, so +180 is not a result here. The
// comparison is exact.
TEST(NormLon, IntoMinus180To180) {
  const std::pair<double, double> cases[] = {
      {190, -170}, {180, -180}, {-180, -180}, {0, 0},     {-190, 170},
      {540, -180}, {359, -1},   {-0.5, -0.5}, {179.5, 179.5}, {-539, -179},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormLon(in), out) << in;
}

TEST(GeoDirect, WorkedPositions) {
  constexpr double kDeg2Rad = 0.017453292519943;
  // The one start longitude whose radians are exactly pi: the +180 case.
  double lonAtPi = kPi / kDeg2Rad;
  while (lonAtPi * kDeg2Rad < kPi) lonAtPi = std::nextafter(lonAtPi, 1e9);
  while (lonAtPi * kDeg2Rad > kPi) lonAtPi = std::nextafter(lonAtPi, -1e9);
  // The two loops step one double at a time and would also stop if the product jumped over pi.
  // Without exact equality the last case would not test the +180 result.
  ASSERT_EQ(lonAtPi * kDeg2Rad, kPi);

  struct Case {
    double lat1, lon1, azimuthRad, distanceM;
    const char* latText;  // nullptr: not checked here
    const char* lonText;
  };
  // Azimuths are radians clockwise from north: 0 moves the latitude, kHalfPi the longitude.
  // Starting due east at 55.75 the latitude still drops a little, because a geodesic bends away
  // from the parallel towards the equator.
  const Case cases[] = {
      {0, 0, 0, 1000, ".009043695", "0"},  // 0.009043695, written without the 0
      {55.75, 37.5, kHalfPi, 100, "55.74999999", "37.501592485"},
      {10, 179.9999, kHalfPi, 100, nullptr, "-179.999187918"},  // across the antimeridian
      // Distance 0: the start, with the longitude normalised.
      {55.75, 37.5, 1.0, 0, "55.75", "37.5"},
      {-33.9, 190, 2.0, 0, "-33.9", "-170"},
      {-0.25, -0.5, 4.0, 0, "-.25", "-.5"},
      {20, lonAtPi, 0.5, 0, "20", "180"},
  };
  for (const auto& c : cases) {
    const GeoDirectResult r = GeoDirect(c.lat1, c.lon1, c.azimuthRad, c.distanceM, 9);
    const std::string where = std::to_string(c.lat1) + "/" + std::to_string(c.lon1) + " az " +
                              std::to_string(c.azimuthRad) + " s " + std::to_string(c.distanceM);
    if (c.latText) {
      EXPECT_EQ(r.latText, c.latText) << where;
    }
    EXPECT_EQ(r.lonText, c.lonText) << where;
    EXPECT_TRUE(r.ok) << where;
  }
}

// The texts with fewer digits must equal the degrees of the nine-digit call rounded by RoundTo and
// written by DecText, so rounding happens once, on the number.
TEST(GeoDirect, DigitsRoundHalfUp) {
  const GeoDirectResult r9 = GeoDirect(55.75, 37.5, kHalfPi, 100, 9);
  for (int digits : {0, 3, 6}) {
    const GeoDirectResult r = GeoDirect(55.75, 37.5, kHalfPi, 100, digits);
    EXPECT_EQ(r.latText, DecText(RoundTo(r9.latDeg, digits))) << digits;
    EXPECT_EQ(r.lonText, DecText(RoundTo(r9.lonDeg, digits))) << digits;
  }
  // The longitude is about 37.5016, so rounding to whole degrees gives 38 where truncation would
  // give 37.
  EXPECT_EQ(GeoDirect(55.75, 37.5, kHalfPi, 100, 0).lonText, "38");
}

#ifdef SONDREX_WITH_GEOGRAPHICLIB
// Runs 14 * 7 * 8 * 7 = 5488 combinations. An ASSERT ends the test at the first bad one, so a
// systematic error does not print thousands of messages.
TEST(GeoDirect, AgreesWithGeographicLib) {
  const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
  const double lats[] = {-89.9, -85, -60, -33.9, -10, 0, 0.5, 10, 45, 55.75, 70, 80, 89, 89.9};
  const double lons[] = {-179.9999, -122.4, -3, 0, 37.5, 179.9999, 180};
  const double azimuthsDeg[] = {0, 30, 90, 135, 180, 225, 270, 333.3};
  const double distancesM[] = {0.1, 1, 10, 100, 1000, 10000, 100000};
  // Longitude errors count as arc on the parallel, so the poles do not inflate them.
  auto errDeg = [](double lat, double lon, double latRef, double lonRef) {
    // At latitude 89.9 the cosine is about 0.0017, so 1e-7 degrees of longitude count as only
    // 1.7e-10.
    return std::max(std::fabs(lat - latRef),
                    std::fabs(LonDiffDeg(lon, lonRef)) * std::cos(latRef * std::numbers::pi / 180));
  };
  double maxRaw = 0, maxText = 0, maxM = 0;
  int count = 0;
  for (double lat1 : lats)
    for (double lon1 : lons)
      for (double azDeg : azimuthsDeg)
        for (double s : distancesM) {
          double lat2, lon2;
          wgs84.Direct(lat1, lon1, azDeg, s, lat2, lon2);
          // GeographicLib takes the azimuth in degrees, GeoDirect in radians.
          const GeoDirectResult r = GeoDirect(lat1, lon1, azDeg * std::numbers::pi / 180, s, 9);
          const double raw = errDeg(r.latDeg, r.lonDeg, lat2, lon2);
          const double text = errDeg(ParseOrNan(r.latText), ParseOrNan(r.lonText), lat2, lon2);
          double apartM;
          // The inverse problem gives the gap between the two end points in metres on the
          // ellipsoid, a check that does not depend on how errDeg weighs longitude.
          wgs84.Inverse(lat2, lon2, r.latDeg, r.lonDeg, apartM);
          ASSERT_LT(raw, 5e-10) << lat1 << "/" << lon1 << " az " << azDeg << " s " << s;
          // Rounding to nine decimals adds up to 5e-10 degrees to the 5e-10 allowed for the raw
          // result, hence 1e-9.
          ASSERT_LT(text, 1e-9) << lat1 << "/" << lon1 << " az " << azDeg << " s " << s << ": "
                                << r.latText << " " << r.lonText;
          ASSERT_LT(apartM, 1e-4) << lat1 << "/" << lon1 << " az " << azDeg << " s " << s;
          ASSERT_LE(DecimalsOf(r.latText), 9) << r.latText;
          ASSERT_LE(DecimalsOf(r.lonText), 9) << r.lonText;
          ASSERT_GE(r.lonDeg, -180) << r.lonDeg;
          ASSERT_LE(r.lonDeg, 180) << r.lonDeg;  // +180 only as the exact-pi case
          // The maxima and the count only feed the printed summary; the limits are asserted case
          // by case above.
          maxRaw = std::max(maxRaw, raw);
          maxText = std::max(maxText, text);
          maxM = std::max(maxM, apartM);
          ++count;
        }
  std::printf("GeoDirect vs GeographicLib, %d cases: max %.3g deg unrounded (%.3g m apart), "
              "%.3g deg as text\n",
              count, maxRaw, maxM, maxText);
}
#endif

}  // namespace
}  // namespace sondrex
