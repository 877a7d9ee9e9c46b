#include "platform/files.h"
#include "platform/module.h"

#include <csignal>
#include <dlfcn.h>
#include <sys/mman.h>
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

int64_t TellFile(std::FILE* file) { return static_cast<int64_t>(ftello(file)); }

FileMapping MapFileBytes(std::FILE* file, int64_t offset, int64_t bytes) {
  FileMapping m;
  static const int64_t page = sysconf(_SC_PAGESIZE);
  if (bytes <= 0 || offset < 0 || page <= 0) return m;
  const int64_t aligned = offset / page * page;
  const auto length = static_cast<size_t>(bytes + (offset - aligned));
  void* p = mmap(nullptr, length, PROT_READ, MAP_SHARED, fileno(file), static_cast<off_t>(aligned));
  if (p == MAP_FAILED) return m;
  m.start = p;
  m.bytes = length;
  m.data = static_cast<const uint8_t*>(p) + (offset - aligned);
  return m;
}

void UnmapFileBytes(FileMapping& m) {
  if (m.start) munmap(m.start, m.bytes);
  m = FileMapping{};
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

bool StdinIsTerminal() { return isatty(STDIN_FILENO) != 0; }
bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }
std::string SystemText(std::string_view utf8) { return std::string(utf8); }
std::string Utf8FromSystemText(std::string_view text) { return std::string(text); }

void UseUtf8Console() {}

namespace {
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
}  // namespace

void CatchStopSignals(void (*handler)(int)) {
  struct sigaction stop {};
  stop.sa_handler = handler;
  sigemptyset(&stop.sa_mask);
  for (int s : kStopSignals) sigaction(s, &stop, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

void ReleaseStopSignals() {
  for (int s : kStopSignals) std::signal(s, SIG_DFL);
  std::signal(SIGPIPE, SIG_DFL);
}

std::string ExplorerFolder() { return {}; }

void* ModuleSymbol(std::string_view name, const char* symbol, std::string& error) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::string file = ((ec ? std::filesystem::path() : program.parent_path()) / name).string() + ".so";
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
