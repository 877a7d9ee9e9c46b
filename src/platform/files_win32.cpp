/*
 * Windows versions of the platform calls: texts come in and go out as UTF-8 and are turned into
 * UTF-16 or the ANSI code page at the border to the system. The conversions in the win32 part at
 * the end carry the rest. File functions report failures through errno, so callers can handle them
 * as on POSIX. A lock lives in its open handle, and closing that handle ends the lock and deletes
 * the file. Modules are looked for beside the program and must pass the seal check before they
 * load.
 */
#include "platform/files.h"
#include "platform/module.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <sys/stat.h>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <knownfolders.h>

#include "platform/win32_text.h"

namespace sondrex {

std::filesystem::path FsPath(std::string_view utf8) { return std::filesystem::path(win32::Wide(utf8)); }

std::string Utf8Path(const std::filesystem::path& path) { return win32::Utf8(path.wstring()); }

std::FILE* OpenFile(const std::string& utf8Path, const char* mode) {
  const std::wstring name = win32::Wide(utf8Path);
  std::FILE* f = _wfopen(name.c_str(), win32::Wide(mode).c_str());
  // A true refusal also arrives as EACCES, so the attributes decide whether the name is a folder.
  if (!f && errno == EACCES) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) errno = EISDIR;
  }
  // Windows reports a name longer than any folder entry as a missing path.
  if (!f && errno == ENOENT) {
    // Folder names along the path count too, not just the last part. The length is in UTF-16
    // units: 200 Cyrillic letters take 400 bytes in UTF-8 but count as 200 here and pass.
    for (const auto& part : std::filesystem::path(name))
      if (part.native().size() > 255) errno = ENAMETOOLONG;
  }
  return f;
}

int SeekFile(std::FILE* file, int64_t offset, int origin) { return _fseeki64(file, offset, origin); }

namespace {

// Call it directly after the failed system call, since a later one may overwrite the last error.
// Codes not listed become EIO.
int ErrnoOfLastError() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    default: return EIO;
  }
}

}  // namespace

// Draws random names until one is free. CREATE_NEW checks and creates in one step, so a file that
// already stands is never opened or emptied, even when two programs draw the same name.
std::FILE* CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                            std::string& madePath) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string base = folder;
  if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = base + prefix;
    // The array's size includes its ending zero: 37 - 1 leaves the 36 usable characters.
    for (int k = 0; k < 6; ++k) name += kLetters[random() % (sizeof kLetters - 1)];
    name += suffix;
    // Shared for deletion, so an abrupt exit can remove it while it is open.
    HANDLE h = CreateFileW(win32::Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const int err = ErrnoOfLastError();
      // Just a taken name is worth another draw; a missing folder or a full disk would fail the
      // same way 100 times.
      if (err == EEXIST) continue;
      errno = err;
      return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0) {
      CloseHandle(h);
      DeleteFileW(win32::Wide(name).c_str());
      errno = EIO;
      return nullptr;
    }
    std::FILE* f = _fdopen(fd, "w+b");
    if (!f) {
      // The descriptor owns the handle from _open_osfhandle on, so closing it closes both; a
      // CloseHandle here would be a second close.
      _close(fd);
      DeleteFileW(win32::Wide(name).c_str());
      errno = EIO;
      return nullptr;
    }
    madePath = name;
    return f;
  }
  errno = EEXIST;
  return nullptr;
}

bool NameTooLong(const std::string& utf8Path) {
  const std::filesystem::path p = FsPath(utf8Path);
  return p.filename().native().size() > 255;
}

bool MayReplace(const std::string& utf8Path) {
  const DWORD attributes = GetFileAttributesW(win32::Wide(utf8Path).c_str());
  // A name that does not exist yet, or a folder, is no obstacle here; opening it reports what is
  // wrong.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  return (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

void RemoveFileNow(const wchar_t* nativePath) noexcept {
  // DeleteFileW refuses folders, and RemoveDirectoryW takes empty ones only, so a folder with
  // contents stays.
  if (!DeleteFileW(nativePath)) RemoveDirectoryW(nativePath);
}

bool FolderWritable(const std::string& utf8Dir) {
  // The empty text becomes "." first, so back() below has a character to read.
  std::wstring probe = win32::Wide(utf8Dir.empty() ? std::string(".") : utf8Dir);
  if (probe.back() != L'\\' && probe.back() != L'/') probe += L'\\';
  probe += L".sondrex-probe-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
  // Gone with its handle: nothing is left behind, not even after a crash.
  HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

std::string UserProgramFolder() {
  // The roaming folder: settings are the user's choices and follow their profile.
  PWSTR appData = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &appData)) && appData)
    folder = win32::Utf8(std::wstring(appData) + L"\\sondrex");
  // Needed on failure as well; a null pointer is accepted.
  CoTaskMemFree(appData);
  return folder;
}

long long ProcessId() { return static_cast<long long>(GetCurrentProcessId()); }

bool ProcessRuns(long long pid) {
  // Process numbers have 32 bits here. Without this limit the cast would cut 4294967297 to 1 and
  // ask about a different process.
  if (pid <= 0 || pid > 0xFFFFFFFFLL) return false;
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // Being refused access means there is such a process; other errors count as not running.
  if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  // An ended process can still be opened while somebody holds a handle to it, so its exit code is
  // asked too.
  const bool runs = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  CloseHandle(h);
  return runs;
}

FileLock::Take FileLock::tryTake(const std::string& utf8Path) {
  release();
  const std::wstring name = win32::Wide(utf8Path);
  // The file goes with the last handle; one that is going refuses new opens.
  HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const int err = ErrnoOfLastError();
    // The error was saved in err first, as this look-up may change the last error. Access denied
    // on a name that can be seen counts as another holder, not as a failure.
    if (err == EACCES && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) return Take::Busy;
    errno = err;
    return Take::Failed;
  }
  // Zeroed, it places the lock at offset 0. One byte is enough, and it may lie past the end, so
  // the file can stay empty.
  OVERLAPPED whole{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
    CloseHandle(h);
    return Take::Busy;
  }
  // The handle stays open as long as the lock is held. INVALID_HANDLE_VALUE equals kNone (-1), so
  // a good handle never reads as not held.
  handle_ = reinterpret_cast<intptr_t>(h);
  path_ = utf8Path;
  return Take::Taken;
}

void FileLock::release() {
  if (handle_ == kNone) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNone;
}

void OpenClosedStandardStreams() {
  const struct {
    std::FILE* stream;
    DWORD handle;
    const char* mode;
  } streams[] = {{stdin, STD_INPUT_HANDLE, "r"}, {stdout, STD_OUTPUT_HANDLE, "w"}, {stderr, STD_ERROR_HANDLE, "w"}};
  for (const auto& s : streams) {
    const HANDLE h = GetStdHandle(s.handle);
    // A stream is left alone when both the C runtime's descriptor and the system's handle are
    // usable; if either is missing, it is opened on NUL.
    if (_fileno(s.stream) >= 0 && h != nullptr && h != INVALID_HANDLE_VALUE) continue;
    if (!std::freopen("NUL", s.mode, s.stream)) continue;
  }
}

int64_t TellFile(std::FILE* file) { return _ftelli64(file); }

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(win32::Utf8(wide[i]));
  // The array and its texts are one block, so this single call frees them, after they have been
  // copied.
  LocalFree(wide);
  return args;
}

namespace {

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  // The call succeeds for console handles alone: a file, a pipe or NUL gives false.
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

bool StdinIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }
bool StderrIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

std::string SystemText(std::string_view utf8) { return win32::AnsiFromUtf8(utf8); }
std::string Utf8FromSystemText(std::string_view text) { return win32::Utf8FromAnsi(text); }

namespace {
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGBREAK};
}  // namespace

// The C runtime puts a signal back to its default action before it calls the handler, so a second
// stop of the same kind ends the program unless the handler registers itself again.
void CatchStopSignals(void (*handler)(int)) {
  for (int s : kStopSignals) std::signal(s, handler);
}

// The console's handler runs on a thread of its own; it finds a file listed
// or not, never half listed (the list publishes whole entries).
StopSignalsHeld::StopSignalsHeld() {}
StopSignalsHeld::~StopSignalsHeld() {}

void ReleaseStopSignals() {
  for (int s : kStopSignals) std::signal(s, SIG_DFL);
}

void UseUtf8Console() {
  // In text mode the runtime would write "\n" as two bytes, CR and LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
}

std::string ExplorerFolder() {
  // The newest Explorer window comes first; its address box sits in WorkerW > ReBarWindow32.
  HWND window = FindWindowW(L"ExploreWClass", nullptr);
  if (!window) window = FindWindowW(L"CabinetWClass", nullptr);
  if (!window) return {};
  HWND box = nullptr;
  if (HWND worker = FindWindowExW(window, nullptr, L"WorkerW", nullptr))
    if (HWND rebar = FindWindowExW(worker, nullptr, L"ReBarWindow32", nullptr))
      box = FindWindowExW(rebar, nullptr, L"ComboBoxEx32", nullptr);
  if (!box) return {};
  wchar_t text[256] = {};
  // The box belongs to another process, where GetWindowTextW cannot read a control's text; the
  // system carries this message's buffer across. The 255 includes the ending zero.
  SendMessageW(box, WM_GETTEXT, 255, reinterpret_cast<LPARAM>(text));
  std::wstring_view address(text);
  while (!address.empty() && (address.front() == L' ' || address.front() == L'\t')) address.remove_prefix(1);
  while (!address.empty() && (address.back() == L' ' || address.back() == L'\t')) address.remove_suffix(1);
  // Virtual places (libraries, "This PC") show names, not drive paths.
  if (address.size() < 2 || address[1] != L':') return {};
  return win32::Utf8(address);
}

std::string ProgramFolder() {
  // A long path does not fit MAX_PATH: the buffer grows until the name fits.
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (n == 0) return {};
    // A name that does not fit is cut and n equals the buffer size, so only a smaller n is a whole
    // name. The buffer goes from 260 to 520, then 1040 characters.
    if (n < program.size()) {
      program.resize(n);
      break;
    }
    program.resize(program.size() * 2);
  }
  return Utf8Path(std::filesystem::path(program).parent_path());
}

void* ModuleSymbol(std::string_view name, const char* symbol, std::string& error) {
  const std::filesystem::path file = FsPath(ProgramFolder()) / (win32::Wide(name) + L".dll");
  // This comes before loading because LoadLibraryW already runs the module's start-up code.
  if (!CheckModuleSeal(Utf8Path(file), kModuleBuild, error)) return nullptr;
  // The module is never unloaded here, so the returned address stays valid; loading it again gives
  // the same module.
  HMODULE module = LoadLibraryW(file.c_str());
  if (!module) {
    error = Utf8Path(file) + ": cannot be loaded (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  void* address = reinterpret_cast<void*>(GetProcAddress(module, symbol));
  if (!address) error = Utf8Path(file) + ": no " + symbol + " in it";
  return address;
}

namespace win32 {

namespace {

// The first call measures, the second fills. Lengths are passed explicitly, so the text needs no
// ending zero and none is counted: "é" is 2 bytes in UTF-8 and gives n = 1. Empty text returns
// early because the system treats length 0 as an error.
std::wstring ToWide(std::string_view s, UINT codePage) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string FromWide(std::wstring_view w, UINT codePage) {
  if (w.empty()) return {};
  // For UTF-8 the system rejects a replacement character, so it must be null there.
  const char* fallback = codePage == CP_UTF8 ? nullptr : "?";
  const int n = WideCharToMultiByte(codePage, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, fallback, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, w.data(), static_cast<int>(w.size()), s.data(), n, fallback, nullptr);
  return s;
}

}  // namespace

std::wstring Wide(std::string_view utf8) { return ToWide(utf8, CP_UTF8); }
std::string Utf8(std::wstring_view wide) { return FromWide(wide, CP_UTF8); }
unsigned AnsiCodePage() { return GetACP(); }
// Goes through UTF-16, and what the code page lacks is lost: under code page 1252 "Ж" becomes "?"
// and stays "?" when converted back.
std::string AnsiFromUtf8(std::string_view utf8) { return FromWide(Wide(utf8), CP_ACP); }
std::string Utf8FromAnsi(std::string_view ansi) { return Utf8(ToWide(ansi, CP_ACP)); }

}  // namespace win32
}  // namespace sondrex
