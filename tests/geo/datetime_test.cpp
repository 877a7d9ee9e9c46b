// Calendar arithmetic of scan times against the standard library's calendar.
#include "geo/datetime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace sondrex {
namespace {

// Each day is converted both ways. 2000-02-29 and 2000-03-01 differ by one, which pins the leap
// day; 1900-03-01 lies 61 days after 1899-12-30 (2 + 31 + 28), so 1900 gets no February 29.
TEST(DaysFromCivil, KnownDays) {
  struct Case {
    int64_t year;
    unsigned month, day;
    int64_t days;
  };
  const Case cases[] = {
      {1970, 1, 1, 0},       {1969, 12, 31, -1},     {1899, 12, 30, -25569},
      {2000, 2, 29, 11016},  {2000, 3, 1, 11017},    {1900, 3, 1, -25508},  // 1900 no leap year
      {2019, 5, 1, 18017},   {2038, 1, 19, 24855},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DaysFromCivil(c.year, c.month, c.day), c.days) << c.year << "-" << c.month << "-" << c.day;
    int64_t y;
    unsigned m, d;
    CivilFromDays(c.days, y, m, d);
    EXPECT_EQ(y, c.year);
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(d, c.day);
  }
}

TEST(DaysFromCivil, AgreesWithChronoCalendar) {
  using namespace std::chrono;
  // The range covers about 2190 years either side of 1970, so it includes years below zero. A step
  // of 37 days is longer than a month and keeps shifting the day of the month.
  for (int64_t days = -800000; days <= 800000; days += 37) {
    const year_month_day ref{sys_days{std::chrono::days{days}}};
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    ASSERT_EQ(y, static_cast<int>(ref.year())) << days;
    ASSERT_EQ(m, static_cast<unsigned>(ref.month())) << days;
    ASSERT_EQ(d, static_cast<unsigned>(ref.day())) << days;
    ASSERT_EQ(DaysFromCivil(y, m, d), days);
  }
}

// Days must be floored, not truncated: -1 / 86400 truncates to day 0, but the text needs day -1
// with 86399 seconds left, which is 23:59:59.
TEST(IsoDateTimeText, Texts) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "1970-01-01T00:00:00"},
      {-1, "1969-12-31T23:59:59"},  // before the epoch: time of day stays positive
      {-86400, "1969-12-31T00:00:00"},
      {86399, "1970-01-01T23:59:59"},
      {86400, "1970-01-02T00:00:00"},
      {951782400, "2000-02-29T00:00:00"},
      {1556705554, "2019-05-01T10:12:34"},
      {2147483647, "2038-01-19T03:14:07"},
      {2147483648LL + 86400 * 365, "2039-01-19T03:14:08"},  // past 32-bit seconds
      {-2209161600LL, "1899-12-30T00:00:00"},
      {253402300799LL, "9999-12-31T23:59:59"},
      {253402300800LL, "10000-01-01T00:00:00"},  // five-digit years as they come
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(IsoDateTimeText(seconds), text) << seconds;
}

// The value is 25569 plus seconds / 86400. For 1556705554 that is 18017 whole days and 36754
// seconds, so 43586 + 0.425393...
TEST(OleDate, DaysSince1899) {
  const std::pair<int64_t, double> cases[] = {
      {0, 25569},
      {43200, 25569.5},
      {-2209161600LL, 0},
      {1556705554, 43586.42539351852},
  };
  // A tolerance of 1e-9 days is under a tenth of a millisecond.
  for (const auto& [seconds, ole] : cases) EXPECT_NEAR(OleDate(seconds), ole, 1e-9) << seconds;
}

TEST(ParseIsoDateTime, ZonesAndForms) {
  constexpr double kAt = 1556705554;  // 2019-05-01T10:12:34 UTC
  const std::pair<const char*, double> cases[] = {
      {"2019-05-01T10:12:34", kAt},          // no zone: UTC
      {"2019-05-01 10:12:34", kAt},          // a blank for the T
      {"2019-05-01T10:12:34Z", kAt},
      {" 2019-05-01T10:12:34z ", kAt},       // blanks around, a small z
      {"2019-05-01T13:12:34+03:00", kAt},    // local time three hours east
      {"2019-05-01T13:12:34+0300", kAt},
      {"2019-05-01T13:12:34+03", kAt},
      {"2019-05-01T05:42:34-04:30", kAt},
      {"2019-05-01T10:12", kAt - 34},        // no seconds
      {"2019-05-01T10:12:34.25", kAt + 0.25},
      {"2019-05-01T10:12:34,5Z", kAt + 0.5},
      {"2019-05-02T00:30:00+14:00", kAt + 17 * 60 + 26},  // the next day east of the date line: 10:30 UTC
      {"2000-02-29T00:00:00", 951782400},
  };
  for (const auto& [text, seconds] : cases) {
    double t = 0;
    ASSERT_TRUE(ParseIsoDateTime(text, t)) << text;
    EXPECT_DOUBLE_EQ(t, seconds) << text;
  }
  for (const char* bad : {"", "2019-05-01", "2019-5-01T10:12:34", "2019-05-01T25:00:00", "2019-13-01T00:00:00",
                          "2019-04-31T00:00:00", "2019-02-29T00:00:00", "2019-05-01T10:12:34+15:00",
                          "2019-05-01T10:12:34 UTC", "2019-05-01T10:12:34.", "level", "2019-05-01T10:60:00"}) {
    double t = 0;
    EXPECT_FALSE(ParseIsoDateTime(bad, t)) << bad;
  }
}

}  // namespace
}  // namespace sondrex
