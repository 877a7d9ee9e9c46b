/*
 * Converts between calendar dates and plain second counts, and makes ISO and OLE forms of them.
 * The two day conversions are inverses and work on years that begin in March, so that a leap day
 * falls at the year's end. The local time goes through the same day count, which puts it on the
 * same scale as recorded times.
 */
#include "geo/datetime.h"

#include <cstdio>
#include <ctime>

namespace sondrex {

// Howard Hinnant's days-from-civil algorithm (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Adding -3 to an unsigned month wraps around to the right value, so March is 0 and February 11.
  // For 1970-01-01 this gives day 306 of the March year 1969, and the function returns 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& year, unsigned& month, unsigned& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. On the last day of an era, 146096, this gives
  // 145999 / 365 = 399; without the last term it would be 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March year before, so they add one.
  year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2);
}

std::string IsoDateTimeText(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  char buf[48];
  // The fixed layout below has room for exactly four year digits and no sign.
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
  // The length is given because the buffer has no terminating zero.
  return std::string(buf, 19);
}

double OleDate(int64_t seconds) {
  // 1899-12-30 is 25569 days before 1970-01-01.
  return 25569.0 + static_cast<double>(seconds) / 86400.0;
}

int64_t LocalNowSeconds() {
  const std::time_t now = std::time(nullptr);
  // Asked for every selected point of a log: the zone is looked up once a second.
  thread_local std::time_t lastNow = -1;
  // Kept per thread with lastNow, so the pair needs no lock.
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
