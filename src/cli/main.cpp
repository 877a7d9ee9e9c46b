#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "cli/cli_host.h"
#include "core/modules.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  // Before anything opens a file (cron and some launchers start programs
  // with a stream closed): the progress would land in an output.
  sondrex::OpenClosedStandardStreams();
  // Arguments and file names travel as UTF-8 inside the program.
  std::vector<std::string> args = sondrex::Utf8Arguments(argc, argv);
  std::vector<char*> utf8;
  for (std::string& a : args) utf8.push_back(a.data());
  utf8.push_back(nullptr);
  const int count = static_cast<int>(args.size());
  sondrex::UseUtf8Console();
  if (count > 1 && sondrex::maps::IsMapsCommand(args[1])) {
#ifdef SONDREX_WITH_MAPS
    // Only these load the module, and with it GDAL. The terminal comes
    // first: a stop while the module loads is a stop, not a default death.
    sondrex::JobFlags flags;
    sondrex::CliHost host(flags);
    std::string error;
    if (const sondrex::maps::ModuleEntries* maps = sondrex::maps::LoadModule(error)) {
      sondrex::AlsoRemoveOnAbruptExit(maps->removeTemporaryOutputsNow);
      return maps->runCommand(count, utf8.data(), host, flags);
    }
    std::cerr << args[1] << ": the depth-map module cannot be loaded: " << error << "\n";
    return sondrex::kExitFailure;
#else
    std::cerr << args[1] << ": this build has no depth maps (built without GDAL)\n";
    return sondrex::kExitUsage;
#endif
  }
  return sondrex::RunCli(count, utf8.data());
}
