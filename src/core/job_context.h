#pragma once
// Everything a job reads: the host, the converted settings, the flags, the
// messages of the current language and the OziExplorer link.
#include "core/host.h"
#include "core/job_state.h"
#include "core/messages.h"

namespace sondrex {

class OziApi;

struct JobContext {
  Host& host;
  JobSettings& settings;
  JobFlags& flags;
  const MessageTable& msg;
  OziApi* ozi = nullptr;  // nullptr: the library is absent

  const std::string& text(Msg m) const { return msg[m]; }
};

// The poll between two units of work: waits while paused, serving events,
// and returns true when the job must stop.
bool PollStop(JobContext& ctx, int waitMs);

}  // namespace sondrex
