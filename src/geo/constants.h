#pragma once
// The numeric constants of the conversions, with the digits the stored
// outputs depend on. Several are cut short of a double's precision (pi to 15
// digits, degrees per radian to 13): the point files, tracks and UTM values
// are computed with exactly these, so they stay as they are.
namespace sondrex {

// Angles.
inline constexpr double kPi = 3.14159265358979;             // in Atan2 and the MaxGrad field
inline constexpr double kHalfPi = 1.5707963267949;          // in Atan2 and the grid latitude
inline constexpr double kDegPerRad = 57.2957795132;         // radians to degrees
inline constexpr double kRadPerDeg = 0.017453292519943;     // degrees to radians (geodesic, UTM)
inline constexpr double kEulerE = 2.71828182845904;         // ln x is taken as ln x / ln e with this e

// Lengths and speeds.
inline constexpr double kFeetToMetres = 0.30480000376701355;  // float nearest to 0.3048, echogram depths
inline constexpr double kFootM = 0.3048;                      // the exact foot, log-job track altitudes
inline constexpr double kSpeedToKmh = 1.609344;               // recorded speed to km/h

// The ellipsoid and grids.
inline constexpr double kWgs84A = 6378137;                     // semi-major axis, metres
inline constexpr double kWgs84B = 6356752.31424518;            // semi-minor axis, metres
inline constexpr double kWgs84F = 0.0033528106647474805;       // flattening, 1 / 298.257223563
inline constexpr double kWgs84OneMinusF = 0.9966471893352525;  // 1 - f, used as its own constant
inline constexpr double kGridRadiusM = kWgs84B;                // sphere of the Lowrance grid
// The sounder-log Mercator and UTM: a and b times the scale 0.9996 (a0 is
// one unit in the last place above the nearest double to 6375585.7452).
inline constexpr double kUtmA0 = 6375585.745200001;
inline constexpr double kUtmB0 = 6354209.613319483;
inline constexpr double kLogGridRadiusM = kUtmA0;
inline constexpr double kLogEccentricity = 0.081819190928906;  // not 0.0818191908426

}  // namespace sondrex
