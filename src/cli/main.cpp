#include <vector>

#include "cli/cli_app.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  // Arguments and file names travel as UTF-8 inside the program.
  std::vector<std::string> args = sondrex::Utf8Arguments(argc, argv);
  std::vector<char*> utf8;
  for (std::string& a : args) utf8.push_back(a.data());
  utf8.push_back(nullptr);
  sondrex::UseUtf8Console();
  return sondrex::RunCli(static_cast<int>(args.size()), utf8.data());
}
