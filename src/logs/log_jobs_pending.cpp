// Placeholder until the log jobs land; replaced by their own sources.
#include "logs/log_jobs.h"

namespace sondrex {

std::string JobCsv(JobContext& ctx) { return ctx.text(Msg::ProcessStopped); }
std::string JobLog(JobContext& ctx) { return ctx.text(Msg::ProcessStopped); }
void JobMp(JobContext& ctx) { ctx.host.setStatus(ctx.text(Msg::ProcessStopped)); }

}  // namespace sondrex
