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

// The address of `symbol` in the module `name` ("sondrex-maps":
// sondrex-maps.so, sondrex-maps.dll beside the executable), loaded at its
// first use and kept for the rest of the run. nullptr when it cannot be
// loaded or lacks the symbol, with the file and the reason in `error`.
void* ModuleSymbol(std::string_view name, const char* symbol, std::string& error);

// A module's table of entries, returned by its one export `symbol`, a
// function without arguments; the table starts with its version. nullptr
// with the reason in `error` when the module is missing or of another build.
template <class Entries>
const Entries* LoadModuleEntries(std::string_view name, const char* symbol, int32_t version, std::string& error) {
  using EntriesFn = const Entries* (*)();
  void* address = ModuleSymbol(name, symbol, error);
  if (!address) return nullptr;
  const Entries* entries = reinterpret_cast<EntriesFn>(address)();
  if (!entries || entries->version != version) {
    error = std::string(name) + ": a module of another build (version " +
            std::to_string(entries ? entries->version : 0) + ", not " + std::to_string(version) + ")";
    return nullptr;
  }
  return entries;
}

}  // namespace sondrex
