// UTM series against GeographicLib's transverse Mercator.
#include "geo/utm.h"

#ifdef SONDREX_WITH_GEOGRAPHICLIB
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/TransverseMercator.hpp>
#include <GeographicLib/UTMUPS.hpp>
#endif
#include <gtest/gtest.h>

#include "geo_texts.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>

namespace sondrex {
namespace {

// Checks Geo2Utm and MeridianArc against fixed expectations and, when built with GeographicLib,
// against that library. Convert sends one point through Geo2Utm and parses the two texts, so the
// tests can judge both the text and its value. They expect regular six-degree zones, a 500 km
// false easting and negative northings in the south, so library results are adjusted or skipped
// where standard UTM differs. Without the library the text, sign, failure and arc-difference
// checks still run.
constexpr double kB0 = 6354209.613319483;
constexpr double kA0 = 6375585.745200001;
// Both axes already carry the scale 0.9996 (6378137 * 0.9996 = 6375585.7452). It cancels in this
// ratio, so kN is about 0.00168 with or without it.
constexpr double kN = (kA0 - kB0) / (kA0 + kB0);

using test::ParseOrNan;

struct Utm {
  double eastingM, northingM;
  std::string eastingText, northingText;
};

// Geo2Utm takes the northing text before the easting text, the reverse of the field order in Utm;
// swapped arguments would still compile.
Utm Convert(double lat, double lon) {
  Utm u;
  Geo2Utm(lat, lon, u.northingText, u.eastingText);
  u.eastingM = ParseOrNan(u.eastingText);
  u.northingM = ParseOrNan(u.northingText);
  return u;
}

// Reference on a given central meridian, false easting 500 km, no false northing.
#ifdef SONDREX_WITH_GEOGRAPHICLIB
void Reference(double lat, double lon, double centralDeg, double& e, double& n) {
  double x, y;
  GeographicLib::TransverseMercator::UTM().Forward(centralDeg, lat, lon, x, y);
  e = 500000 + x;
  n = y;
}
#endif

#ifdef SONDREX_WITH_GEOGRAPHICLIB
// Series truncation plus the centimetre rounding of the texts.
double ToleranceM(double offsetDeg) { return std::fabs(offsetDeg) <= 1.5 ? 0.006 : 0.01; }
#endif

TEST(Geo2Utm, ZonesAndWorkedPoints) {
  struct Case {
    // centralDeg is written by hand as 6 * zone - 183, so 39 for zone 37 and 183 for zone 61; a
    // point put into another zone shows up as a gross easting error.
    double lat, lon, centralDeg;
    const char* eastingText;  // nullptr: only compared with the reference
    const char* northingText;
  };
  const Case cases[] = {
      {55.75, 37.5, 39, nullptr, nullptr},  // zone 37, west of the central meridian
      {0, 0, 3, nullptr, "0"},              // zone 31
      {0, 3, 3, "500000", "0"},
      {-33.9, 18.4, 21, nullptr, nullptr},  // zone 34, negative northing
      {60, -179.5, -177, nullptr, nullptr},  // zone 1
      {40, 180, 183, nullptr, nullptr},      // zone 61
      {40, -180, -177, nullptr, nullptr},    // zone 1
      {60.5, 4.5, 3, nullptr, nullptr},      // Norway: regular zone 31, not 32
      {78, 20, 21, nullptr, nullptr},        // Svalbard: regular zone 34, not 33
      {-45, -0.000001, -3, nullptr, nullptr},  // just west of Greenwich: zone 30
  };
  for (const auto& c : cases) {
    const Utm u = Convert(c.lat, c.lon);
    const std::string where = std::to_string(c.lat) + "/" + std::to_string(c.lon);
#ifdef SONDREX_WITH_GEOGRAPHICLIB
    double e, n;
    Reference(c.lat, c.lon, c.centralDeg, e, n);
    // Centimetre rounding alone can cost 0.005 m, so the limit of 0.006 leaves 1 mm for the
    // series, and 0.01 leaves 5 mm farther out.
    EXPECT_NEAR(u.eastingM, e, ToleranceM(c.lon - c.centralDeg)) << where << " " << u.eastingText;
    EXPECT_NEAR(u.northingM, n, ToleranceM(c.lon - c.centralDeg)) << where << " " << u.northingText;
#endif
    if (c.eastingText) {
      EXPECT_EQ(u.eastingText, c.eastingText) << where;
    }
    if (c.northingText) {
      EXPECT_EQ(u.northingText, c.northingText) << where;
    }
  }
  // These signs need no reference: 37.5 is west of meridian 39, the south has no 10,000 km offset,
  // and 180 lies west of meridian 183.
  EXPECT_LT(Convert(55.75, 37.5).eastingM, 500000);
  EXPECT_LT(Convert(-33.9, 18.4).northingM, 0);
  EXPECT_LT(Convert(40, 180).eastingM, 500000);
  EXPECT_GT(Convert(40, -180).eastingM, 0);
}

TEST(Geo2Utm, TextsAreCentimetres) {
  for (double lat : {-71.123456789, 0.5, 55.75}) {
    for (double lon : {-100.987654321, 2.5, 37.5}) {
      const Utm u = Convert(lat, lon);
      for (const std::string& t : {u.eastingText, u.northingText}) {
        EXPECT_EQ(t.find_first_of(" ,E"), std::string::npos) << t;
        const size_t point = t.find('.');
        // Whole metres may come without a point, like "500000"; in "500000.25" the point is at 6
        // and the length 9, which leaves 2 decimals.
        if (point != std::string::npos) {
          EXPECT_LE(t.size() - point - 1, 2u) << t;
        }
      }
    }
  }
}

#ifdef SONDREX_WITH_GEOGRAPHICLIB
// Standard UTM shifts zone borders in these boxes while Geo2Utm keeps the regular ones, so the two
// would use different central meridians there.
bool InZoneException(double lat, double lon) {
  return (lat >= 56 && lat < 64 && lon >= 3 && lon < 12) || (lat >= 72 && lon >= 0 && lon < 42);
}

TEST(Geo2Utm, AgreesWithGeographicLibUtm) {
  double maxNear = 0, maxMid = 0, maxEdge = 0;  // |offset| <= 0.5, <= 1.5, <= 3 degrees
  int count = 0;
  for (double gridLat = -80; gridLat <= 84; gridLat += 2) {
    const double lat = gridLat == 84 ? 83.99 : gridLat;  // 84 itself is polar stereographic
    for (double lon = -180; lon < 180; lon += 0.25) {
      if (InZoneException(lat, lon)) continue;
      int zone;
      bool north;
      double x, y, gamma, k;
      GeographicLib::UTMUPS::Forward(lat, lon, zone, north, x, y, gamma, k);
      // The library adds 10,000 km to southern northings; taking it off gives the negative values
      // that Geo2Utm writes.
      if (!north) y -= 10000000;
      const double offsetDeg = std::remainder(lon - (6 * zone - 183), 360.0);
      const Utm u = Convert(lat, lon);
      const double err = std::max(std::fabs(u.eastingM - x), std::fabs(u.northingM - y));
      // Asserting here ends the test at the first bad point instead of reporting up to a hundred
      // thousand of them.
      ASSERT_LE(err, ToleranceM(offsetDeg))
          << lat << "/" << lon << " zone " << zone << ": " << u.eastingText << " "
          << u.northingText << " vs " << x << " " << y;
      double& bucket = std::fabs(offsetDeg) <= 0.5 ? maxNear
                       : std::fabs(offsetDeg) <= 1.5 ? maxMid
                                                     : maxEdge;
      bucket = std::max(bucket, err);
      ++count;
    }
  }
  std::printf("Geo2Utm vs GeographicLib, %d points: max %.6f m within 0.5 deg of the central "
              "meridian, %.6f m within 1.5 deg, %.6f m up to 3 deg\n",
              count, maxNear, maxMid, maxEdge);
}
#endif

// The two texts differ, so the test also notices if a failure swapped them rather than left them
// alone.
TEST(Geo2Utm, NumericFailureKeepsPreviousTexts) {
  std::string northing = "prev N", easting = "prev E";
  Geo2Utm(std::numeric_limits<double>::quiet_NaN(), 10, northing, easting);
  EXPECT_EQ(northing, "prev N");
  EXPECT_EQ(easting, "prev E");
}

#ifdef SONDREX_WITH_GEOGRAPHICLIB
TEST(MeridianArc, AgreesWithGeodesicMeridianDistance) {
  const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
  double maxErr = 0;
  for (double lat = 0; lat <= 90; lat += 0.5) {
    double s12;
    // Between two points of one meridian the geodesic is the meridian arc itself, so s12 is the
    // true length; it still needs the factor 0.9996 that kB0 contains.
    wgs84.Inverse(0, 0, lat, 0, s12);
    const double phi = lat * std::numbers::pi / 180;
    const double m = MeridianArc(kB0, kN, 0, phi);
    maxErr = std::max(maxErr, std::fabs(m - 0.9996 * s12));
    EXPECT_DOUBLE_EQ(MeridianArc(kB0, kN, 0, -phi), -m) << lat;
  }
  EXPECT_EQ(MeridianArc(kB0, kN, 0, 0), 0);
  EXPECT_LT(maxErr, 0.001);
  std::printf("MeridianArc vs GeographicLib: max %.3g m\n", maxErr);
}
#endif

// The spans cover a plain arc, one across the equator and one running back from 1.2 to 0.3, whose
// length must be negative.
TEST(MeridianArc, ArcFromAnOriginIsTheDifference) {
  const std::pair<double, double> spans[] = {{0.1, 0.9}, {-0.5, 0.7}, {1.2, 0.3}};
  for (const auto& [phi0, phi] : spans) {
    EXPECT_NEAR(MeridianArc(kB0, kN, phi0, phi),
                MeridianArc(kB0, kN, 0, phi) - MeridianArc(kB0, kN, 0, phi0), 1e-6)
        << phi0 << " -> " << phi;
  }
}

}  // namespace
}  // namespace sondrex
