#pragma once
// What the program needs of the operating system, one implementation per
// platform (files_posix.cpp, files_win32.cpp): file names, arguments,
// terminals and stop signals, the system's 8-bit text, the Explorer look-up;
// the program's own modules in platform/module.h.
// File names are UTF-8 texts everywhere in the program; these turn them into
// the platform's own names (wide on Windows, so folders named in any
// language work) and open files through them.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sondrex {

std::filesystem::path FsPath(std::string_view utf8);
std::string Utf8Path(const std::filesystem::path& path);

// std::fopen with a UTF-8 name. A folder opened for writing fails with
// EISDIR and a name over 255 characters with ENAMETOOLONG on every platform
// (Windows itself reports EACCES and ENOENT).
std::FILE* OpenFile(const std::string& utf8Path, const char* mode);
// fseek with 64-bit offsets (files over 2 GiB); 0 on success.
int SeekFile(std::FILE* file, int64_t offset, int origin);
// ftell with 64-bit offsets; -1 on failure.
int64_t TellFile(std::FILE* file);

// A new file of a name the system makes in folder (empty: the current one):
// prefix, six characters, suffix; opened for reading and writing with the
// permissions fopen would give it. nullptr with errno set when none can be
// made. madePath receives the UTF-8 path.
std::FILE* CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                            std::string& madePath);
// Whether the last part of a path is longer than a folder entry may be.
bool NameTooLong(const std::string& utf8Path);
// False for a file that stands and may not be written: no write permission,
// or read-only for everyone (as the Windows attribute, also for root).
bool MayReplace(const std::string& utf8Path);
// Whether a new file can be made in a folder: tried, not guessed from the
// permission bits (an access list or a read-only medium decides on Windows,
// and root passes every bit check on POSIX).
bool FolderWritable(const std::string& utf8Dir);
// The user's own folder for the program's files: %APPDATA%\sondrex on
// Windows, $XDG_CONFIG_HOME/sondrex (~/.config/sondrex) elsewhere; empty when
// the system names no such place. Not made here.
std::string UserProgramFolder();
// Removes a file, or an empty folder, by its native name, from a signal
// handler too (no memory is allocated).
void RemoveFileNow(const std::filesystem::path::value_type* nativePath) noexcept;

// This process and whether another one still runs.
long long ProcessId();
bool ProcessRuns(long long pid);

// An exclusive lock held through a file, ended by the system with the process
// at the latest. The file is removed when the lock is released.
class FileLock {
public:
  enum class Take { Taken, Busy, Failed };
  FileLock() = default;
  ~FileLock() { release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // One try; Failed with errno set when the file cannot be made.
  Take tryTake(const std::string& utf8Path);
  void release();
  bool held() const { return handle_ != kNone; }

private:
  static constexpr intptr_t kNone = -1;
  intptr_t handle_ = kNone;
  std::string path_;
};

// Standard input, output and error that are closed are opened on the null
// device, so no file the program opens later takes their place.
void OpenClosedStandardStreams();

// The program's arguments as UTF-8 texts (on Windows from the wide command
// line: the char arguments there are in the ANSI code page).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Whether standard input / standard error is a terminal (a console on Windows).
bool StdinIsTerminal();
bool StderrIsTerminal();
// The stop signals of a terminal program (Ctrl-C; SIGTERM and SIGHUP on POSIX,
// Ctrl-Break on Windows) call `handler` with the signal's number. A reader of
// the status that went away (`| head -1`) does not end the program: writes to
// it fail and are ignored.
void CatchStopSignals(void (*handler)(int));
void ReleaseStopSignals();
// While an object lives, the stop signals wait on this thread (a file made
// and listed for the handler is never half done when the handler runs).
class StopSignalsHeld {
public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
};

// The system's 8-bit text of a UTF-8 text: the same UTF-8 on POSIX, the ANSI
// code page on Windows ("?" for characters it lacks).
std::string SystemText(std::string_view utf8);
std::string Utf8FromSystemText(std::string_view text);

// Standard output and error carry UTF-8 with the program's own line ends
// (no CR added on Windows); a Windows console is told so.
void UseUtf8Console();

// The folder of the most recently active Explorer window when its address is
// a drive path ("?:..."), as its address box shows it; empty when there is
// none and on systems without Explorer.
std::string ExplorerFolder();

}  // namespace sondrex
