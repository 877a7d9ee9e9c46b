#pragma once
// Programs started by tests: the built sondrex-cli and tools of the build machine.
#include <string>
#include <vector>

namespace sondrex::test {

// A started program with an empty standard input and its two outputs in files.
class ChildProcess {
public:
  ChildProcess(const std::vector<std::string>& args, const std::string& outFile, const std::string& errFile);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return started_; }
  // Ctrl-C as a terminal sends it, where the platform lets a test send it.
  static bool canInterrupt();
  bool interrupt();
  // The exit status; 128 + the signal's number for a program a signal ended.
  int wait();

private:
  bool started_ = false;
  bool waited_ = false;
  int exit_ = -1;
  long long pid_ = -1;
  void* handle_ = nullptr;
};

// One argument of a shell command, quoted for the system's shell.
std::string ShellQuoted(const std::string& arg);
// Output (both streams) and exit status of a command of the system's shell.
int RunShell(const std::string& command, std::string& output);
// Whether the shell finds the program.
bool HaveTool(const std::string& name);

}  // namespace sondrex::test
