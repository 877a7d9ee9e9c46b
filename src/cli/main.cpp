#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "platform/files.h"
#ifdef SONDREX_WITH_MAPS
#include "cli/imagery_command.h"
#include "cli/map_command.h"
#endif

int main(int argc, char** argv) {
  // Arguments and file names travel as UTF-8 inside the program.
  std::vector<std::string> args = sondrex::Utf8Arguments(argc, argv);
  std::vector<char*> utf8;
  for (std::string& a : args) utf8.push_back(a.data());
  utf8.push_back(nullptr);
  const int count = static_cast<int>(args.size());
  sondrex::UseUtf8Console();
#ifdef SONDREX_WITH_MAPS
  if (sondrex::IsMapCommand(count, utf8.data())) return sondrex::RunMapCommand(count, utf8.data());
  if (sondrex::IsImageryCommand(count, utf8.data())) return sondrex::RunImageryCommand(count, utf8.data());
#else
  if (count > 1 && (args[1] == "map" || args[1] == "points" || args[1] == "image" || args[1] == "mosaic")) {
    std::cerr << args[1] << ": this build has no depth maps (built without GDAL)\n";
    return sondrex::kExitUsage;
  }
#endif
  return sondrex::RunCli(count, utf8.data());
}
