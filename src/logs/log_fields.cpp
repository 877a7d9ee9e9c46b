#include "logs/log_fields.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/failure.h"
#include "geo/numeric.h"

namespace sondrex::logs {

char FieldDelimiter(std::string_view header) {
  if (header.find(';') != std::string_view::npos) return ';';
  if (header.find(',') != std::string_view::npos) return ',';
  return 0;
}

void SplitFields(std::string_view line, char delimiter, std::vector<std::string_view>& fields) {
  fields.clear();
  const char* p = line.data();
  const char* const end = p + line.size();
  while (const void* hit = std::memchr(p, delimiter, static_cast<size_t>(end - p))) {
    const char* at = static_cast<const char*>(hit);
    fields.emplace_back(p, static_cast<size_t>(at - p));
    p = at + 1;
  }
  fields.emplace_back(p, static_cast<size_t>(end - p));
}

std::string_view FirstField(std::string_view line, char delimiter) {
  return line.substr(0, line.find(delimiter));
}

double NumberOf(std::string_view text) {
  // Plain "-12.345" reads directly; anything else (blanks, "+", exponents)
  // takes the full reader.
  if (!text.empty() && text.size() < 32 && (text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) {
    bool plain = true, whole = text[0] != '-' || text.size() > 1;
    for (size_t k = 1; k < text.size() && plain; ++k) {
      plain = (text[k] >= '0' && text[k] <= '9') || text[k] == '.';
      whole = whole && text[k] != '.';
    }
    // Grid metres and milliseconds are whole numbers, exact in a double.
    if (plain && whole && text.size() <= 15) {
      int64_t n = 0;
      for (char c : text.substr(text[0] == '-' ? 1 : 0)) n = n * 10 + (c - '0');
      const double v = static_cast<double>(n);
      return text[0] == '-' ? -v : v;
    }
    double v = 0;
    if (plain) {
      const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
      if (res.ec == std::errc() && res.ptr == text.data() + text.size()) return v;
    }
  }
  double v = 0;
  if (!ParseDecimal(text, v) || !std::isfinite(v)) throw Failure(kFailTypeMismatch, "Type mismatch");
  return v;
}

float SingleOf(std::string_view text) {
  const double v = NumberOf(text);
  if (std::fabs(v) > 3.4028234663852886e38) throw Failure(kFailOverflow, "Overflow");
  return static_cast<float>(v);
}

int32_t WholeOf(double value) {
  const double r = std::nearbyint(value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw Failure(kFailOverflow, "Overflow");
  return static_cast<int32_t>(r);
}

double RoundHalfEven(double x, int decimals) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  const double p = decimals >= 0 && decimals < 10 ? kPowers[decimals] : std::pow(10.0, decimals);
  return std::nearbyint(x * p) / p;
}

std::string CoordText(double value) { return DecTextZeroed(DecText(value)); }

}  // namespace sondrex::logs
