#include "cli/cli_app.h"

int main(int argc, char** argv) { return sondrex::RunCli(argc, argv); }
