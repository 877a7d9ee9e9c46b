/*
 * Finds the point reached from a start position by going a given distance at a given azimuth on
 * the WGS 84 ellipsoid, by Vincenty's direct formula. GeoDirectInner iterates the angular distance
 * sigma and returns the terms it used. GeoDirect turns those terms into latitude and longitude, as
 * numbers and as rounded texts. Positions are in degrees, but the azimuth is in radians.
 */
#include "geo/geodesic.h"

#include <cmath>

#include "geo/constants.h"
#include "geo/numeric.h"

namespace sondrex {

namespace {
constexpr double kA = kWgs84A;
constexpr double kB = kWgs84B;
constexpr double kF = kWgs84F;
constexpr double kOneMinusF = kWgs84OneMinusF;
constexpr double kDeg2Rad = kRadPerDeg;
constexpr double kRad2Deg = kDegPerRad;
constexpr double kTolerance = 1e-12;
constexpr int kPasses = 10;
constexpr double kEps = 2.220446049250313e-16;
}  // namespace

// With floor the result takes the sign of m, with trunc that of v: -1 by 180 gives 179 or -1. A
// remainder within kEps of zero becomes exactly 0.
double FloorMod(double v, double m, bool useFloor) {
  double q = v / m;
  q = useFloor ? std::floor(q) : std::trunc(q);
  double r = v - q * m;
  if (r >= -kEps && r <= kEps) r = 0;
  return r;
}

// Brings a longitude into -180 up to but not including 180: 190 gives 185, then 5, then -170.
double NormLon(double lonDeg) { return 2 * FloorMod(lonDeg / 2 + 90, 180, true) - 180; }

GeoDirectTerms GeoDirectInner(double lat1Deg, double lon1Deg, double azimuthRad, double distanceM) {
  GeoDirectTerms t{};
  const double phi1 = lat1Deg * kDeg2Rad;
  t.lambda1Rad = lon1Deg * kDeg2Rad;
  const double alpha1 = azimuthRad;
  const double s = distanceM;
  t.sinAlpha1 = std::sin(alpha1);
  t.cosAlpha1 = std::cos(alpha1);

  const double tanU1 = kOneMinusF * std::tan(phi1);
  // Cosine and sine come from the tangent directly, without an arctangent; the cosine cannot be
  // negative.
  t.cosU1 = 1 / std::sqrt(1 + tanU1 * tanU1);
  t.sinU1 = tanU1 * t.cosU1;
  const double sigma1 = Atan2(tanU1, t.cosAlpha1);
  t.sinAlpha = t.cosU1 * t.sinAlpha1;
  t.cos2Alpha = 1 - t.sinAlpha * t.sinAlpha;
  // Going due east on the equator makes this 0, so A is 1, B is 0 and sigma is simply the distance
  // over kB.
  const double u2 = t.cos2Alpha * (kA * kA - kB * kB) / (kB * kB);
  const double A = 1 + u2 / 16384 * (4096 + u2 * (-768 + u2 * (320 - 175 * u2)));
  const double B = u2 / 1024 * (256 + u2 * (-128 + u2 * (74 - 47 * u2)));

  double sigma = s / (kB * A);
  for (int pass = 1;; ++pass) {
    // These terms are taken from sigma before its update, so the returned ones lag the final sigma
    // by one step, at most kTolerance once converged.
    t.cos2SigmaM = std::cos(2 * sigma1 + sigma);
    t.sinSigma = std::sin(sigma);
    t.cosSigma = std::cos(sigma);
    const double c2 = t.cos2SigmaM * t.cos2SigmaM;
    const double deltaSigma =
        B * t.sinSigma *
        (t.cos2SigmaM + B / 4 *
                            (t.cosSigma * (2 * c2 - 1) -
                             B / 6 * t.cos2SigmaM * (4 * t.sinSigma * t.sinSigma - 3) * (4 * c2 - 3)));
    const double next = s / (kB * A) + deltaSigma;
    const bool converged = std::fabs(next - sigma) <= kTolerance;
    sigma = next;
    // The pass limit also ends the loop for a NaN, which never compares as converged.
    if (converged || pass >= kPasses) break;
  }
  t.sigma = sigma;
  return t;
}

GeoDirectResult GeoDirect(double lat1Deg, double lon1Deg, double azimuthRad, double distanceM,
                          int digits) {
  const GeoDirectTerms t = GeoDirectInner(lat1Deg, lon1Deg, azimuthRad, distanceM);
  const double tmp = t.sinU1 * t.sinSigma - t.cosU1 * t.cosSigma * t.cosAlpha1;
  const double phi2 = Atan2(t.sinU1 * t.cosSigma + t.cosU1 * t.sinSigma * t.cosAlpha1,
                            kOneMinusF * std::sqrt(t.sinAlpha * t.sinAlpha + tmp * tmp));
  const double lambda = Atan2(t.sinSigma * t.sinAlpha1,
                              t.cosU1 * t.cosSigma - t.sinU1 * t.sinSigma * t.cosAlpha1);
  const double C = kF / 16 * t.cos2Alpha * (4 + kF * (4 - 3 * t.cos2Alpha));
  const double c2 = t.cos2SigmaM * t.cos2SigmaM;
  const double L =
      lambda - (1 - C) * kF * t.sinAlpha *
                   (t.sigma + C * t.sinSigma * (t.cos2SigmaM + C * t.cosSigma * (2 * c2 - 1)));
  const double lambda2 = t.lambda1Rad + L;

  GeoDirectResult r;
  r.latDeg = phi2 * kRad2Deg;
  // NormLon would turn 180 into -180, so exactly kPi is handled apart.
  r.lonDeg = lambda2 == kPi ? 180.0 : NormLon(lambda2 * kRad2Deg);
  r.latText = DecText(RoundTo(r.latDeg, digits));
  r.lonText = DecText(RoundTo(r.lonDeg, digits));
  r.ok = std::isfinite(r.latDeg) && std::isfinite(r.lonDeg);
  return r;
}

}  // namespace sondrex
