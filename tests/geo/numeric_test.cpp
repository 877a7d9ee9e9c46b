// Rounding, decimal texts, Lowrance grid conversions and the small helpers.
#include "geo/numeric.h"

#include <gtest/gtest.h>

#include "geo_texts.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale>
#include <numbers>
#include <string>

#include "base/failure.h"

namespace sondrex {
namespace {

using test::ParseOrNan;

struct RoundCase {
  double x;
  // May be negative, which rounds left of the point: 1234.5 with -2 gives 1200.
  int n;
  double expected;
};

TEST(RoundTo, HalfUpAndBinaryValueDecides) {
  const RoundCase cases[] = {
      {3.0480000376701355, 2, 3.05},
      {-1.255, 2, -1.25},  // halves go up, also below zero
      {2.5, 0, 3},
      {-2.5, 0, -2},
      {2.4999, 0, 2},
      {-0.5, 0, 0},
      {0.125, 2, 0.13},  // exact binary half
      {1.005, 2, 1.0},   // binary value lies below the half
      {37.8561664921, 9, 37.856166492},
      {1234.5, -2, 1200},
  };
  for (const auto& c : cases) {
    // Compared exactly, so the result must be the very double that the decimal literal denotes.
    EXPECT_EQ(RoundTo(c.x, c.n), c.expected) << c.x << " n=" << c.n;
  }
}

struct TextCase {
  double x;
  const char* expected;
};

// Numbers have at most 15 significant digits, no trailing zeros and no zero before the point. The
// exponent form starts below 0.0001 and from 1E+15 on. 0.1 + 0.2 is slightly more than 0.3 in
// binary, but the excess lies past the 15th digit.
TEST(DecText, DoubleTexts) {
  const TextCase cases[] = {
      {0, "0"},
      {0.5, ".5"},
      {-0.5, "-.5"},
      {3.05, "3.05"},
      {-37.5, "-37.5"},
      {100, "100"},
      {1234567.125, "1234567.125"},
      {0.1 + 0.2, ".3"},                      // 15 significant digits
      {1.0 / 3, ".333333333333333"},
      {2.0 / 3, ".666666666666667"},
      {123456789012345.0, "123456789012345"},
      {0.0001, ".0001"},
      {1e-5, "1E-05"},
      {-1.5e-7, "-1.5E-07"},
      {1e15, "1E+15"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecText(c.x), c.expected) << c.x;
}

// The C library's %.15g, with the exponent letter and leading zero of DecText.
std::string PrintfText15(double x) {
  // The longest %.15g text, with sign, point and three-digit exponent, has 22 characters, so 64
  // are ample.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", x);
  std::string s(buf);
  for (char& c : s)
    if (c == 'e') c = 'E';
  // rfind with position 0 is a prefix test. The zero is erased at index 0, or at index 1 behind a
  // minus sign; a plain "0" has no point and stays.
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  return s;
}

TEST(DecText, AgreesWithPrintfOverManyMagnitudes) {
  // A fixed seed repeats the same numbers on every run. The state must not be zero, since xorshift
  // maps zero to itself.
  uint64_t state = 88172645463325252ull;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int k = 0; k < 20000; ++k) {
    // Gives -1000000 to 1000000 in steps of a millionth. Divided by 1000000 and multiplied by 85
    // below, it stays within 85 degrees, clear of the poles where Lat2MercY throws.
    const double mantissa = static_cast<double>(next() % 2000000000001ull) / 1000000.0 - 1000000.0;
    const int decimals = static_cast<int>(next() % 10);
    // Any magnitude, decimals as the logs write them, grid metres of a latitude.
    const double x = k % 3 == 0   ? mantissa * std::pow(10.0, static_cast<int>(next() % 40) - 20)
                     : k % 3 == 1 ? std::round(mantissa * std::pow(10.0, decimals)) / std::pow(10.0, decimals)
                                  : Lat2MercY(mantissa / 1000000.0 * 85);
    // std::round can yield negative zero, which printf writes as "-0". The text of zero is checked
    // in DoubleTexts.
    if (x == 0) continue;
    ASSERT_EQ(DecText(x), PrintfText15(x)) << x;
    std::string text;
    double value = 0;
    // The function may return false, and such numbers are passed over. When it returns true, its
    // text must match DecText and its value must be the number the text denotes, not the unrounded
    // x: for ".3" that is 0.3.
    if (DecTextWithValue(x, text, value)) {
      ASSERT_EQ(text, DecText(x));
      // Puts the zero back before parsing: ".5" becomes "0.5" and "-.5" becomes "-0.5".
      ASSERT_EQ(value, ParseOrNan(text[0] == '.' ? "0" + text : text[0] == '-' && text[1] == '.' ? "-0" + text.substr(1) : text)) << text;
    }
  }
  // Picks the borders: the smallest and largest doubles, both sides of the exponent form, and
  // ties. 999999999999999.6 rounds up to 1E+15 and so changes form; 123456789012344.5 goes down to
  // the even 4, 123456789012345.5 up to the even 6.
  for (double x : {1e15, 1e14, 999999999999999.0, 123456789012345.6, 1e-5, 1e-4, 0.000123, 100000000.0,
                   7503361.96264375, -0.5, 0.1 + 0.2, 1.0 / 3, 5e-324, 1.7976931348623157e308,
                   0.0001, -0.000123, 99999.999999, 100000.5, 12.0, -8.5, 55.758333, 3.05, 0.97, 4.5e-5,
                   123456789012345.5, 123456789012344.5, -100000000000000.5, 999999999999999.6, 4187524.38977551,
                   -7503361.962643754})
    EXPECT_EQ(DecText(x), PrintfText15(x)) << x;
}

// Halves at the last digit kept (ties go to even, as printf rounds them),
// degrees of nine decimals and depths of two as 32-bit floats.
TEST(DecText, AgreesWithPrintfAtTiesAndForFloats) {
  uint64_t state = 2463534242ull;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int k = 0; k < 20000; ++k) {
    // Below 1e15 a double still holds the added 0.5 exactly. With 15 digits in whole, the half
    // falls just behind the last digit kept. Division by a power of ten then moves the point, and
    // may itself round the tie slightly off.
    const double whole = static_cast<double>(next() % 1000000000000000ull);
    const double tie = (whole + 0.5) / std::pow(10.0, static_cast<int>(next() % 19));
    ASSERT_EQ(DecText(tie), PrintfText15(tie)) << tie;
    // Covers -180 up to just below 180 in steps of 1e-9.
    const double degrees = RoundTo(static_cast<double>(next() % 360000000000ull) / 1e9 - 180, 9);
    ASSERT_EQ(DecText(degrees), PrintfText15(degrees)) << degrees;
    const float depth = static_cast<float>(static_cast<double>(next() % 10000000) / 100);
    char buf[64];
    // Seven significant digits for a float, and %G already writes the capital E.
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(depth));
    std::string expected(buf);
    // The depths are not negative, so a "-0." prefix needs no handling here.
    if (expected.rfind("0.", 0) == 0) expected.erase(0, 1);
    ASSERT_EQ(DecText32(depth), depth == 0 ? "0" : expected) << depth;
  }
}

// Floats keep seven significant digits, so 16777216 with its eight needs the exponent form and
// loses its last digit to rounding.
TEST(DecText, FloatTexts) {
  struct Case {
    float x;
    const char* expected;
  };
  const Case cases[] = {
      {0.0f, "0"},          {0.1f, ".1"},           {-0.5f, "-.5"},
      {3.05f, "3.05"},      {123.4567f, "123.4567"}, {1.0f / 3, ".3333333"},
      {1e-5f, "1E-05"},     {16777216.0f, "1.677722E+07"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecText32(c.x), c.expected) << c.x;
}

// DecTextLead0 adds the zero only when the text starts with the point, so "-.5" passes unchanged.
// DecTextZeroed also handles the negative form.
TEST(DecText, LeadingZero) {
  const std::pair<const char*, const char*> cases[] = {
      {".85", "0.85"}, {"-.5", "-.5"}, {"3.05", "3.05"}, {"0", "0"}, {"-3", "-3"}, {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(DecTextLead0(in), out) << in;
  EXPECT_EQ(DecTextZeroed("-.5"), "-0.5");
  EXPECT_EQ(DecTextZeroed(".5"), "0.5");
  EXPECT_EQ(DecTextZeroed("-1.5"), "-1.5");
}

// Restores the C and C++ locales of the test program.
class ForeignLocale {
public:
  // Both locales are saved before the loop changes them. The C name is copied into a string
  // because later setlocale calls may overwrite the buffer it points to. The first name that works
  // ends the search.
  ForeignLocale() : savedGlobal_(std::locale()), savedC_(std::setlocale(LC_ALL, nullptr)) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "ru_RU.UTF-8", "ru_RU.utf8",
                             "ru_RU", "German_Germany.1252", "Russian_Russia.1251"}) {
      try {
        std::locale::global(std::locale(name));  // also sets the C locale
        name_ = name;
        break;
      } catch (const std::runtime_error&) {
      }
      // Reached when the C++ library rejects the name by throwing; the C library may still accept
      // it. If no name works, name_ stays empty.
      if (std::setlocale(LC_NUMERIC, name)) {
        name_ = name;
        break;
      }
    }
  }
  ~ForeignLocale() {
    // The order matters: setting a named global C++ locale also sets the C locale, so the saved C
    // locale has to be put back last.
    std::locale::global(savedGlobal_);
    std::setlocale(LC_ALL, savedC_.c_str());
  }
  const std::string& name() const { return name_; }

private:
  std::locale savedGlobal_;
  std::string savedC_;
  std::string name_;
};

TEST(DecText, IndependentOfLocale) {
  ForeignLocale foreign;
  // Skipping returns from the test, and the destructor of foreign still runs.
  if (foreign.name().empty()) GTEST_SKIP() << "no German or Russian locale installed";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  // Proves that the decimal comma is really in force. Without it the expectations below would hold
  // even for code that follows the locale.
  ASSERT_STREQ(probe, "0,5") << "locale " << foreign.name() << " has no decimal comma";

  EXPECT_EQ(DecText(-1234567.25), "-1234567.25");
  EXPECT_EQ(DecText32(0.5f), ".5");
  EXPECT_EQ(DecText(1e-5), "1E-05");
  EXPECT_EQ(MercX2LonText(-500000, 6), "-4.506686");
  EXPECT_EQ(Ft2Mt(10, 0.25f, 2, false), "3.3");
}

// 10 ft are 3.048 m, so two decimals give "3.05", and a correction of 0.25 makes 3.298 and thus
// "3.3". Zero feet stay "0" whatever the correction. With useDcm set, 10 ft give "3" although n is
// 2.
TEST(Ft2Mt, MetreTexts) {
  struct Case {
    float feet, correctionM;
    int n;
    bool useDcm;
    const char* expected;
  };
  const Case cases[] = {
      {10, 0, 2, false, "3.05"},  {10, 0.25f, 2, false, "3.3"}, {10, 0, 2, true, "3"},
      {0, 0.25f, 2, false, "0"},  {0, 0.25f, 2, true, "0"},     {1, 0, 2, false, ".3"},
      {-10, 0, 2, false, "-3.05"}, {10, 0, 0, false, "3"},       {33.3f, 0, 3, false, "10.15"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Ft2Mt(c.feet, c.correctionM, c.n, c.useDcm), c.expected)
        << c.feet << " ft + " << c.correctionM << " m, n=" << c.n << " dcm=" << c.useDcm;
}

TEST(LowranceGrid, WorkedValues) {
  EXPECT_EQ(MercX2Lon(4200000, 9), 37.856166492);
  EXPECT_EQ(MercX2LonText(-500000, 6), "-4.506686");
  EXPECT_EQ(MercY2Lat(0, 9), 0);
  EXPECT_EQ(MercX2Lon(0, 9), 0);
  EXPECT_EQ(MercY2LatText(0, 6), "0");
  EXPECT_EQ(MercX2LonText(0, 6), "0");

  // The latitude is checked only roughly here; the lines after it check the shape of the text,
  // with "55" ahead of the point and six decimals.
  EXPECT_NEAR(MercY2Lat(7500000, 9), 55.83, 0.005);
  const std::string lat = MercY2LatText(7500000, 6);
  const size_t point = lat.find('.');
  ASSERT_NE(point, std::string::npos) << lat;
  EXPECT_EQ(lat.size() - point - 1, 6u) << lat;
  EXPECT_EQ(lat.substr(0, point), "55") << lat;
}

TEST(LowranceGrid, AgreesWithSphericalMercatorInverse) {
  // Independent closed form: the inverse Gudermannian on the polar-radius sphere.
  constexpr double R = 6356752.31424518;
  double maxLatErr = 0, maxLonErr = 0;
  // 20e6 m are about 180.27 degrees of longitude. The reference is not normalised, so MercX2Lon
  // has to return values past 180 without wrapping them.
  for (double m = -20e6; m <= 20e6; m += 12345.678) {
    const double latRef = std::atan(std::sinh(m / R)) * 180 / std::numbers::pi;
    const double lonRef = m / R * 180 / std::numbers::pi;
    const double lat = MercY2Lat(m, 9), lon = MercX2Lon(m, 9);
    maxLatErr = std::max(maxLatErr, std::fabs(lat - latRef));
    maxLonErr = std::max(maxLonErr, std::fabs(lon - lonRef));
    // The text form is the same number.
    ASSERT_EQ(ParseOrNan(MercY2LatText(m, 9)), lat) << m;
    ASSERT_EQ(ParseOrNan(MercX2LonText(m, 9)), lon) << m;
  }
  // 9-decimal rounding plus the short degrees-per-radian constant.
  EXPECT_LT(maxLatErr, 1e-9);
  EXPECT_LT(maxLonErr, 1e-9);
  std::printf("grid inverse max error: lat %.3g deg, lon %.3g deg\n", maxLatErr, maxLonErr);
}

TEST(LowranceGrid, AbsurdNorthingIsANumericFailure) {
  try {
    // 5e9 m over the radius is about 787, and e to that power exceeds the largest double, which
    // lies near e^709.8. The result must be a Failure with the overflow code, not a latitude; the
    // try block is there to read that code.
    MercY2Lat(5e9, 9);
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code(), kFailOverflow);
  }
  EXPECT_THROW(MercY2LatText(1e10, 6), Failure);
}

// The largest int32 is 2147483 whole seconds: 596 hours and 1883 seconds, or 31:23. Flooring takes
// -1 ms to a full second below zero, while 999 ms gives zero.
TEST(MsToHms, Texts) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "00:00:00"},
      {999, "00:00:00"},
      {59999, "00:00:59"},
      {(3600 + 2 * 60 + 3) * 1000 + 999, "01:02:03"},  // parts of a second are dropped
      {90000000, "25:00:00"},                          // hours not limited to 24
      {2147483647, "596:31:23"},
      // Negative times: the floored whole seconds, with a sign.
      {-1, "-00:00:01"},
      {-3600000, "-01:00:00"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(MsToHms(ms), text) << ms;
}

// Only the empty text is replaced. A blank or letters come back unchanged, so the result need not
// be a number.
TEST(Nz, EmptyIsZero) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "0"}, {"12", "12"}, {" ", " "}, {"abc", "abc"}, {"0", "0"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Nz(in), out) << '"' << in << '"';
}

// Arguments are y, then x. Two results differ from std::atan2: the negative x axis gives -pi even
// for a positive zero y, and (0, 0) throws where the library returns 0.
TEST(Atan2, Axes) {
  EXPECT_NEAR(Atan2(1, 1), std::numbers::pi / 4, 1e-15);
  EXPECT_EQ(Atan2(0, -1), -kPi);  // not +pi
  EXPECT_EQ(Atan2(-0.0, -1), -kPi);
  EXPECT_EQ(Atan2(-1, 0), -kHalfPi);
  EXPECT_EQ(Atan2(1, 0), kHalfPi);
  EXPECT_EQ(Atan2(0, 1), 0);
  EXPECT_THROW(Atan2(0, 0), Failure);
}

TEST(Atan2, AllQuadrantsAgreeWithLibrary) {
  // The pi constants are short by a few 1e-15.
  for (int deg = -179; deg <= 180; deg += 1) {
    // The angle must not depend on the length of the vector, from a millimetre to the size of grid
    // coordinates.
    for (double r : {1e-3, 1.0, 7e6}) {
      const double a = deg * std::numbers::pi / 180;
      const double y = r * std::sin(a), x = r * std::cos(a);
      // The computed sine of 180 degrees is a tiny positive number, not zero, so the axis is
      // tested with an explicit 0.0. The result is -pi there, which a comparison with the
      // library's +pi would reject.
      if (deg == 180) {
        EXPECT_NEAR(Atan2(0.0, -r), -std::numbers::pi, 1e-14);
        continue;
      }
      EXPECT_NEAR(Atan2(y, x), std::atan2(y, x), 1e-14) << deg << " r=" << r;
    }
  }
}

}  // namespace
}  // namespace sondrex

namespace sondrex {
namespace {

// Texts read back as numbers, exponent forms included.
TEST(LeadingNumber, ReadsTheNumberAtTheStart) {
  // Leading blanks are skipped and reading stops where the number ends: "12abc" gives 12, and "3E"
  // gives 3 because no digits follow the E. Text without a number gives 0, which a caller cannot
  // tell from a real zero.
  const std::pair<const char*, double> cases[] = {
      {"55.832941568", 55.832941568}, {"-4.506686487", -4.506686487}, {"4.5067E-05", 4.5067e-05},
      {"-1.5E-07", -1.5e-07},         {"1E+15", 1e15},                {".5", 0.5},
      {"-.5", -0.5},                  {"12abc", 12},                  {"3E", 3},
      {"abc", 0},                     {"", 0},                        {"  7.25 m", 7.25},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(LeadingNumber(text), value) << text;
}

}  // namespace
}  // namespace sondrex
