#pragma once
// sondrex-cli image / mosaic: a recording's echogram as pictures, and
// Sidescan recordings as one georeferenced mosaic.
#include "core/modules.h"

namespace sondrex {

// True when argv[1] names one of these subcommands.
bool IsImageryCommand(int argc, char** argv);
int RunImageryCommand(int argc, char** argv, CommandHost& host, JobFlags& flags);

}  // namespace sondrex
