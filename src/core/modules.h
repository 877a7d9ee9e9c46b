#pragma once
// The program's two modules as the programs see them, below both the shells
// and the modules. sondrex-maps: the depth-map layer, so that only map work
// loads GDAL (sondrex-cli loads it for the subcommands below, the window for
// its MAP button). sondrex-qtimage: sondrex-cli's off-screen pictures, so
// that Qt loads only for a run that draws (MakeGraf=1) or saves a snapshot.
// What crosses is std types, the abstract Host and Surface and the plain
// JobFlags; no exception leaves an entry. A build without GDAL (or Qt) makes
// no such module.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/host.h"
#include "core/job_state.h"
#include "core/surface.h"
#include "platform/module.h"

namespace sondrex {

// sondrex-cli's terminal as a map command sees it. The program makes it,
// with the stop signals caught, before it loads the module.
class CommandHost : public Host {
public:
  // The first stop signal that arrived (SIGINT, SIGTERM, SIGHUP), 0 for none.
  virtual int stopSignal() const = 0;
  // Ends the progress line before the final status is printed.
  virtual void finish() = 0;
};

namespace maps {

inline constexpr std::string_view kModuleName = "sondrex-maps";
inline constexpr const char* kEntriesSymbol = "SondrexMapsModule";  // extern "C", returns the entries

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
  // sondrex-cli SUBCOMMAND ARGS...: parses and runs it on the program's
  // terminal `host`, whose stops land in `flags`; the exit status.
  int (*runCommand)(int argc, char** argv, CommandHost& host, JobFlags& flags) = nullptr;
  // The MAP button: the map of `files` with the window's settings (read
  // through `host`) into targetPath under targetName (empty: the default
  // name), its status on `host`. The picture to open when the map was made,
  // else empty.
  std::string (*windowMap)(Host& host, JobFlags& flags, int32_t langId, const std::vector<std::string>& files,
                           const std::string& targetPath, const std::string& targetName) = nullptr;
  // Removes the temporary files and folders of the module's outputs at once
  // (its own copy of the output home keeps its own list): for the program's
  // abrupt exit, from a signal handler.
  void (*removeTemporaryOutputsNow)() noexcept = nullptr;
};

// The entries of the loaded module, or nullptr with the reason in `error`.
inline const ModuleEntries* LoadModule(std::string& error) {
  return LoadModuleEntries<ModuleEntries>(kModuleName, kEntriesSymbol, error);
}

}  // namespace maps

// The window's pictures without a window, at their on-screen sizes.
class PictureSet {
public:
  virtual ~PictureSet() = default;
  virtual Surface& surface(Picture picture) = 0;
  // ECHO, SMPL and METR side by side, as the window's snapshot has them, as
  // the bytes of a Windows bitmap file; empty when they cannot be written.
  virtual std::string graphBitmap() = 0;
};

namespace qtimage {

inline constexpr std::string_view kModuleName = "sondrex-qtimage";
inline constexpr const char* kEntriesSymbol = "SondrexQtImageModule";  // extern "C", returns the entries

struct ModuleEntries {
  // A new set of blank pictures (the caller owns it); nullptr when Qt fails.
  PictureSet* (*createPictures)() = nullptr;
};

// The entries of the loaded module, or nullptr with the reason in `error`.
inline const ModuleEntries* LoadModule(std::string& error) {
  return LoadModuleEntries<ModuleEntries>(kModuleName, kEntriesSymbol, error);
}

}  // namespace qtimage
}  // namespace sondrex
