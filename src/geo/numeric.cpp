#include "geo/numeric.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/failure.h"

namespace sondrex {

namespace {

// Exact powers of ten; pow() may be off by an ulp on some libms.
constexpr std::array<double, 23> kPow10 = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double Pow10(int n) {
  if (n >= 0 && n < static_cast<int>(kPow10.size())) return kPow10[n];
  // One correctly rounded division: the same value on every libm.
  if (n < 0 && -n < static_cast<int>(kPow10.size())) return 1.0 / kPow10[-n];
  return std::pow(10.0, n);
}

// The %.15g text of x from its shortest round-trip digits, which are the same
// digits whenever there are 15 or fewer (a normal double's half ulp stays
// below half a unit of the 15th digit) and twice as fast to find. Returns the
// end of the text in out (32 bytes), or nullptr when there are more digits.
char* General15FromShortest(double x, char* out) {
  char sci[32];
  const char* const end = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific).ptr;
  const char* p = sci;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[20];
  int count = 0;
  for (; *p != 'e'; ++p) {
    if (*p == '.') continue;
    if (count == 15) return nullptr;
    digits[count++] = *p;
  }
  int exponent = 0;
  for (const char* q = p + 2; q < end; ++q) exponent = exponent * 10 + (*q - '0');
  if (p[1] == '-') exponent = -exponent;
  if (exponent < -4 || exponent >= 15) {
    std::memcpy(out, sci, static_cast<size_t>(end - sci));
    return out + (end - sci);
  }
  char* o = out;
  if (negative) *o++ = '-';
  if (exponent >= 0) {
    const int whole = exponent + 1;
    for (int k = 0; k < whole; ++k) *o++ = k < count ? digits[k] : '0';
    if (count > whole) {
      *o++ = '.';
      for (int k = whole; k < count; ++k) *o++ = digits[k];
    }
  } else {
    *o++ = '0';
    *o++ = '.';
    for (int k = 0; k < -exponent - 1; ++k) *o++ = '0';
    for (int k = 0; k < count; ++k) *o++ = digits[k];
  }
  return o;
}

// Degrees and depths of the outputs are mostly x = k / 10^6 for a whole k:
// then the %.15g text is k's digits with six decimals, trailing zeros cut (k
// has at most 11 digits, so rounding x to 15 digits gives k / 10^6 again).
// Returns the end of the text in out (32 bytes), or nullptr for other values.
char* General15FromMicros(double x, char* out) {
  const double a = std::fabs(x);
  if (!(a >= 1e-4 && a < 1e5)) return nullptr;
  const double k = std::nearbyint(a * 1e6);
  if (k / 1e6 != a) return nullptr;
  char digits[24];
  int count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(k)).ptr - digits);
  char* o = out;
  if (x < 0) *o++ = '-';
  const int whole = count - 6;
  if (whole > 0) {
    o = std::copy(digits, digits + whole, o);
  } else {
    *o++ = '0';
  }
  int last = count;
  while (last > std::max(whole, 0) && digits[last - 1] == '0') --last;
  if (last > std::max(whole, 0)) {
    *o++ = '.';
    for (int k2 = whole; k2 < 0; ++k2) *o++ = '0';
    o = std::copy(digits + std::max(whole, 0), digits + last, o);
  }
  return o;
}

// Grid metres and other values from 1e5 to 1e15: x rounded to 15 digits is a
// whole number k of units of its 15th digit. x * 10^d is exact as p plus the
// fma remainder, so k is found without a decimal conversion; the digits of k
// with the point after the whole digits are the %.15g text. nullptr when k
// reaches 16 digits (then the exponent moves) or x is out of that range.
char* General15FromScaled(double x, char* out, double* value) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double a = std::fabs(x);
  if (!(a >= 1e5 && a < 1e15)) return nullptr;
  int whole = 6;  // digits before the point
  while (a >= kPowers[whole]) ++whole;
  const double scale = kPowers[15 - whole];
  const double p = a * scale;
  const double rest = std::fma(a, scale, -p);  // a * scale == p + rest exactly
  const double floorP = std::floor(p);
  double k = std::nearbyint(p);
  // Only an exact half in p can turn on the remainder.
  if (p - floorP == 0.5) k = rest > 0 ? floorP + 1 : rest < 0 ? floorP : std::nearbyint(p);
  if (k >= 1e15 || k < 1e14) return nullptr;
  // Both exact: the quotient is the double nearest to the text's number.
  *value = x < 0 ? -(k / scale) : k / scale;
  char digits[24];
  std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(k));
  char* o = out;
  if (x < 0) *o++ = '-';
  o = std::copy(digits, digits + whole, o);
  int last = 15;
  while (last > whole && digits[last - 1] == '0') --last;
  if (last > whole) {
    *o++ = '.';
    o = std::copy(digits + whole, digits + last, o);
  }
  return o;
}

// readBack, when given, gets the number the text reads as where a shortcut
// knows it without reading (else it is left alone and false is in *known).
std::string FormatGeneral(double x, int digits, double* readBack = nullptr, bool* known = nullptr) {
  if (known) *known = false;
  if (x == 0) return "0";
  if (!std::isfinite(x)) {
    // A numeric failure upstream; keep the text recognisable.
    return std::isnan(x) ? "NaN" : (x > 0 ? "Infinity" : "-Infinity");
  }
  char buf[64];
  // Degrees and depths have few digits; grid metres (above 1e5) mostly need 16
  // or 17 and go straight to the rounding conversion.
  const bool fewDigits = digits == 15 && std::isnormal(x) && std::fabs(x) < 1e5;
  // The first two write digits that read back as x; the scaled one k / 10^d.
  char* end = fewDigits ? General15FromMicros(x, buf) : nullptr;
  if (fewDigits && !end) end = General15FromShortest(x, buf);
  double value = x;
  if (!end && digits == 15) end = General15FromScaled(x, buf, &value);
  if (end && readBack) {
    *readBack = value;
    if (known) *known = true;
  }
  if (!end) end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, digits).ptr;
  std::string s(buf, end);
  for (char& c : s)
    if (c == 'e') c = 'E';
  if (s.size() >= 2 && s[0] == '0' && s[1] == '.') s.erase(0, 1);
  else if (s.size() >= 3 && s[0] == '-' && s[1] == '0' && s[2] == '.') s.erase(1, 1);
  return s;
}

}  // namespace

double RoundTo(double x, int n) {
  const double p = Pow10(n);
  const double y = p * x + 0.5;
  return std::floor(y) / p;
}

std::string DecText(double x) { return FormatGeneral(x, 15); }

bool DecTextWithValue(double x, std::string& text, double& value) {
  bool known = false;
  text = FormatGeneral(x, 15, &value, &known);
  return known;
}

std::string DecText32(float x) { return FormatGeneral(static_cast<double>(x), 7); }

std::string DecTextLead0(std::string text) {
  if (!text.empty() && text[0] == '.') text.insert(text.begin(), '0');
  return text;
}

std::string DecTextZeroed(std::string text) {
  const size_t at = text.size() >= 2 && text[0] == '-' ? 1 : 0;
  if (text.size() > at && text[at] == '.') text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), '0');
  return text;
}

std::string Ft2Mt(float feet, float correctionM, int n, bool useDcm) {
  if (feet == 0) return "0";
  const double d = static_cast<double>(feet) * kFeetToMetres + static_cast<double>(correctionM);
  return DecText(RoundTo(d, useDcm ? 1 : n));
}

double MercY2Lat(double northingM, int n) {
  // atan(inf) is finite, so the overflow must be caught at the exponential.
  const double ex = std::exp(northingM / kGridRadiusM);
  if (!std::isfinite(ex)) throw Failure(kFailOverflow, "Overflow");
  const double phi = (2 * std::atan(ex) - kHalfPi) * kDegPerRad;
  return RoundTo(phi, n);
}

double MercX2Lon(double eastingM, int n) {
  return RoundTo(eastingM / kGridRadiusM * kDegPerRad, n);
}

std::string MercY2LatText(double northingM, int n) { return DecText(MercY2Lat(northingM, n)); }

std::string MercX2LonText(double eastingM, int n) { return DecText(MercX2Lon(eastingM, n)); }

std::string MsToHms(int32_t ms) {
  int64_t s = static_cast<int64_t>(std::floor(ms / 1000.0));
  const bool negative = s < 0;
  if (negative) s = -s;
  const int64_t h = s / 3600;
  s -= 3600 * h;
  const int64_t m = s / 60;
  s -= 60 * m;
  char buf[80];
  std::snprintf(buf, sizeof buf, "%s%02lld:%02lld:%02lld", negative ? "-" : "",
                static_cast<long long>(h), static_cast<long long>(m), static_cast<long long>(s));
  return buf;
}

std::string Nz(std::string_view value) {
  if (value.empty()) return "0";
  return std::string(value);
}

double Atan2(double y, double x) {
  if (y == 0 && x == 0) throw Failure(kFailOverflow, "Overflow");
  if (y > 0) {
    if (x >= y) return std::atan(y / x);
    if (x > -y) return kHalfPi - std::atan(x / y);
    return std::atan(y / x) + kPi;
  }
  if (x >= -y) return std::atan(y / x);
  if (x > y) return -std::atan(x / y) - kHalfPi;
  return std::atan(y / x) - kPi;
}

double Lon2MercX(double lonDeg) {
  const double lambda = lonDeg * kPi / 180;
  return lambda * kLogGridRadiusM;
}

double Lat2MercY(double latDeg) {
  // The poles lie outside the projection (the tangent is 0 or explodes).
  if (!(std::fabs(latDeg) < 90)) throw Failure(5, "Invalid procedure call or argument");
  const double e = kLogEccentricity;
  const double phi = latDeg * kPi / 180;
  const double s = std::sin(phi);
  const double q = std::pow((1 - e * s) / (1 + e * s), e / 2);
  const double t = std::tan(kPi / 4 + phi / 2) * q;
  if (!(t > 0) || !std::isfinite(t)) throw Failure(5, "Invalid procedure call or argument");
  return kLogGridRadiusM * (std::log(t) / std::log(kEulerE));
}

float StepDist(float x, float y, int32_t prevX, int32_t prevY) {
  // Squares in double: in float a step of a few km already loses its decimetres.
  const double dx = static_cast<double>(x) - prevX;
  const double dy = static_cast<double>(y) - prevY;
  const float d = static_cast<float>(std::sqrt(dy * dy + dx * dx));
  return static_cast<float>(std::nearbyint(static_cast<double>(d) * 10) / 10);
}

double Nmea2Deg(std::string_view field) {
  if (field.empty()) return 0;
  const size_t point = field.find('.');
  if (point == std::string_view::npos || point < 2)
    throw Failure(5, "Invalid procedure call or argument");
  const float deg = static_cast<float>(LeadingNumber(field.substr(0, point - 2)));
  const float minutes = static_cast<float>(LeadingNumber(field.substr(point - 2)) / 60);
  return static_cast<double>(deg) + static_cast<double>(minutes);
}

std::string PadDec(std::string text, int n) {
  size_t point = text.find('.');
  if (point == std::string::npos) {
    text += ".0";
    point = text.size() - 2;
  }
  while (static_cast<int>(text.size() - point - 1) < n) text += '0';
  return text;
}

bool ParseDecimal(std::string_view text, double& value, char point) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  if (b == e) return false;
  std::string s(text.substr(b, e - b));
  if (point != '.') {
    for (char& c : s) {
      if (c == '.') return false;
      if (c == point) c = '.';
    }
  }
  // from_chars takes no leading "+", and neither "inf" nor "nan" are typed numbers.
  size_t start = 0;
  if (s[0] == '+') start = 1;
  for (size_t i = start; i < s.size(); ++i) {
    const char c = s[i];
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
          c == 'e' || c == 'E'))
      return false;
  }
  const char* first = s.data() + start;
  const char* last = s.data() + s.size();
  double v = 0;
  auto res = std::from_chars(first, last, v);
  if (res.ec != std::errc() || res.ptr != last) return false;
  value = v;
  return true;
}

double LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t j = i;
  if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
  bool digits = false, point = false;
  while (j < text.size()) {
    const char c = text[j];
    if (std::isdigit(static_cast<unsigned char>(c))) digits = true;
    else if (c == '.' && !point) point = true;
    else break;
    ++j;
  }
  if (!digits) return 0;
  // An exponent, as the decimal texts write small and large values.
  if (j < text.size() && (text[j] == 'E' || text[j] == 'e')) {
    size_t k = j + 1;
    if (k < text.size() && (text[k] == '-' || text[k] == '+')) ++k;
    if (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) {
      while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
      j = k;
    }
  }
  std::string s(text.substr(i, j - i));
  if (s[0] == '+') s.erase(0, 1);
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

}  // namespace sondrex
