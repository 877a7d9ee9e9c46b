#include "platform/files.h"
#include "platform/module.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include "platform/win32_text.h"

namespace sondrex {

std::filesystem::path FsPath(std::string_view utf8) { return std::filesystem::path(win32::Wide(utf8)); }

std::string Utf8Path(const std::filesystem::path& path) { return win32::Utf8(path.wstring()); }

std::FILE* OpenFile(const std::string& utf8Path, const char* mode) {
  const std::wstring name = win32::Wide(utf8Path);
  std::FILE* f = _wfopen(name.c_str(), win32::Wide(mode).c_str());
  if (!f && errno == EACCES) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) errno = EISDIR;
  }
  // Windows reports a name longer than any folder entry as a missing path.
  if (!f && errno == ENOENT) {
    for (const auto& part : std::filesystem::path(name))
      if (part.native().size() > 255) errno = ENAMETOOLONG;
  }
  return f;
}

int SeekFile(std::FILE* file, int64_t offset, int origin) { return _fseeki64(file, offset, origin); }

int64_t TellFile(std::FILE* file) { return _ftelli64(file); }

FileMapping MapFileBytes(std::FILE* file, int64_t offset, int64_t bytes) {
  FileMapping m;
  if (bytes <= 0 || offset < 0) return m;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const int64_t granularity = info.dwAllocationGranularity;
  const int64_t aligned = offset / granularity * granularity;
  const auto length = static_cast<SIZE_T>(bytes + (offset - aligned));
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return m;
  HANDLE section = CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!section) return m;
  void* p = MapViewOfFile(section, FILE_MAP_READ, static_cast<DWORD>(static_cast<uint64_t>(aligned) >> 32),
                          static_cast<DWORD>(aligned & 0xFFFFFFFF), length);
  CloseHandle(section);  // the view keeps the section
  if (!p) return m;
  m.start = p;
  m.bytes = length;
  m.data = static_cast<const uint8_t*>(p) + (offset - aligned);
  return m;
}

void UnmapFileBytes(FileMapping& m) {
  if (m.start) UnmapViewOfFile(m.start);
  m = FileMapping{};
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(win32::Utf8(wide[i]));
  LocalFree(wide);
  return args;
}

namespace {

bool IsConsole(DWORD which) {
  DWORD mode = 0;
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

void CatchStopSignals(void (*handler)(int)) {
  for (int s : kStopSignals) std::signal(s, handler);
}

void ReleaseStopSignals() {
  for (int s : kStopSignals) std::signal(s, SIG_DFL);
}

void UseUtf8Console() {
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
  SendMessageW(box, WM_GETTEXT, 255, reinterpret_cast<LPARAM>(text));
  std::wstring_view address(text);
  while (!address.empty() && (address.front() == L' ' || address.front() == L'\t')) address.remove_prefix(1);
  while (!address.empty() && (address.back() == L' ' || address.back() == L'\t')) address.remove_suffix(1);
  // Virtual places (libraries, "This PC") show names, not drive paths.
  if (address.size() < 2 || address[1] != L':') return {};
  return win32::Utf8(address);
}

void* ModuleSymbol(std::string_view name, const char* symbol, std::string& error) {
  std::wstring program(MAX_PATH, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
  program.resize(n);
  const std::filesystem::path dir = std::filesystem::path(program).parent_path();
  const std::filesystem::path file = dir / (win32::Wide(name) + L".dll");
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

std::wstring ToWide(std::string_view s, UINT codePage) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string FromWide(std::wstring_view w, UINT codePage) {
  if (w.empty()) return {};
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
std::string AnsiFromUtf8(std::string_view utf8) { return FromWide(Wide(utf8), CP_ACP); }
std::string Utf8FromAnsi(std::string_view ansi) { return Utf8(ToWide(ansi, CP_ACP)); }

}  // namespace win32
}  // namespace sondrex
