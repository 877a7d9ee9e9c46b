#pragma once
// WGS 84 latitude/longitude to UTM easting/northing (regular 6-degree zones).
#include <string>

namespace sondrex {

// Meridional arc in metres; angles in radians.
double MeridianArc(double b0, double n, double phi0Rad, double phiRad);

// Sets the texts rounded to centimetres. A numeric failure leaves the texts
// not yet assigned as they were (the easting is assigned first).
void Geo2Utm(double latDeg, double lonDeg, std::string& northingText, std::string& eastingText);

}  // namespace sondrex
