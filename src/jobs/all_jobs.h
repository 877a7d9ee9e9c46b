#pragma once
// The jobs behind the start button, for the window and the command line alike.
#include "core/start.h"

namespace sondrex {

JobTable AllJobs();

}  // namespace sondrex
