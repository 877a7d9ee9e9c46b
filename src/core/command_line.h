#pragma once
// What every sondrex-cli command shares, the jobs' command line and the map
// module's commands alike: exit statuses, --version, option values in any
// letter case, --set, and usage errors in plain words ("unknown option
// --chanel", "--target-path given twice").
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/host.h"
#include "core/job_state.h"
#include "core/settings.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace sondrex {

// Exit statuses of the command line; a signal that stopped a job gives 128 + its number.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the job failed or refused
inline constexpr int kExitUsage = 2;

// A usage error of the command line (exit status 2), with its message.
class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "sondrex-cli 22.0"
std::string VersionText();

// The language of the environment (LC_ALL, LC_MESSAGES, LANG); English by default.
int32_t CliSystemLanguage();

// The command a mistyped first argument most likely meant ("Map": "map"),
// or the empty text; and the usage error that says so.
std::string NearestCommand(std::string_view arg);
std::string UnknownCommandText(std::string_view arg, std::string_view command);

// --version and the help flag, as every command has them.
void AddCommonFlags(CLI::App& app);
// --lang RUS|ENG|DEU in any letter case; the value is kept in capitals.
CLI::Option* AddLanguageOption(CLI::App& app, std::string& lang);

// Parses the arguments after the program (and subcommand) name. Returns the
// exit status when the run ends here: 0 after --help or --version (printed
// on standard output), 2 after a usage error (its text on standard error);
// nothing when the command goes on.
std::optional<int> ParseArguments(CLI::App& app, int argc, const char* const* argv);

// The key of a --set KEY=VALUE item whose value that key takes (a number
// where its field holds one, within its range; a check box 0 or 1). Throws
// UsageError naming the item otherwise: the one check of every --set.
const SettingKey& CheckedSetItem(const std::string& item);

// --set KEY=VALUE: the value as the window's field would hold it, into the
// host's controls (UseEho into flags). Throws UsageError.
void ApplySet(Host& host, JobFlags& flags, const std::string& item);

}  // namespace sondrex
