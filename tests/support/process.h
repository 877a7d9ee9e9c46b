#pragma once
// Programs started by tests: the built sondrex-cli and tools of the build machine.
#include <string>
#include <vector>

namespace sondrex::test {

// A started program with an empty standard input and its two outputs in files
// (or, with empty names, both into a pipe whose reader has gone away).
class ChildProcess {
public:
  ChildProcess(const std::vector<std::string>& args, const std::string& outFile, const std::string& errFile);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return started_; }
  // Sends a POSIX signal (SIGINT as Ctrl-C in a terminal), where the platform
  // lets a test send one.
  static bool canSignal();
  bool signal(int number);
  // The exit status; 128 + the signal's number for a program a signal ended.
  int wait();

private:
  bool started_ = false;
  bool waited_ = false;
  int exit_ = -1;
  long long pid_ = -1;
#ifdef _WIN32
  void* handle_ = nullptr;  // the process handle; elsewhere pid_ is enough
#endif
};

// Environment variables of this program and the programs it starts.
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);
// The folder where started programs look for shared libraries first
// (LD_LIBRARY_PATH; PATH on Windows), for the life of the object.
class LibraryFolder {
public:
  explicit LibraryFolder(const std::string& dir);
  ~LibraryFolder();
  LibraryFolder(const LibraryFolder&) = delete;
  LibraryFolder& operator=(const LibraryFolder&) = delete;

private:
  std::string before_;
  bool had_ = false;
};

// One argument of a shell command, quoted for the system's shell.
std::string ShellQuoted(const std::string& arg);
// Output (both streams, or standard output only) and exit status of a command
// of the system's shell, with an empty standard input.
int RunShell(const std::string& command, std::string& output, bool withErrors = true);
// Whether the shell finds the program.
bool HaveTool(const std::string& name);

}  // namespace sondrex::test
