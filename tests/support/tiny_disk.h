#pragma once
// A full disk for tests: commands run with a small tmpfs mounted in a private
// mount namespace (needs root; callers skip where that cannot be made).
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace sondrex::test {

struct ShellRun {
  int exitCode = -1;
  std::string output;
};

inline ShellRun Shell(const std::string& script) {
  ShellRun r;
  std::FILE* p = popen(("sh -c '" + script + "' 2>/dev/null </dev/null").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Runs commands with a tmpfs of sizeKb mounted on disk; false when it could
// not be mounted (the commands echo MOUNTED first).
inline bool OnTinyDisk(const std::string& disk, int sizeKb, const std::string& commands, ShellRun& run) {
  run = Shell("unshare -m sh -c \"mount -t tmpfs -o size=" + std::to_string(sizeKb) + "k none " + disk + " && " +
              commands + "\"");
  return run.output.find("MOUNTED") != std::string::npos;
}

}  // namespace sondrex::test
