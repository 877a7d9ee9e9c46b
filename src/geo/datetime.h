#pragma once
// Calendar arithmetic on plain date-times: seconds since 1970-01-01 00:00:00
// without a time zone.
#include <cstdint>
#include <string>

namespace sondrex {

int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day);

// yyyy-mm-ddThh:mm:ss
std::string IsoDateTimeText(int64_t seconds);
// The OLE date (days since 1899-12-30 as a fraction).
double OleDate(int64_t seconds);

// The local wall-clock time now, as seconds of the same scale.
int64_t LocalNowSeconds();

}  // namespace sondrex
