#pragma once
// A full disk for tests: commands run with a small tmpfs mounted in a private
// mount namespace (needs root; callers skip where that cannot be made).
#include <string>

#include "support/process.h"

namespace sondrex::test {

struct ShellRun {
  int exitCode = -1;
  std::string output;
};

inline ShellRun Shell(const std::string& script) {
  ShellRun r;
  r.exitCode = RunShell("sh -c " + ShellQuoted(script), r.output, false);
  return r;
}

// Runs commands with a tmpfs of sizeKb mounted on disk; false when it could
// not be mounted (the commands echo MOUNTED first).
inline bool OnTinyDisk(const std::string& disk, int sizeKb, const std::string& commands, ShellRun& run) {
  run = Shell("unshare -m sh -c \"mount -t tmpfs -o size=" + std::to_string(sizeKb) + "k none " + disk + " && " +
              commands + "\"");
  return run.output.find("MOUNTED\n") != std::string::npos;
}

}  // namespace sondrex::test
