#pragma once
// The sounder-log jobs: CSV logs, NMEA logs and MP polylines.
#include <string>

#include "core/job_context.h"

namespace sondrex {

// Each returns the empty text on success, else the failure text for `Att`.
std::string JobCsv(JobContext& ctx);
std::string JobLog(JobContext& ctx);
// Shows its own status.
void JobMp(JobContext& ctx);

}  // namespace sondrex
