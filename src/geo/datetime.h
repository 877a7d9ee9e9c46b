#pragma once
// Calendar arithmetic on plain date-times: seconds since 1970-01-01 00:00:00
// without a time zone.
#include <cstdint>
#include <string>
#include <string_view>

namespace sondrex {

int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day);

// yyyy-mm-ddThh:mm:ss
std::string IsoDateTimeText(int64_t seconds);
// "yyyy-mm-dd hh:mm[:ss[.fff]]" ("T" or a blank between), with "Z", "+hh",
// "+hh:mm" or "+hhmm" for an offset from UTC; none means UTC. Seconds since
// 1970-01-01 00:00:00 UTC; false when the text is no such time.
bool ParseIsoDateTime(std::string_view text, double& utcSeconds);
// The OLE date (days since 1899-12-30 as a fraction).
double OleDate(int64_t seconds);

// The local wall-clock time now, as seconds of the same scale.
int64_t LocalNowSeconds();

}  // namespace sondrex
