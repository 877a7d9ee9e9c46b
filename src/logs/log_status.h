#pragma once
// Status and report texts of the CSV and NMEA jobs, and their pause wait.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/job_context.h"

namespace sondrex::logs {

// " p% line i/N dot k" into out (made at every line: the buffer is kept);
// " line i dot k" when the total is not known (last < 0: a pipe).
void ProgressText(std::string& out, const JobContext& ctx, int64_t i, int64_t last, int32_t selected);
// " line i - reason..."
std::string LineNoteText(const JobContext& ctx, int64_t i, Msg reason);
// reason + " in line " + i + CR LF, for the report.
std::string ReportLine(const JobContext& ctx, std::string_view reason, int64_t i);

// One round of the pause wait in ms: ten times the delay of `DefSlp` (read
// once per job; Failure 6 beyond 32 bits).
int PauseWaitMs(const JobContext& ctx);

}  // namespace sondrex::logs
