#include "geo/numeric.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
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

// The %.Pg text of x where it has no exponent (1e-4 <= |x| < 10^P, P <= 15)
// in DecText's form (".5", not "0.5"), without a decimal conversion: x * 10^d
// is exactly p plus the fma remainder, so the P significant digits are the
// whole number k nearest to it, ties to even as printf rounds them. k / 10^d,
// both exact, is the double nearest to the text's number: what the text
// reads as. Returns the end of the text in out (32 bytes), or nullptr outside
// that range or where rounding carries into another digit (9.99... to 10).
char* GeneralFixed(double x, int P, char* out, double* value) {
  const double a = std::fabs(x);
  if (!(a >= 1e-4 && a < kPow10[P])) return nullptr;
  int exponent = 0;  // of the leading digit
  if (a >= 1) {
    exponent = static_cast<int>(std::upper_bound(kPow10.begin() + 1, kPow10.begin() + P, a) - kPow10.begin()) - 1;
  } else {
    exponent = -1;
    while (a < 1 / kPow10[-exponent]) --exponent;
  }
  const int decimals = P - 1 - exponent;
  const double scale = kPow10[decimals];
  const double p = a * scale;
  const double floorP = std::floor(p);
  double k = std::nearbyint(p);
  // Only an exact half in p can turn on the remainder.
  if (p - floorP == 0.5) {
    const double rest = std::fma(a, scale, -p);  // a * scale == p + rest exactly
    k = rest > 0 ? floorP + 1 : rest < 0 ? floorP : k;
  }
  if (k >= kPow10[P] || k < kPow10[P - 1]) return nullptr;
  *value = x < 0 ? -(k / scale) : k / scale;
  // The digits from the right, the decimals' trailing zeros cut; below 1 the
  // decimals run out of k's digits into the zeros after the point.
  auto n = static_cast<uint64_t>(k);
  int shown = decimals;
  while (shown >= 4 && n % 10000 == 0) {
    n /= 10000;
    shown -= 4;
  }
  while (shown > 0 && n % 10 == 0) {
    n /= 10;
    --shown;
  }
  char text[40];
  char* const end = text + sizeof text;
  char* b = end;
  for (int d = 0; d < shown; ++d, n /= 10) *--b = static_cast<char>('0' + n % 10);
  if (shown > 0) *--b = '.';
  for (; n != 0; n /= 10) *--b = static_cast<char>('0' + n % 10);
  if (x < 0) *--b = '-';
  return std::copy(b, end, out);
}

// The text into out. readBack, when given, gets the number the text reads as
// where a shortcut knows it without reading (else it is left alone and false
// is in *known).
void FormatGeneral(double x, int digits, std::string& out, double* readBack = nullptr, bool* known = nullptr) {
  if (known) *known = false;
  if (x == 0) {
    out.assign(1, '0');
    return;
  }
  if (!std::isfinite(x)) {
    // A numeric failure upstream; keep the text recognisable.
    out.assign(std::isnan(x) ? "NaN" : (x > 0 ? "Infinity" : "-Infinity"));
    return;
  }
  char buf[64];
  double value = x;
  if (char* end = GeneralFixed(x, digits, buf, &value)) {
    if (readBack) *readBack = value;
    if (known) *known = true;
    out.assign(buf, end);
    return;
  }
  char* const end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, digits).ptr;
  for (char* c = buf; c < end; ++c)
    if (*c == 'e') *c = 'E';
  const char* from = buf;
  if (end - buf >= 2 && buf[0] == '0' && buf[1] == '.') {
    from = buf + 1;
  } else if (end - buf >= 3 && buf[0] == '-' && buf[1] == '0' && buf[2] == '.') {
    buf[1] = '-';
    from = buf + 1;
  }
  out.assign(from, static_cast<size_t>(end - from));
}

std::string FormatGeneral(double x, int digits) {
  std::string s;
  FormatGeneral(x, digits, s);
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
  FormatGeneral(x, 15, text, &value, &known);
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

bool OnGlobe(double latDeg, double lonDeg) { return std::fabs(latDeg) < 90 && std::fabs(lonDeg) <= 180; }

bool GridOnGlobe(double eastingM, double northingM, int n) {
  // Well inside: about 85° and 179°, without the exponential.
  constexpr double kSurelyInsideM = 0.99 * kPi * kGridRadiusM;
  if (std::fabs(eastingM) < kSurelyInsideM && std::fabs(northingM) < kSurelyInsideM) return true;
  if (!std::isfinite(eastingM) || !std::isfinite(std::exp(northingM / kGridRadiusM))) return false;
  return OnGlobe(MercY2Lat(northingM, n), MercX2Lon(eastingM, n));
}

std::string MercY2LatText(double northingM, int n) { return DecText(MercY2Lat(northingM, n)); }

std::string MercX2LonText(double eastingM, int n) { return DecText(MercX2Lon(eastingM, n)); }

void AppendMsToHms(std::string& out, int32_t ms) {
  int64_t s = ms >= 0 ? ms / 1000 : -((-static_cast<int64_t>(ms) + 999) / 1000);
  if (s < 0) {
    out += '-';
    s = -s;
  }
  const int64_t h = s / 3600;
  const auto two = [&out](int64_t v) {
    out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
  };
  if (h < 100) {
    two(h);
  } else {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, h).ptr);
  }
  out += ':';
  two(s % 3600 / 60);
  out += ':';
  two(s % 60);
}

std::string MsToHms(int32_t ms) {
  std::string s;
  AppendMsToHms(s, ms);
  return s;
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
  if (text[i] == '+') ++i;  // which from_chars does not take
  double v = 0;
  std::from_chars(text.data() + i, text.data() + j, v);
  return v;
}

}  // namespace sondrex
