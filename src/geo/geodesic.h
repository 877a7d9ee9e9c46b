#pragma once
// Direct geodesic problem on WGS 84 (Vincenty) and its angle helpers.
#include <string>

namespace sondrex {

struct GeoDirectTerms {
  double sinU1, cosU1, sigma, sinSigma, cosSigma, cosAlpha1, cos2Alpha, cos2SigmaM, sinAlpha,
      sinAlpha1, lambda1Rad;
};

struct GeoDirectResult {
  std::string latText;
  std::string lonText;
  double latDeg = 0;  // lat2/lon2 before rounding
  double lonDeg = 0;
  bool ok = true;
};

// Inner step: the terms of the solution for a start point (degrees),
// azimuth (radians, clockwise from north) and distance (metres).
GeoDirectTerms GeoDirectInner(double lat1Deg, double lon1Deg, double azimuthRad, double distanceM);

// The position reached, rounded to `digits` decimals, as decimal texts.
GeoDirectResult GeoDirect(double lat1Deg, double lon1Deg, double azimuthRad, double distanceM,
                          int digits);

// v minus the multiple of m below it (useFloor) or truncated toward zero.
double FloorMod(double v, double m, bool useFloor);
// Longitude into -180..180 (+180 maps to -180).
double NormLon(double lonDeg);

}  // namespace sondrex
