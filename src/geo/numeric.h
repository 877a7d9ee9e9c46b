#pragma once
// Rounding, decimal texts, Lowrance grid and unit conversions.
#include <cstdint>
#include <string>
#include <string_view>

#include "geo/constants.h"

namespace sondrex {


// Half-up rounding to n decimals; the binary value of x decides borderline cases.
double RoundTo(double x, int n);

// Decimal texts independent of the locale: 15 significant digits for a 64-bit
// value, 7 for a 32-bit one; ".5" rather than "0.5"; exponent form "1E-05".
std::string DecText(double x);
// DecText and, when true is returned, the number that text reads as, found
// without reading it (a log job reads each grid text back).
bool DecTextWithValue(double x, std::string& text, double& value);
std::string DecText32(float x);
// A "0" before a text that begins with the point (".85" -> "0.85"; "-.5"
// stays), as the echogram's point lines have it.
std::string DecTextLead0(std::string text);
// A "0" before the point of any magnitude below 1 ("-.5" -> "-0.5").
std::string DecTextZeroed(std::string text);

// A depth in feet as a metre text with a correction in metres; 1 decimal when
// useDcm (the "Rounding depth to decimeters" box) is ticked, else n.
std::string Ft2Mt(float feet, float correctionM, int n, bool useDcm);

// Lowrance grid metres to degrees, rounded to n decimals.
double MercY2Lat(double northingM, int n);
double MercX2Lon(double eastingM, int n);
std::string MercY2LatText(double northingM, int n);
// Whether a position lies on the globe: latitude strictly within ±90° (the
// poles lie outside every grid of the program), longitude within ±180°.
// NaN lies nowhere.
bool OnGlobe(double latDeg, double lonDeg);
// The same for a Lowrance grid position, its degrees rounded to n decimals.
bool GridOnGlobe(double eastingM, double northingM, int n);
std::string MercX2LonText(double eastingM, int n);

// Milliseconds as hh:mm:ss; hours are not limited to 24. Negative values get
// a leading "-" before the magnitude (floor to whole seconds first).
std::string MsToHms(int32_t ms);
// The same text appended to out.
void AppendMsToHms(std::string& out, int32_t ms);

// An empty field value counts as "0".
std::string Nz(std::string_view value);

// Four-quadrant arc tangent, radians in -pi..pi; (0, 0) is a numeric failure.
double Atan2(double y, double x);

// Forward Mercator of the sounder-log jobs (metres).
double Lon2MercX(double lonDeg);
double Lat2MercY(double latDeg);
// Grid distance in metres, rounded to 0.1 m with ties to even.
float StepDist(float x, float y, int32_t prevX, int32_t prevY);
// NMEA ddmm.mmmm / dddmm.mmmm field to degrees without sign. The degrees are
// the digits ahead of the two minute digits before the ".", whatever the
// number of minute decimals (the common ddmm.mmm included). An empty field
// gives 0; a field whose "." is missing or too far left is a run-time failure.
double Nmea2Deg(std::string_view field);
// At least n digits after a decimal point; never shortens.
std::string PadDec(std::string text, int n);

// Plain decimal reading with "." as point; nullopt-like false when the whole
// text (blanks around it aside) is not a number.
bool ParseDecimal(std::string_view text, double& value, char point = '.');
// The number a text begins with (blanks, a sign, digits with one ".", an
// exponent), ignoring what follows; 0 when it begins with none.
double LeadingNumber(std::string_view text);

}  // namespace sondrex
