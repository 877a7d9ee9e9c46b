#pragma once
// Reading the decimal texts back in the geodesy tests.
#include <charconv>
#include <cmath>
#include <string>

namespace sondrex::test {

// The whole text as a number, NaN when it is none.
inline double ParseOrNan(const std::string& text) {
  double v = std::nan("");
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nan("");
  return v;
}

}  // namespace sondrex::test
