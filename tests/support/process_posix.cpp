/*
 * Runs programs for the tests through posix_spawn and shell commands through popen, and edits the
 * environment they inherit. A ChildProcess starts its program in the constructor, keeps the pid,
 * and is reaped once, by wait or by the destructor. SetEnv and LibraryFolder change this process's
 * own environment, so they count for programs started afterwards.
 */
#include "support/process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sondrex::test {

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::string& outFile,
                           const std::string& errFile) {
  std::vector<std::string> all = args;
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int pipeFds[2] = {-1, -1};
  if (outFile.empty()) {
    if (pipe(pipeFds) != 0) return;
    // With the read end closed before the start, whatever the child writes to either stream meets
    // a broken pipe.
    close(pipeFds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  pid_t pid = -1;
  // posix_spawn doesn't search PATH, so args[0] must be a path to the program.
  started_ = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (pipeFds[1] >= 0) close(pipeFds[1]);
  pid_ = pid;
}

ChildProcess::~ChildProcess() {
  if (started_ && !waited_) {
    kill(static_cast<pid_t>(pid_), SIGKILL);
    wait();
  }
}

bool ChildProcess::canSignal() { return true; }

bool ChildProcess::signal(int number) { return started_ && kill(static_cast<pid_t>(pid_), number) == 0; }

int ChildProcess::wait() {
  // A later call returns the kept status, as a pid can be reaped only once; a program that never
  // started gives -1.
  if (!started_ || waited_) return exit_;
  int status = 0;
  waitpid(static_cast<pid_t>(pid_), &status, 0);
  waited_ = true;
  exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return exit_;
}

std::string ShellQuoted(const std::string& arg) {
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so the text is closed, an escaped quote added and
  // the text reopened: it's becomes 'it'\''s'.
  for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

int RunShell(const std::string& command, std::string& output, bool withErrors) {
  output.clear();
  std::FILE* p = popen((command + (withErrors ? " 2>&1" : " 2>/dev/null") + " </dev/null").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SetEnv(const std::string& name, const std::string& value) { setenv(name.c_str(), value.c_str(), 1); }
void UnsetEnv(const std::string& name) { unsetenv(name.c_str()); }

namespace {
constexpr const char* kLibraryPath = "LD_LIBRARY_PATH";
}  // namespace

LibraryFolder::LibraryFolder(const std::string& dir) {
  const char* old = std::getenv(kLibraryPath);
  had_ = old != nullptr;
  if (old) before_ = old;
  // No colon follows dir when the old value is empty, since an empty entry would make the loader
  // search the current folder.
  SetEnv(kLibraryPath, dir + (before_.empty() ? "" : ":" + before_));
}

LibraryFolder::~LibraryFolder() {
  if (had_) SetEnv(kLibraryPath, before_);
  else UnsetEnv(kLibraryPath);
}

bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace sondrex::test
