/*
 * Projects degrees to metres with a power series in P, the longitude's offset from its zone's
 * central meridian. Geo2Utm derives the zone from the longitude alone, sums odd powers of P for
 * the easting, and adds even powers to the MeridianArc length for the northing. The zone number is
 * not handed back, so equal texts can come from different zones.
 */
#include "geo/utm.h"

#include <cmath>

#include "geo/constants.h"
#include "geo/numeric.h"

namespace sondrex {

namespace {
constexpr double kA0 = kUtmA0;
constexpr double kB0 = kUtmB0;
constexpr double kDeg2Rad = kRadPerDeg;
constexpr double kFalseEastingM = 500000;
constexpr double kFalseNorthingM = 0;
constexpr double kPhi0Rad = 0;
}  // namespace

double MeridianArc(double b0, double n, double phi0Rad, double phiRad) {
  const double n2 = n * n, n3 = n2 * n;
  // With phi0Rad 0, as Geo2Utm passes it, both equal phiRad and the arc is 0 at the equator.
  const double d = phiRad - phi0Rad, s = phiRad + phi0Rad;
  return b0 * ((1 + n + 5.0 / 4 * n2 + 5.0 / 4 * n3) * d -
               (3 * n + 3 * n2 + 21.0 / 8 * n3) * std::sin(d) * std::cos(s) +
               (15.0 / 8 * n2 + 15.0 / 8 * n3) * std::sin(2 * d) * std::cos(2 * s) -
               35.0 / 24 * n3 * std::sin(3 * d) * std::cos(3 * s));
}

void Geo2Utm(double latDeg, double lonDeg, std::string& northingText, std::string& eastingText) {
  // No scale factor is applied further down, so one would have to be in both axes already; it
  // cancels out of e2 and n.
  const double e2 = (kA0 * kA0 - kB0 * kB0) / (kA0 * kA0);
  const double n = (kA0 - kB0) / (kA0 + kB0);
  // Longitude 37.5 gives floor(36.25 + 1) = 37, so the central meridian is 39 and P is -1.5
  // degrees in radians.
  const double zone = std::floor((lonDeg + 180) / 6 + 1);
  const double lambda0Deg = 6 * zone - 183;
  const double phi = latDeg * kDeg2Rad;
  const double P = lonDeg * kDeg2Rad - lambda0Deg * kDeg2Rad;
  const double s = std::sin(phi), c = std::cos(phi), t = std::tan(phi);
  const double w = 1 - e2 * s * s;
  const double nu = kA0 / std::sqrt(w);
  const double rho = (1 - e2) * nu / w;
  const double eta2 = nu / rho - 1;
  const double t2 = t * t, t4 = t2 * t2;
  const double c3 = c * c * c, c5 = c3 * c * c;

  const double IV = nu * c;
  const double V = nu / 6 * c3 * (nu / rho - t2);
  const double VI = nu / 120 * c5 * (5 - 18 * t2 + t4 + 14 * eta2 - 58 * t2 * eta2);
  const double E = kFalseEastingM + IV * P + V * P * P * P + VI * std::pow(P, 5);
  if (!std::isfinite(E)) return;
  eastingText = DecText(RoundTo(E, 2));

  const double M = MeridianArc(kB0, n, kPhi0Rad, phi);
  const double I = M + kFalseNorthingM;
  const double II = nu / 2 * s * c;
  const double III = nu / 24 * s * c3 * (5 - t2 + 9 * eta2);
  const double IIIA = nu / 720 * s * c5 * (61 - 58 * t2 + t4);
  const double N = I + II * P * P + III * std::pow(P, 4) + IIIA * std::pow(P, 6);
  if (!std::isfinite(N)) return;
  northingText = DecText(RoundTo(N, 2));
}

}  // namespace sondrex
