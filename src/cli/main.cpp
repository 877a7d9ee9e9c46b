#include "cli/cli_app.h"
#ifdef SONDREX_WITH_MAPS
#include "cli/map_command.h"
#endif

int main(int argc, char** argv) {
#ifdef SONDREX_WITH_MAPS
  if (sondrex::IsMapCommand(argc, argv)) return sondrex::RunMapCommand(argc, argv);
#endif
  return sondrex::RunCli(argc, argv);
}
