#pragma once
// Everything a job reads: the host, the converted settings, the flags, the
// messages of the current language and the OziExplorer link.
#include "base/failure.h"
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

// The file a failure concerns and why, beside the job's status.
inline void NoteFailedFile(Host& host, const Failure& f) {
  if (!f.fileNote().empty()) host.note(f.fileNote());
}

// CatchFailure for a job: a failure that concerns a file is also noted.
template <class Work>
std::string CatchJobFailure(Host& host, std::string_view label, std::string_view separator, Work&& work) {
  return CatchFailure(label, separator, std::forward<Work>(work), [&](const Failure& f) { NoteFailedFile(host, f); });
}

}  // namespace sondrex
