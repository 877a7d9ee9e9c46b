/*
 * Starts programs for the tests with CreateProcessW and shell commands with _popen, and edits the
 * environment they inherit. A program gets its arguments as one command line, so Quoted must mark
 * their bounds for the child to split them again. A ChildProcess that started owns its process
 * handle until destruction, which is why wait can read the exit code after the program has ended.
 */
#include "support/process.h"

#include <cstdio>
#include <cstdlib>
#include <windows.h>

#include "platform/win32_text.h"

namespace sondrex::test {

namespace {

// One argument of a command line as CommandLineToArgvW reads it back.
std::wstring Quoted(const std::wstring& arg) {
  // An empty argument needs the quotes too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    // Backslashes are special only before a quote, where each is doubled and one more escapes the
    // quote: a\"b is written a\\\"b. Before other characters they stay as they are.
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

HANDLE Inheritable(const std::string& path, DWORD access, DWORD creation) {
  // TRUE makes the handle inheritable, without which the child couldn't use it as a standard
  // stream.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(win32::Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, creation,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::string& outFile,
                           const std::string& errFile) {
  std::wstring commandLine;
  for (const std::string& a : args) commandLine += (commandLine.empty() ? L"" : L" ") + Quoted(win32::Wide(a));
  HANDLE in = Inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = INVALID_HANDLE_VALUE, err = INVALID_HANDLE_VALUE;
  if (outFile.empty()) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE reader = INVALID_HANDLE_VALUE;
    if (CreatePipe(&reader, &out, &sa, 0)) {
      // The reader is inheritable too, so it must be closed before the child starts; otherwise the
      // child would hold it open itself and its writes wouldn't fail.
      CloseHandle(reader);
      // A second handle to the same pipe end lets the loop below close out and err one by one.
      DuplicateHandle(GetCurrentProcess(), out, GetCurrentProcess(), &err, 0, TRUE, DUPLICATE_SAME_ACCESS);
    }
  } else {
    out = Inheritable(outFile, GENERIC_WRITE, CREATE_ALWAYS);
    err = Inheritable(errFile, GENERIC_WRITE, CREATE_ALWAYS);
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  started_ = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
             CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  for (HANDLE h : {in, out, err})
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (started_) {
    CloseHandle(pi.hThread);
    handle_ = pi.hProcess;
    pid_ = pi.dwProcessId;
  }
}

ChildProcess::~ChildProcess() {
  if (started_ && !waited_) {
    // TerminateProcess returns before the program is gone, so wait follows to see it end.
    TerminateProcess(handle_, 1);
    wait();
  }
  if (handle_) CloseHandle(handle_);
}

// Windows has no signals to send to another program; a console's Ctrl-C
// reaches only programs of the same console, and the tests' programs have none.
bool ChildProcess::canSignal() { return false; }
bool ChildProcess::signal(int) { return false; }

int ChildProcess::wait() {
  if (!started_ || waited_) return exit_;
  WaitForSingleObject(handle_, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(handle_, &code);
  waited_ = true;
  exit_ = static_cast<int>(code);
  return exit_;
}

std::string ShellQuoted(const std::string& arg) { return win32::Utf8(Quoted(win32::Wide(arg))); }

int RunShell(const std::string& command, std::string& output, bool withErrors) {
  output.clear();
  std::FILE* p = _popen((command + (withErrors ? " 2>&1" : " 2>NUL") + " <NUL").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  return _pclose(p);
}

void SetEnv(const std::string& name, const std::string& value) { _putenv_s(name.c_str(), value.c_str()); }
// An empty value removes the variable.
void UnsetEnv(const std::string& name) { _putenv_s(name.c_str(), ""); }

LibraryFolder::LibraryFolder(const std::string& dir) {
  const char* old = std::getenv("PATH");
  had_ = old != nullptr;
  if (old) before_ = old;
  SetEnv("PATH", dir + (before_.empty() ? "" : ";" + before_));
}

LibraryFolder::~LibraryFolder() {
  if (had_) SetEnv("PATH", before_);
  else UnsetEnv("PATH");
}

bool HaveTool(const std::string& name) {
  wchar_t found[MAX_PATH];
  // The .exe is added only to a name without an extension.
  return SearchPathW(nullptr, win32::Wide(name).c_str(), L".exe", MAX_PATH, found, nullptr) != 0;
}

}  // namespace sondrex::test
