#pragma once
// sondrex-cli map / points: depth maps and GIS point files from any number of
// recordings, logs and point files.
#include "core/modules.h"

namespace sondrex {

// argv[1] is "map" or "points" (maps::kCommands in core/modules.h); the exit status.
int RunMapsCommand(int argc, char** argv, CommandHost& host, JobFlags& flags);

}  // namespace sondrex
