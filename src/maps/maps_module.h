#pragma once
// The depth-map layer as a module of its own, sondrex-maps beside the
// programs, so that only map work loads GDAL: sondrex-cli loads it for the
// subcommands below, the window for its MAP button. What crosses is std
// types, the abstract Host and the plain JobFlags; no exception leaves an
// entry. A build without GDAL makes no module.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/host.h"
#include "core/job_state.h"
#include "platform/module.h"

namespace sondrex::maps {

inline constexpr std::string_view kModuleName = "sondrex-maps";
inline constexpr const char* kEntriesSymbol = "SondrexMapsModule";  // extern "C", returns the entries
// Raised whenever the entries below change, so a module of another build is refused.
inline constexpr int32_t kModuleVersion = 1;

// The subcommands of sondrex-cli that the module runs (argv[1] names one),
// with their lines of sondrex-cli --help.
struct Command {
  std::string_view name;
  std::string_view synopsis;
  std::string_view summary;
};
inline constexpr Command kCommands[] = {
    {"map", "sondrex-cli map [OPTIONS] FILE[@OFFSET]...", "a depth map of one water from many sources"},
    {"points", "sondrex-cli points [OPTIONS] FILE[@OFFSET]...", "the depth points of many sources as GeoPackage, GeoJSON"},
    {"image", "sondrex-cli image [OPTIONS] FILE", "one channel of a recording as PNG pictures"},
    {"mosaic", "sondrex-cli mosaic [OPTIONS] FILE...", "Sidescan recordings as one georeferenced mosaic"},
};
inline bool IsMapsCommand(std::string_view first) {
  for (const Command& c : kCommands)
    if (c.name == first) return true;
  return false;
}

struct ModuleEntries {
  int32_t version = kModuleVersion;
  // sondrex-cli SUBCOMMAND ARGS...: parses and runs it; the exit status.
  int (*runCommand)(int argc, char** argv) = nullptr;
  // The MAP button: the map of `files` with the window's settings (read
  // through `host`) into targetPath under targetName (empty: the default
  // name), its status on `host`. The picture to open when the map was made,
  // else empty.
  std::string (*windowMap)(Host& host, JobFlags& flags, int32_t langId, const std::vector<std::string>& files,
                           const std::string& targetPath, const std::string& targetName) = nullptr;
};

// The entries of the loaded module, or nullptr with the reason in `error`.
inline const ModuleEntries* LoadModule(std::string& error) {
  return LoadModuleEntries<ModuleEntries>(kModuleName, kEntriesSymbol, kModuleVersion, error);
}

}  // namespace sondrex::maps
