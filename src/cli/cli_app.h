#pragma once
// sondrex-cli: runs the job that a source file's extension selects.
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/job_state.h"
#include "core/messages.h"
#include "core/start.h"

namespace CLI {
class App;
}

namespace sondrex {

// What the job command line asks for.
struct JobCommandLine {
  std::string settingsFile;
  std::vector<std::string> sets;  // KEY=VALUE, one per --set
  std::string lang;
  std::string channel;
  std::string targetPath;
  std::string targetName;
  std::string source;
  std::vector<std::string> waypoints;  // SCAN=relief|fish, one per --waypoint
};

// The job command line's options on `app`; further options slot in beside them.
void AddJobOptions(CLI::App& app, JobCommandLine& line);

// The exit status of a run: 128 + the signal when a stop signal cut the job
// short (not when it came after the job's last poll); 1 for every refusal and
// failure; else 0.
int ExitStatus(StartOutcome outcome, const JobFlags& flags, const std::string& status,
               const MessageTable& messages, int stopSignal);

int RunCli(int argc, char** argv);

}  // namespace sondrex
