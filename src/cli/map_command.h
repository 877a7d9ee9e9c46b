#pragma once
// sondrex-cli map / points: depth maps and GIS point files from any number of
// recordings, logs and point files. Built into the maps module.
namespace sondrex {

// argv[1] is one of maps::kCommands (maps/maps_module.h); the exit status.
int RunMapsCommand(int argc, char** argv);

}  // namespace sondrex
