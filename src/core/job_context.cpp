/*
 * Lets a stop request end a pause, and records in StopServed that a poll answered it.
 */
#include "core/job_context.h"

namespace sondrex {

bool PollStop(JobContext& ctx, int waitMs) {
  while (ctx.flags.PauseRequest && !ctx.flags.StopRequest) {
    ctx.host.sleepMs(waitMs);
    ctx.host.processEvents();
  }
  if (ctx.flags.StopRequest) ctx.flags.StopServed = true;
  return ctx.flags.StopRequest;
}

}  // namespace sondrex
