#pragma once
// What every sondrex-cli command shares: --version, option values in any
// letter case, and usage errors in plain words ("unknown option --chanel",
// "--target-path given twice").
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace sondrex {

// "sondrex-cli 22.0"
std::string VersionText();

// The commands of sondrex-cli, one line each, for the help texts.
struct CommandLine {
  std::string_view synopsis;  // "sondrex-cli map [OPTIONS] FILE[@OFFSET]..."
  std::string_view summary;
};
const std::vector<CommandLine>& Commands();
// "Commands:" and a line for each (its own --help tells more).
std::string CommandsHelp();

// --version and the help flag, as every command has them.
void AddCommonFlags(CLI::App& app);
// --lang RUS|ENG|DEU in any letter case; the value is kept in capitals.
CLI::Option* AddLanguageOption(CLI::App& app, std::string& lang);

// Parses the arguments after the program (and subcommand) name. Returns the
// exit status when the run ends here: 0 after --help or --version (printed
// on standard output), 2 after a usage error (its text on standard error);
// nothing when the command goes on.
std::optional<int> ParseArguments(CLI::App& app, int argc, const char* const* argv);

}  // namespace sondrex
