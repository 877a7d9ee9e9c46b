/*
 * Assembles status and report lines from the message words of the job context plus counters, and
 * turns the delay setting into a wait; nothing is kept between calls.
 */
#include "logs/log_status.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/text.h"
#include "core/controls.h"
#include "core/settings.h"

namespace sondrex::logs {

int PauseWaitMs(const JobContext& ctx) {
  // The 2D rule of the delay: the log jobs have no 3D channel.
  const int64_t delayMs = EchoDelayMs(ctx.host.control(ctl::DefSlp), 0);
  // The cap is applied in 64 bits before narrowing: a delay of 300000000 gives INT_MAX, not a
  // wrapped 3000000000.
  return static_cast<int>(std::min<int64_t>(10 * delayMs, INT_MAX));
}

void ProgressText(std::string& s, const JobContext& ctx, int64_t i, int64_t last, int32_t selected) {
  const std::string& line = ctx.text(Msg::WordLine);
  const std::string& dot = ctx.text(Msg::WordDot);
  s.clear();
  s += ' ';
  if (last >= 0) {
    // A zero total skips the division, as 0/0 has no integer value; otherwise rounds down, so 2 of
    // 3 shows 66.
    const int64_t p = last == 0 ? 0 : static_cast<int64_t>(std::floor(static_cast<double>(i) / last * 100));
    AppendInt(s, p);
    s += "% ";
  }
  s += line;
  s += ' ';
  AppendInt(s, i);
  if (last >= 0) {
    s += '/';
    AppendInt(s, last);
  }
  s += ' ';
  s += dot;
  s += ' ';
  AppendInt(s, selected);
}

std::string LineNoteText(const JobContext& ctx, int64_t i, Msg reason) {
  return " " + ctx.text(Msg::WordLine) + " " + std::to_string(i) + " - " + ctx.text(reason) + "...";
}

std::string ReportLine(const JobContext& ctx, std::string_view reason, int64_t i) {
  std::string s(reason);
  // No spaces are added here, so the message text must bring its own.
  s += ctx.text(Msg::WordInLine);
  s += std::to_string(i);
  s += "\r\n";
  return s;
}

}  // namespace sondrex::logs
