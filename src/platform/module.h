#pragma once
// The program's own modules: libraries beside the executable that only some
// of its work needs (GDAL for the maps, Qt for sondrex-cli's pictures), so
// that the rest starts without them. Implemented in files_posix.cpp and
// files_win32.cpp.
#include <cstdint>
#include <string>
#include <string_view>

// Marks a module's one export; everything else in it stays hidden.
#ifdef _WIN32
#define SONDREX_MODULE_EXPORT __declspec(dllexport)
#else
#define SONDREX_MODULE_EXPORT __attribute__((visibility("default")))
#endif

namespace sondrex {

// The folder of the running program (UTF-8), where its modules and the data
// it ships sit; empty when the system does not tell.
std::string ProgramFolder();

// The build of this program: a hash of its compiler, flags and headers,
// made by cmake/module_build.cmake. A module carries the same id in the seal
// at its end (cmake/module_seal.cmake).
extern const char kModuleBuild[];

// Whether `file` ends with the seal of a module of build `build`, of the size
// it was built with; else false with the file and why in `error`. Read before
// the system loads the file: a module cut short or of another build would
// fault or misbehave once loaded.
bool CheckModuleSeal(const std::string& file, std::string_view build, std::string& error);

// The address of `symbol` in the module `name` ("sondrex-maps":
// sondrex-maps.so beside the executable or in ../lib/sondrex/ from it,
// sondrex-maps.dll beside it on Windows), checked by its seal and loaded at
// its first use and kept for the rest of the run. nullptr when it cannot be
// loaded, is of another build or lacks the symbol, with the file and the
// reason in `error`.
void* ModuleSymbol(std::string_view name, const char* symbol, std::string& error);

// A module's table of entries, returned by its one export `symbol`, a
// function without arguments. nullptr with the reason in `error` when the
// module is missing, damaged or of another build.
template <class Entries>
const Entries* LoadModuleEntries(std::string_view name, const char* symbol, std::string& error) {
  using EntriesFn = const Entries* (*)();
  void* address = ModuleSymbol(name, symbol, error);
  if (!address) return nullptr;
  const Entries* entries = reinterpret_cast<EntriesFn>(address)();
  if (!entries) error = std::string(name) + ": no entries";
  return entries;
}

}  // namespace sondrex
