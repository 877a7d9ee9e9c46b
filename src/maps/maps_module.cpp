/*
 * Connects a host program to the map code through one table of function pointers, which the
 * exported function at the end hands out. The command entry picks the imagery or the map command
 * from the arguments and yields an exit status. The window entry builds a map job from a file list
 * and yields the path of the picture to open.
 */
#include "core/modules.h"

#include <filesystem>
#include <iostream>

#include "base/failure.h"
#include "core/messages.h"
#include "core/output_file.h"
#include "maps/imagery_command.h"
#include "maps/map_command.h"
#include "maps/map_job.h"

namespace sondrex::maps {

namespace {

// Nothing a job throws leaves the module: it becomes the status (the
// program's failure text), or exit status 1.
int RunCommand(int argc, char** argv, CommandHost& host, JobFlags& flags) {
  // Stays 1 when the command throws, since the assignment inside the lambda is then never reached.
  int exitStatus = 1;
  try {
    const std::string failure = CatchFailure(" ! ", ". ", [&] {
      exitStatus = IsImageryCommand(argc, argv) ? RunImageryCommand(argc, argv, host, flags)
                                               : RunMapsCommand(argc, argv, host, flags);
    });
    if (!failure.empty()) std::cout << failure << std::endl;
  } catch (...) {
    std::cout << " ! " << argv[1] << ": failed" << std::endl;
  }
  return exitStatus;
}

std::string WindowMap(Host& host, JobFlags& flags, int32_t langId, const std::vector<std::string>& files,
                      const std::string& targetPath, const std::string& targetName) {
  const MessageTable messages(langId);
  try {
    MapOptions options;
    options.targetPath = targetPath;
    if (!targetName.empty()) options.targetName = targetName;
    std::string status;
    const std::string failure = CatchFailure(messages[Msg::MapWriteFailed], ". ", [&] {
      std::vector<MapSource> sources;
      // The offset is 0 and offsetGiven stays false, so these files do not count as having a level
      // set by hand.
      for (const std::string& f : files) sources.push_back({f, 0});
      JobSettings settings;
      JobContext ctx{host, settings, flags, messages, nullptr};
      status = MapJob(ctx, sources, options);
    });
    if (failure.empty()) {
      // Returns before setStatus, so the note about defaults is not added to a status that starts
      // with either mark.
      if (status.rfind(" ! ", 0) == 0 || status.rfind(" * ", 0) == 0) return {};
      // The window shows no level or calibration options: its map takes the
      // defaults, and the status line says which.
      host.setStatus(status + messages[Msg::MapWindowDefaults]);
      // With targetPath "/maps" and targetName "lake" this gives "/maps/lake.png".
      return (std::filesystem::path(options.targetPath) / (options.targetName + ".png")).string();
    }
    host.setStatus(failure);
  } catch (...) {
    host.setStatus(messages[Msg::MapWriteFailed]);
  }
  return {};
}

constexpr ModuleEntries kEntries{RunCommand, WindowMap, RemoveTemporaryOutputsNow};

}  // namespace

}  // namespace sondrex::maps

// C linkage keeps the name unmangled, so it must stay equal to kEntriesSymbol. The table is
// static: the caller must not free it or use it after unloading the module.
extern "C" SONDREX_MODULE_EXPORT const sondrex::maps::ModuleEntries* SondrexMapsModule() {
  return &sondrex::maps::kEntries;
}
