#include <iostream>
#include <string>

#include "cli/cli_app.h"
#ifdef SONDREX_WITH_MAPS
#include "cli/map_command.h"
#endif

int main(int argc, char** argv) {
#ifdef SONDREX_WITH_MAPS
  if (sondrex::IsMapCommand(argc, argv)) return sondrex::RunMapCommand(argc, argv);
#else
  if (argc > 1 && (std::string(argv[1]) == "map" || std::string(argv[1]) == "points")) {
    std::cerr << argv[1] << ": this build has no depth maps (built without GDAL)\n";
    return 2;
  }
#endif
  return sondrex::RunCli(argc, argv);
}
