/*
 * Runs one job from the host's fields: checks the source and target name, makes the target folder,
 * converts the settings, takes the lock on the target name and calls the job chosen by the
 * source's extension. The job's outputs gather in a batch, which is finished while the lock object
 * still lives. Failure texts returned by a job and exceptions thrown on the way both end on the
 * status line. The flags in the job context carry stop, failure and automatic naming between these
 * steps.
 */
#include "core/start.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/failure.h"
#include "base/text.h"
#include "core/controls.h"
#include "core/output_file.h"
#include "platform/files.h"

namespace sondrex {

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

constexpr char kSeparator = std::filesystem::path::preferred_separator;
constexpr int kLockPollMs = 200;

// A control character in the target name would go raw into the map and
// track headers: the field is refused.
bool RefuseTargetName(JobContext& ctx, const std::string& name) {
  if (!HasControlCharacter(name)) return false;
  ctx.host.beep();
  ctx.host.setStatus(ctx.text(Msg::TargetNameIncorrect));
  return true;
}

// The job's outputs are renamed together at its end; dropped when one could
// not be written, which fails the job.
void FinishOutputs(JobContext& ctx, OutputBatch& outputs) {
  // Stays false when finish() throws, so a throw and a false result both mark the job as failed.
  bool written = false;
  const std::string failure = CatchFailure(" ! error GO: ", ". ", [&] { written = outputs.finish(); });
  if (!failure.empty()) ctx.host.setStatus(failure);
  if (!written) ctx.flags.JobFailed = true;
}

}  // namespace

// A lock that cannot be made (a folder without write access) leaves the
// outputs to fail with their own causes.
bool LockTargetName(JobContext& ctx, const std::string& folder, const std::string& name, TargetLock& lock) {
  Host& host = ctx.host;
  const std::string path = TargetLockPath(folder, name);
  // Taken and listed, or neither, for an abrupt exit.
  const auto tryTake = [&] {
    const StopSignalsHeld held;
    const FileLock::Take take = lock.file.tryTake(path);
    if (take == FileLock::Take::Taken) lock.listed.emplace(path);
    return take;
  };
  FileLock::Take take = tryTake();
  // True means "go on", not "the lock is held": only Busy leads to the wait.
  if (take != FileLock::Take::Busy) return true;
  host.note("waiting: another run is writing the files named " + name + " in " + (folder.empty() ? std::string(".") : folder));
  // Events are handled after each sleep so that a stop request can come in; it is then seen within
  // about one poll of 200 ms.
  while (tryTake() == FileLock::Take::Busy) {
    host.sleepMs(kLockPollMs);
    host.processEvents();
    if (ctx.flags.StopRequest) return false;
  }
  return true;
}

TargetLock::~TargetLock() {
  // Let go and unlisted, or neither, for an abrupt exit.
  const StopSignalsHeld held;
  // Done in the body while the signals are held: the members' own destructors would run only after
  // `held` has gone.
  file.release();
  listed.reset();
}

// Without a dot the whole source is compared: "log" gives Log, but "/d/log" gives Csv. With dots
// only the part after the last one counts, so "a.b.SL2" gives Sl2.
JobKind JobKindForSource(std::string_view source) {
  const size_t dot = source.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? source : source.substr(dot + 1);
  for (const JobExtension& e : kJobExtensions)
    if (EqualsNoCase(ext, e.extension)) return e.kind;
  return JobKind::Csv;
}

// For "/data/lake.1.sl2" cut stops at 6, the name is "lake.1.sl2" and the result "lake.1". Cutting
// the folders off first keeps a dot in a folder name from counting. A name such as ".sl2" gives an
// empty result.
std::string AutoTargetName(std::string_view source) {
  size_t cut = source.size();
  while (cut > 0 && !IsSeparator(source[cut - 1])) --cut;
  std::string_view name = source.substr(cut);
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

StartOutcome StartButton(JobContext& ctx, StartHost& look, const JobTable& jobs, NumberReader read) {
  Host& host = ctx.host;
  StartOutcome outcome = StartOutcome::NoJob;
  // Declared before the batch, so it is destroyed after it and the name stays locked until the
  // batch is gone. Both stand outside the try block because the handler still needs them.
  TargetLock lock;
  std::optional<OutputBatch> outputs;
  host.setStatus("");
  ctx.flags.PauseRequest = false;
  try {
    const std::string source = host.control(ctl::Source);
    if (source.empty()) {
      host.beep();
      host.setStatus(ctx.text(Msg::SelectSource));
      look.setStartEnabled(true);
      host.setBusyPointer(false);
      return StartOutcome::NoSource;
    }
    if (RefuseTargetName(ctx, host.control(ctl::TargetName))) return StartOutcome::TargetFailed;

    std::string target = host.control(ctl::TargetPath);
    if (!target.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(FsPath(target), ec);
      if (ec || !std::filesystem::is_directory(FsPath(target), ec)) {
        // With ec clear, something other than a folder stands at the path, so ENOTDIR supplies the
        // reason.
        host.note(target + ": " + (ec ? ec.message() : SystemReason(ENOTDIR)));
        host.beep();
        host.setStatus(ctx.text(Msg::TargetAccessDenied));
        return StartOutcome::TargetFailed;
      }
      // Written back to the field because the lock step reads it again and expects the separator
      // at its end: "out" becomes "out/" where "/" is the preferred one.
      if (!IsSeparator(target.back())) {
        target += kSeparator;
        host.setControl(ctl::TargetPath, target);
      }
    }

    if (host.control(ctl::DepthMP).empty()) host.setControl(ctl::DepthMP, "0x1000");
    ctx.settings = ConvertJobSettings(host, read);

    look.setStartEnabled(false);
    host.setBusyPointer(true);
    host.setStatus(ctx.text(Msg::BeginProcessing));
    look.repaint();
    if (ctx.flags.DelayMs > 0) host.sleepMs(ctx.flags.DelayMs);

    // A source that ends in a separator names no file: no job runs and the outcome stays NoJob.
    if (!IsSeparator(source.back())) {
      if (host.control(ctl::TargetName).empty()) {
        // Remembers that the name was filled in here, so that the field is emptied after the job;
        // a name the user typed stays.
        ctx.flags.AutoTargetName = true;
        host.setControl(ctl::TargetName, AutoTargetName(source));
      }
      look.setRunButtons(true);
      // Cleared before the lock is sought: a stop left over from an earlier job would end the wait
      // after one poll.
      ctx.flags.StopRequest = false;
      ctx.flags.StopServed = false;
      ctx.flags.JobFailed = false;
      ctx.flags.UserWptText.clear();
      look.clearJobViews();

      // Checked a second time because the name may now come from the source, which the check above
      // has not seen.
      if (RefuseTargetName(ctx, host.control(ctl::TargetName))) {
        outcome = StartOutcome::TargetFailed;
      } else if (!LockTargetName(ctx, host.control(ctl::TargetPath), host.control(ctl::TargetName), lock)) {
        host.setStatus(ctx.text(Msg::AbortedByUser));
        ctx.flags.StopServed = true;
        outcome = StartOutcome::Ran;
      } else {
        // Begun only after the wait, so a stop during the wait leaves no batch to finish.
        outputs.emplace();
        std::string failure;
        switch (JobKindForSource(source)) {
          case JobKind::Sl2: jobs.sl(ctx, 2); break;
          case JobKind::Sl3: jobs.sl(ctx, 3); break;
          case JobKind::Log: failure = jobs.log(ctx); break;
          case JobKind::Mp: jobs.mp(ctx); break;
          case JobKind::Csv: failure = jobs.csv(ctx); break;
        }
        // A failure text does not skip the batch: outputs already committed are still finished,
        // and a failure there sets the status line after this one.
        if (!failure.empty()) host.setStatus(failure);
        FinishOutputs(ctx, *outputs);
        outcome = StartOutcome::Ran;
      }

      look.setRunButtons(false);
      if (ctx.flags.AutoTargetName) host.setControl(ctl::TargetName, "");
      ctx.flags.AutoTargetName = false;
    }
  } catch (const std::exception&) {
    const Failure f = CaughtFailure();
    host.setStatus(FailureText(" ! error GO: ", f.code(), ". ", f.what()));
    outcome = StartOutcome::Failed;
    // What the job committed before it failed stands, as after a stop.
    if (outputs) FinishOutputs(ctx, *outputs);
  }
  // An exception jumps over the same steps inside the try block, so they are made up for here.
  if (outcome == StartOutcome::Failed) {
    look.setRunButtons(false);
    if (ctx.flags.AutoTargetName) host.setControl(ctl::TargetName, "");
    ctx.flags.AutoTargetName = false;
  }
  look.setStartEnabled(true);
  host.setBusyPointer(false);
  return outcome;
}

}  // namespace sondrex
