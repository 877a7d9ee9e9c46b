/*
 * Cuts a log line into fields and turns their text into numbers and back. The fields are views
 * into the caller's line, so they last only as long as its buffer. Number readers build on one
 * decimal reader and report bad or too large input by throwing Failure, so a returned value needs
 * no further check for that.
 */
#include "logs/log_fields.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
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
  // Fields are a few bytes long: eight bytes are looked at at once rather
  // than searched for field by field.
  fields.clear();
  const char* start = line.data();
  const char* const end = start + line.size();
  const char* p = start;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t pattern = 0x0101010101010101ull * static_cast<uint8_t>(delimiter);
    for (; end - p >= 8; p += 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      const uint64_t x = word ^ pattern;  // a zero byte where the delimiter is
      // The high bit of every byte that is zero, and of no other.
      uint64_t hits = ~(((x & kLow7) + kLow7) | x | kLow7);
      // Each set bit is the top bit of a matching byte, so its index divided by 8 is the byte's
      // offset: bit 23 gives offset 2. Clearing the lowest set bit moves on to the next delimiter
      // in line order, which holds only for little-endian words.
      for (; hits != 0; hits &= hits - 1) {
        const char* at = p + std::countr_zero(hits) / 8;
        fields.emplace_back(start, static_cast<size_t>(at - start));
        start = at + 1;
      }
    }
  }
  for (; p != end; ++p) {
    if (*p != delimiter) continue;
    fields.emplace_back(start, static_cast<size_t>(p - start));
    start = p + 1;
  }
  // The rest after the last delimiter is a field even when empty: "a;b;" gives three fields and an
  // empty line gives one.
  fields.emplace_back(start, static_cast<size_t>(end - start));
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
      // The double is negated, not the integer, so "-0" keeps its sign.
      return text[0] == '-' ? -v : v;
    }
    double v = 0;
    if (plain) {
      const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
      // "1.2.3" passes the character test, but from_chars stops at the second point; the end check
      // then sends it to the full reader.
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
  // Written as a negated range test so that NaN fails too.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw Failure(kFailOverflow, "Overflow");
  return static_cast<int32_t>(r);
}

double RoundHalfEven(double x, int decimals) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  const double p = decimals >= 0 && decimals < 10 ? kPowers[decimals] : std::pow(10.0, decimals);
  // With two decimals, 0.125 becomes 12.5, then 12, then 0.12.
  return std::nearbyint(x * p) / p;
}

std::string CoordText(double value) { return DecTextZeroed(DecText(value)); }

}  // namespace sondrex::logs
