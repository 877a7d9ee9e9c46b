/*
 * Converts between calendar date-times and plain counts of days or seconds from 1970, in integer
 * arithmetic apart from parsed fractions and OLE dates. DaysFromCivil and CivilFromDays are
 * inverses, and the parser, the ISO text and the local clock all build on them. The parser runs a
 * date through both to test that it exists. The one state kept between calls is LocalNowSeconds'
 * per-thread cache.
 */
#include "geo/datetime.h"

#include <cstdio>
#include <ctime>

namespace sondrex {

// Howard Hinnant's days-from-civil algorithm (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the year before, which puts the leap day last in the
  // shifted year.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are moved down by 399 first; yoe then stays
  // within 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01: era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& year, unsigned& month, unsigned& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out leap days before dividing: the era's last day, 146096, gives 145999 /
  // 365 = 399, where the plain division would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2);
}

namespace {

// `n` digits at `at`, advancing it; false when they are not all digits.
bool Digits(std::string_view text, size_t& at, size_t n, int& value) {
  // On failure the position stays put, but value may already hold part of the number.
  if (at + n > text.size()) return false;
  value = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  at += n;
  return true;
}

bool Expect(std::string_view text, size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

// Reads left to right with one shared position; utcSeconds is written only when the whole text is
// accepted.
bool ParseIsoDateTime(std::string_view text, double& utcSeconds) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  size_t at = 0;
  int y, mo, d, h, mi, s = 0;
  if (!Digits(text, at, 4, y) || !Expect(text, at, '-') || !Digits(text, at, 2, mo) || !Expect(text, at, '-') ||
      !Digits(text, at, 2, d))
    return false;
  if (at >= text.size() || (text[at] != 'T' && text[at] != ' ')) return false;
  ++at;
  if (!Digits(text, at, 2, h) || !Expect(text, at, ':') || !Digits(text, at, 2, mi)) return false;
  double fraction = 0;
  if (at < text.size() && text[at] == ':') {
    ++at;
    if (!Digits(text, at, 2, s)) return false;
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
      ++at;
      double scale = 0.1;
      const size_t first = at;
      for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10) fraction += (text[at] - '0') * scale;
      if (at == first) return false;
    }
  }
  // Digits yields no negatives, so the time needs upper bounds only. Second 60 is let in for leap
  // seconds and counts as the next minute's second 0.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
  int64_t offsetS = 0;
  if (at < text.size()) {
    if (text[at] == 'Z' || text[at] == 'z') {
      ++at;
    } else if (text[at] == '+' || text[at] == '-') {
      const int sign = text[at] == '-' ? -1 : 1;
      ++at;
      int oh = 0, om = 0;
      if (!Digits(text, at, 2, oh)) return false;
      if (at < text.size() && text[at] == ':') ++at;
      if (at < text.size() && !Digits(text, at, 2, om)) return false;
      if (oh > 14 || om > 59) return false;
      // With "+02:00" this is 7200, so 12:00 local becomes 10:00 UTC.
      offsetS = sign * (oh * 3600 + om * 60);
    } else {
      return false;
    }
  }
  if (at != text.size()) return false;
  // A day past the month's end (31 April) is refused, not carried on.
  int64_t cy;
  unsigned cm, cd;
  const int64_t days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  CivilFromDays(days, cy, cm, cd);
  if (cm != static_cast<unsigned>(mo) || cd != static_cast<unsigned>(d)) return false;
  // The local time minus its offset is UTC.
  utcSeconds = static_cast<double>(days * 86400 + h * 3600 + mi * 60 + s - offsetS) + fraction;
  return true;
}

std::string IsoDateTimeText(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Rounds down for times before 1970: -1 becomes day -1 and second 86399, which is
  // 1969-12-31T23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  char buf[48];
  // The fixed positions below hold exactly four year digits, so other years are printed here.
  if (y < 0 || y > 9999) {
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d", static_cast<long long>(y), m, d,
                  static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                  static_cast<int>(rest % 60));
    return buf;
  }
  // Made about once a second of a recording: digits by hand, not printf.
  const auto two = [](char* at, int64_t v) {
    at[0] = static_cast<char>('0' + v / 10);
    at[1] = static_cast<char>('0' + v % 10);
  };
  two(buf, y / 100);
  two(buf + 2, y % 100);
  buf[4] = '-';
  two(buf + 5, m);
  buf[7] = '-';
  two(buf + 8, d);
  buf[10] = 'T';
  two(buf + 11, rest / 3600);
  buf[13] = ':';
  two(buf + 14, rest / 60 % 60);
  buf[16] = ':';
  two(buf + 17, rest % 60);
  // The length is given because buf has no terminating zero.
  return std::string(buf, 19);
}

double OleDate(int64_t seconds) {
  // 1899-12-30 is 25569 days before 1970-01-01.
  return 25569.0 + static_cast<double>(seconds) / 86400.0;
}

// The local clock fields are counted as if they were UTC, so the result differs from time() by the
// zone's offset.
int64_t LocalNowSeconds() {
  const std::time_t now = std::time(nullptr);
  // Asked for every selected point of a log: the zone is looked up once a second.
  thread_local std::time_t lastNow = -1;
  thread_local int64_t lastLocal = 0;
  if (now == lastNow) return lastLocal;
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  lastNow = now;
  lastLocal = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                            static_cast<unsigned>(local.tm_mday)) *
                  86400 +
              local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return lastLocal;
}

}  // namespace sondrex
