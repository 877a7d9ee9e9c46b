#include "platform/files.h"
#include "platform/module.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

namespace sondrex {

std::filesystem::path FsPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

std::FILE* OpenFile(const std::string& utf8Path, const char* mode) { return std::fopen(utf8Path.c_str(), mode); }

int SeekFile(std::FILE* file, int64_t offset, int origin) { return fseeko(file, static_cast<off_t>(offset), origin); }

namespace {

// The process's file creation mask, read without changing it where the
// system tells it (umask() alone would change it for every thread a moment).
mode_t CreationMask() {
  static const mode_t mask = [] {
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
      char line[128];
      unsigned value = 0;
      bool found = false;
      while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "Umask: %o", &value) == 1;
      std::fclose(f);
      if (found) return static_cast<mode_t>(value);
    }
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
  }();
  return mask;
}

}  // namespace

std::FILE* CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                            std::string& madePath) {
  std::string name = folder;
  if (!name.empty() && name.back() != '/') name += '/';
  name += prefix + "XXXXXX" + suffix;
  const int fd = mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return nullptr;
  // mkstemp makes files for the owner alone; outputs get what fopen gives
  // (where that fails they stay the owner's only, which loses nothing).
  fchmod(fd, 0666 & ~CreationMask());
  std::FILE* f = fdopen(fd, "w+b");
  if (!f) {
    const int err = errno;
    close(fd);
    unlink(name.c_str());
    errno = err;
    return nullptr;
  }
  madePath = name;
  return f;
}

bool NameTooLong(const std::string& utf8Path) {
  const size_t slash = utf8Path.find_last_of('/');
  const size_t length = slash == std::string::npos ? utf8Path.size() : utf8Path.size() - slash - 1;
  return length > NAME_MAX;
}

bool MayReplace(const std::string& utf8Path) {
  struct stat st {};
  if (lstat(utf8Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  return (st.st_mode & 0222) != 0 && access(utf8Path.c_str(), W_OK) == 0;
}

void RemoveFileNow(const char* nativePath) noexcept {
  if (unlink(nativePath) != 0 && (errno == EISDIR || errno == EPERM)) rmdir(nativePath);
}

bool FolderWritable(const std::string& utf8Dir) {
  std::string probe = (utf8Dir.empty() ? std::string(".") : utf8Dir) + "/.sondrex-probe-XXXXXX";
  const int fd = mkstemp(probe.data());
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

std::string UserProgramFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/sondrex";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/sondrex";
  return {};
}

long long ProcessId() { return static_cast<long long>(getpid()); }

bool ProcessRuns(long long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

FileLock::Take FileLock::tryTake(const std::string& utf8Path) {
  release();
  // A holder removes the file as it lets go: a lock taken on a file that is
  // no longer the one of that name is tried again on the new one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = open(utf8Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return Take::Failed;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      close(fd);
      if (err == EWOULDBLOCK || err == EINTR) return Take::Busy;
      errno = err;
      return Take::Failed;
    }
    struct stat held {}, named {};
    if (fstat(fd, &held) == 0 && stat(utf8Path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      handle_ = fd;
      path_ = utf8Path;
      return Take::Taken;
    }
    close(fd);
  }
  return Take::Busy;
}

void FileLock::release() {
  if (handle_ == kNone) return;
  unlink(path_.c_str());
  close(static_cast<int>(handle_));
  handle_ = kNone;
}

void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number: this one.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) close(opened);
  }
}

int64_t TellFile(std::FILE* file) { return static_cast<int64_t>(ftello(file)); }

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

bool StdinIsTerminal() { return isatty(STDIN_FILENO) != 0; }
bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }
std::string SystemText(std::string_view utf8) { return std::string(utf8); }
std::string Utf8FromSystemText(std::string_view text) { return std::string(text); }

void UseUtf8Console() {}

namespace {
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr long long kSameStopNs = 50'000'000;

void (*gStopHandler)(int) = nullptr;
int gLastStop = 0;
pid_t gLastSender = 0;
long long gLastStopNs = 0;

// One stop sent twice at once (timeout(1) signals the program and then its
// process group) is one stop, not the second one that ends the program at
// once. A terminal's Ctrl-C comes from no process and always counts.
extern "C" void OnStopSignalOnce(int signal, siginfo_t* info, void*) {
  timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ns = static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  const pid_t sender = info ? info->si_pid : 0;
  const bool repeat = sender != 0 && signal == gLastStop && sender == gLastSender && ns - gLastStopNs < kSameStopNs;
  gLastStop = signal;
  gLastSender = sender;
  gLastStopNs = ns;
  if (!repeat && gStopHandler) gStopHandler(signal);
}
}  // namespace

void CatchStopSignals(void (*handler)(int)) {
  gStopHandler = handler;
  struct sigaction stop {};
  stop.sa_sigaction = OnStopSignalOnce;
  stop.sa_flags = SA_SIGINFO;
  // The stops never interrupt one another's handler.
  sigemptyset(&stop.sa_mask);
  for (int s : kStopSignals) sigaddset(&stop.sa_mask, s);
  for (int s : kStopSignals) sigaction(s, &stop, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

namespace {
sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kStopSignals) sigaddset(&set, s);
  return set;
}
}  // namespace

StopSignalsHeld::StopSignalsHeld() {
  const sigset_t set = StopSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignalsHeld::~StopSignalsHeld() {
  const sigset_t set = StopSignalSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void ReleaseStopSignals() {
  for (int s : kStopSignals) std::signal(s, SIG_DFL);
  std::signal(SIGPIPE, SIG_DFL);
}

std::string ExplorerFolder() { return {}; }

std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : program.parent_path().string();
}

void* ModuleSymbol(std::string_view name, const char* symbol, std::string& error) {
  std::error_code ec;
  const std::filesystem::path dir = ProgramFolder();
  // Beside the program in a build, under lib/sondrex/ in an installed tree.
  const std::string so = std::string(name) + ".so";
  std::string file = (dir / so).string();
  if (const std::string installed = (dir / ".." / "lib" / "sondrex" / so).lexically_normal().string();
      !std::filesystem::exists(file, ec) && std::filesystem::exists(installed, ec))
    file = installed;
  if (!CheckModuleSeal(file, kModuleBuild, error)) return nullptr;
  // Its own copies of the lower layers stay its own (RTLD_LOCAL); loading
  // it again only returns the handle of the first load.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = why ? why : file + ": cannot be loaded";
    return nullptr;
  }
  void* address = dlsym(handle, symbol);
  if (!address) error = file + ": no " + symbol + " in it";
  return address;
}

}  // namespace sondrex
