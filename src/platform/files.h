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

// Bytes of an open file mapped read-only into memory, so that reading them
// copies nothing. `data` is null where the system cannot map the file (a pipe,
// an empty range): read it instead.
struct FileMapping {
  const uint8_t* data = nullptr;  // the first byte asked for
  void* start = nullptr;          // the mapping itself, from an aligned offset
  size_t bytes = 0;
};
FileMapping MapFileBytes(std::FILE* file, int64_t offset, int64_t bytes);
void UnmapFileBytes(FileMapping& mapping);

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
