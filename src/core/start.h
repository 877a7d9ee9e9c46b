#pragma once
// The start button: checks the fields, creates the target folder, converts
// the settings and runs the job that the source's extension selects.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/job_context.h"
#include "core/output_file.h"
#include "core/settings.h"
#include "platform/files.h"

namespace sondrex {

enum class JobKind { Sl2, Sl3, Log, Mp, Csv };

// The job of each source extension; any other extension (or none) is a
// sounder CSV log. Extensions are compared without regard to letter case.
struct JobExtension {
  std::string_view extension;
  JobKind kind;
};
inline constexpr JobExtension kJobExtensions[] = {
    {"sl2", JobKind::Sl2}, {"sl3", JobKind::Sl3}, {"log", JobKind::Log}, {"mp", JobKind::Mp}};

JobKind JobKindForSource(std::string_view source);

struct JobTable {
  std::function<void(JobContext&, int fileType)> sl;
  std::function<std::string(JobContext&)> log;
  std::function<void(JobContext&)> mp;
  std::function<std::string(JobContext&)> csv;
};

// The host's busy/idle look of the window around a job.
class StartHost {
public:
  virtual ~StartHost() = default;
  virtual void setStartEnabled(bool enabled) = 0;   // btnGO
  virtual void setRunButtons(bool enabled) = 0;     // RunSet (caption "II") and RunEnd
  virtual void clearJobViews() {}                   // SPD, SMPL, ECHO, METR
  virtual void repaint() {}
};

// What the click did, for the shells.
enum class StartOutcome { NoSource, TargetFailed, NoJob, Ran, Failed };

StartOutcome StartButton(JobContext& ctx, StartHost& look, const JobTable& jobs, NumberReader read);

// The lock a job holds on its target name while it writes.
struct TargetLock {
  TargetLock() = default;
  ~TargetLock();
  TargetLock(const TargetLock&) = delete;
  TargetLock& operator=(const TargetLock&) = delete;
  FileLock file;
  std::optional<RemovedOnAbruptExit> listed;  // its file goes with an abrupt exit too
};
// Two runs into one target name would mix their sets of files: the second
// one waits for the first and says so. False when a stop ended the wait.
// `folder` ends with its separator, or is empty for the current folder.
bool LockTargetName(JobContext& ctx, const std::string& folder, const std::string& name, TargetLock& lock);

// Target name from a source path: after the last separator, without the last
// "." and what follows (the whole name when there is no ".").
std::string AutoTargetName(std::string_view source);

}  // namespace sondrex
