/*
 * Formats track points as text lines and puts them behind a header that states their number. The
 * writer appends each point to one string and counts it, and the header is made only when the
 * whole text is asked for. Date and time fields all start from the same split of the seconds into
 * whole days and a rest within the day. The point line builds its fields by hand, while the
 * separate date and time functions use snprintf.
 */
#include "formats/plt_writer.h"

#include <charconv>
#include <cstdio>

#include "geo/datetime.h"
#include "geo/numeric.h"

namespace sondrex {

namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Division truncates toward zero, so a negative rest is moved into the day before: -1 becomes day
// -1 with rest 86399. The rest is then 0 to 86399, which the callers rely on for their clock
// digits.
void SplitSeconds(int64_t seconds, int64_t& days, int64_t& rest) {
  days = seconds / 86400;
  rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
}

}  // namespace

std::string PltAltitudeText(float depthFt, PltDepthForm form) {
  // A depth above the transducer (negative after a correction) is a positive
  // altitude; "--" would not be a number.
  const bool above = depthFt < 0;
  std::string digits = DecTextZeroed(DecText32(above ? -depthFt : depthFt));
  // Cut, not rounded, and before the sign is added, so the minus does not count: digits of 12.3456
  // give -12.34.
  if (form == PltDepthForm::Cut5 && digits.size() > 5) digits.resize(5);
  return above ? digits : "-" + digits;
}

std::string PltDateText(int64_t seconds) {
  int64_t days, rest, year;
  unsigned month, day;
  SplitSeconds(seconds, days, rest);
  CivilFromDays(days, year, month, day);
  char buf[32];
  // The year's remainder is shifted to 0 to 99, as a year before 0 would give a negative one.
  std::snprintf(buf, sizeof buf, "%02u-%s-%02d", day, kMonths[month - 1],
                static_cast<int>(((year % 100) + 100) % 100));
  return buf;
}

std::string PltTimeText(int64_t seconds) {
  int64_t days, rest;
  SplitSeconds(seconds, days, rest);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(rest / 3600),
                static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return buf;
}

std::string PltHeader(std::string_view description, int32_t pointCount) {
  std::string s =
      "OziExplorer Track Point File Version 2.1\r\n"
      "WGS 84\r\n"
      "Altitude is in Feet\r\n"
      "Reserved 3\r\n"
      "0,2,65535,";
  for (char c : description) s += c == ',' ? '\xD1' : c;
  s += ",0,0,2,8421376\r\n";
  s += std::to_string(pointCount);
  s += "\r\n";
  return s;
}

namespace {

// Writes the last two digits of v, which must not be negative.
void AppendTwoDigits(std::string& s, int64_t v) {
  s += static_cast<char>('0' + v / 10 % 10);
  s += static_cast<char>('0' + v % 10);
}

// Days of 1970-01-01 since 1899-12-30.
constexpr int64_t kOleDaysAt1970 = 25569;
constexpr int64_t kOleFractionUnits = 10000000;  // 7 decimals

void AppendOleDate(std::string& s, int64_t days, int64_t rest) {
  int64_t whole = days + kOleDaysAt1970;
  // The fraction of the day rounded half up to 7 decimals, in whole units.
  int64_t fraction = (rest * kOleFractionUnits + 43200) / 86400;
  if (fraction == kOleFractionUnits) {
    ++whole;
    fraction = 0;
  }
  char digits[24];
  s.append(digits, std::to_chars(digits, digits + sizeof digits, whole).ptr);
  s += '.';
  // Filled from the last digit back, which keeps leading zeros. The buffer can be reused because
  // the whole days are already copied to s.
  for (int k = 6; k >= 0; --k, fraction /= 10) digits[k] = static_cast<char>('0' + fraction % 10);
  s.append(digits, 7);
}

}  // namespace

std::string PltOleDateText(int64_t seconds) {
  int64_t days, rest;
  SplitSeconds(seconds, days, rest);
  std::string s;
  AppendOleDate(s, days, rest);
  return s;
}

void AppendPltPoint(std::string& out, std::string_view lat, std::string_view lon, int segmentCode,
                    float depthFt, int64_t seconds, PltDepthForm form) {
  out += lat;
  out += ',';
  out += lon;
  // Any code other than 0 is written as 1.
  out += segmentCode ? ",1," : ",0,";
  out += PltAltitudeText(depthFt, form);
  out += ',';
  // Same texts as PltDateText and PltTimeText, without printf per point.
  int64_t days, rest, year;
  unsigned month, day;
  SplitSeconds(seconds, days, rest);
  AppendOleDate(out, days, rest);
  out += ',';
  CivilFromDays(days, year, month, day);
  AppendTwoDigits(out, day);
  out += '-';
  out += kMonths[month - 1];
  out += '-';
  AppendTwoDigits(out, ((year % 100) + 100) % 100);
  out += ',';
  AppendTwoDigits(out, rest / 3600);
  out += ':';
  AppendTwoDigits(out, rest / 60 % 60);
  out += ':';
  AppendTwoDigits(out, rest % 60);
  out += "\r\n";
}

void PltWriter::addPoint(std::string_view lat, std::string_view lon, int segmentCode,
                         float depthFt, int64_t seconds) {
  AppendPltPoint(points_, lat, lon, segmentCode, depthFt, seconds, form_);
  ++count_;
}

std::string PltWriter::text(std::string_view description) const {
  // Built from the current count on each call; the gathered points stay as they are, so more can
  // be added afterwards.
  std::string s = PltHeader(description, count_);
  s += points_;
  return s;
}

}  // namespace sondrex
