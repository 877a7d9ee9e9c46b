#pragma once
// sondrex-cli map / points: depth maps and GIS point files from any number of
// recordings, logs and point files.
namespace sondrex {

// True when argv[1] names one of these subcommands.
bool IsMapCommand(int argc, char** argv);
int RunMapCommand(int argc, char** argv);

}  // namespace sondrex
