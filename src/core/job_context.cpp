#include "core/job_context.h"

namespace sondrex {

bool PollStop(JobContext& ctx, int waitMs) {
  while (ctx.flags.PauseRequest) {
    if (ctx.flags.StopRequest) return true;
    ctx.host.sleepMs(waitMs);
    ctx.host.processEvents();
  }
  return ctx.flags.StopRequest;
}

}  // namespace sondrex
