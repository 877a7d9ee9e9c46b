/*
 * Turns command-line arguments into settings, messages and exit statuses. ParseArguments runs the
 * CLI11 parser; when that throws, UsageText works out a plain sentence from the exception's type,
 * the app's options and the raw arguments, with the helpers above it looking for a near name, a
 * repeated option or a source taken as a value. ApplySet passes an item through CheckedSetItem
 * before it touches the host or the flags. Parse errors are printed here and become a status,
 * while --set errors leave as UsageError for the caller.
 */
#include "core/command_line.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include <CLI/CLI.hpp>

#include "base/failure.h"
#include "base/text.h"
#include "core/channels.h"
#include "core/messages.h"
#include "core/modules.h"
#include "core/settings.h"
#include "core/settings_file.h"

namespace sondrex {

namespace {

std::string Upper(std::string text) {
  // Changes ASCII letters only, so the result does not depend on the locale.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The option a misspelt one most likely meant, or the empty text.
std::string Nearest(const CLI::App& app, const std::string& given) {
  std::vector<std::string> names;
  for (const CLI::Option* o : app.get_options())
    for (const std::string& l : o->get_lnames()) names.push_back("--" + l);
  // The part from "=" on is cut off first, so "--chanel=2" is compared as "--chanel"; without a
  // "=" find gives npos and substr keeps the whole text.
  return NearestName(given.substr(0, given.find('=')), names);
}

// An option given more often than it takes a value.
std::string GivenTwice(const CLI::App& app) {
  for (const CLI::Option* o : app.get_options())
    if (!o->get_positional() && o->get_items_expected_max() == 1 && o->count() > 1) return o->get_name();
  return {};
}

// The option of this name ("--channel", "-h"), or nullptr.
const CLI::Option* OptionNamed(const CLI::App& app, std::string_view arg) {
  const std::string name(arg.substr(0, arg.find('=')));
  for (const CLI::Option* o : app.get_options()) {
    if (o->get_positional()) continue;
    for (const std::string& l : o->get_lnames())
      if (name == "--" + l) return o;
    for (const std::string& s : o->get_snames())
      if (name == "-" + s) return o;
  }
  return nullptr;
}

// The arguments before a "--", where options end.
std::vector<std::string> OptionArguments(const std::vector<std::string>& args) {
  std::vector<std::string> before;
  for (const std::string& a : args) {
    if (a == "--") break;
    before.push_back(a);
  }
  return before;
}

// Why the source is missing, where the arguments tell more than that: a
// source taken as an option's value, or one whose name begins with "-".
std::string WhySourceMissing(const CLI::App& app, const std::vector<std::string>& args) {
  const std::vector<std::string> options = OptionArguments(args);
  for (const std::string& a : options) {
    // A lone "-" is not taken for an option, and known options are passed over; the first unknown
    // one decides the message.
    if (a.size() < 2 || a[0] != '-' || OptionNamed(app, a)) continue;
    const std::string nearest = Nearest(app, a);
    if (!nearest.empty()) return "unknown option " + a + " (did you mean " + nearest + "?)";
    return "unknown option " + a + "; a file whose name begins with \"-\" goes after --: " + app.get_name() +
           " [OPTIONS] -- " + a;
  }
  // Only the last two arguments are looked at. With just "--target-path a.dat" the option has used
  // up the file name, and the message says so instead of calling the source missing.
  if (options.size() >= 2) {
    const std::string& last = options.back();
    const std::string& before = options[options.size() - 2];
    const CLI::Option* o = OptionNamed(app, before);
    // An option written as "--name=value" carries its value itself, so the argument after it was
    // not taken by it.
    if (o && before.find('=') == std::string::npos && o->get_items_expected_max() >= 1)
      return before + " needs a value; " + last + " was taken as it";
  }
  return {};
}

std::string UsageText(const CLI::App& app, const CLI::ParseError& e, const std::vector<std::string>& args) {
  // The order sets which message wins: a leftover that looks like an option, then a mistyped
  // command, then the first leftover as it stands.
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    for (const std::string& extra : app.remaining()) {
      if (extra.size() < 2 || extra[0] != '-') continue;
      const std::string nearest = Nearest(app, extra);
      return "unknown option " + extra + (nearest.empty() ? "" : " (did you mean " + nearest + "?)");
    }
    // A command name mistyped is taken as the source, and its files as more sources.
    for (const std::string& a : OptionArguments(args)) {
      // The first argument that does not begin with "-" is the only one tried as a command name;
      // the break below ends the search after it.
      if (a.empty() || a[0] == '-' || OptionNamed(app, a)) continue;
      const std::string command = NearestCommand(a);
      // A name that already equals the command is not reported, as the message would suggest the
      // very word that was typed.
      if (!command.empty() && a != command) return UnknownCommandText(a, command);
      break;
    }
    const std::vector<std::string> rest = app.remaining();
    return "unexpected argument " + (rest.empty() ? std::string("?") : rest.front());
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
    // Asked before the message text is examined, because a repeated option is also reported as an
    // argument mismatch.
    const std::string twice = GivenTwice(app);
    if (!twice.empty()) return twice + " given twice";
    const std::string what = e.what();
    const size_t colon = what.find(':');
    // The library's wording is the only sign of a missing value: "--lang: 1 required TEXT missing"
    // becomes "--lang needs a value", and other wordings are passed on unchanged. The size test
    // must stay ahead of the compare, since size() - 7 would wrap on a shorter text.
    if (colon != std::string::npos && what.size() > 8 && what.compare(what.size() - 7, 7, "missing") == 0)
      return what.substr(0, colon) + " needs a value";
    return what;
  }
  if (dynamic_cast<const CLI::RequiredError*>(&e)) {
    const std::string why = WhySourceMissing(app, args);
    if (!why.empty()) return why;
    for (const CLI::Option* o : app.get_options())
      if (o->get_required() && o->count() == 0) return o->get_name() + " missing: " + std::string(app.get_name()) + " [OPTIONS] " + o->get_name();
  }
  return e.what();
}

}  // namespace

std::string NearestCommand(std::string_view arg) {
  std::vector<std::string> names;
  for (const maps::Command& c : maps::kCommands) names.emplace_back(c.name);
  return NearestName(arg, names);
}

std::string UnknownCommandText(std::string_view arg, std::string_view command) {
  return "unknown command " + std::string(arg) + " (did you mean " + std::string(command) + "?)";
}

std::string VersionText() { return std::string("sondrex-cli ") + SONDREX_VERSION; }

int32_t CliSystemLanguage() {
  const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* v : vars) {
    const char* value = std::getenv(v);
    // An empty variable counts as unset. The first one with a value decides alone: LC_ALL=fr_FR
    // gives English even where LANG is ru_RU.
    if (!value || !*value) continue;
    const std::string lang(value);
    if (lang.rfind("ru", 0) == 0) return kLangRus;
    if (lang.rfind("de", 0) == 0) return kLangDeu;
    return kLangEng;
  }
  return kLangEng;
}

void AddCommonFlags(CLI::App& app) { app.set_version_flag("--version", VersionText(), "the program's version"); }

CLI::Option* AddLanguageOption(CLI::App& app, std::string& lang) {
  // CLI11 puts a transform ahead of the checks, so "rus" is already RUS when it is compared with
  // the list.
  return app.add_option("--lang", lang, "language of the messages: RUS, ENG or DEU (any letter case)")
      ->transform([](const std::string& v) { return Upper(v); })
      ->check(CLI::IsMember({"RUS", "ENG", "DEU"}));
}

std::optional<int> ParseArguments(CLI::App& app, int argc, const char* const* argv) {
  // The help and version requests are themselves derived from ParseError, so their handlers must
  // stand before the general one; otherwise --help would be reported as a usage error. app.exit
  // prints their text.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::ParseError& e) {
    // Leaves out the program name; with argc 0 the range is empty rather than starting past its
    // end.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::cerr << app.get_name() << ": " << UsageText(app, e, args) << " (see " << app.get_name() << " --help)\n";
    return kExitUsage;
  }
  return std::nullopt;
}

const SettingKey& CheckedSetItem(const std::string& item) {
  // The first "=" splits the item, so the value may itself contain more of them.
  const size_t eq = item.find('=');
  if (eq == std::string::npos) throw UsageError("--set: expected KEY=VALUE, not \"" + item + "\"");
  const SettingKey* key = FindSettingKey(item.substr(0, eq));
  if (!key) throw UsageError("--set: unknown key in \"" + item + "\" (see sondrex-cli --help)");
  const std::string value = item.substr(eq + 1);
  if (key->kind == KeyKind::Channel) {
    const ChannelInfo* c = FindChannelByName(value);
    // FindChannelByName also accepts names, but this key takes only the number: "2" passes, while
    // "downscan" finds the channel and is refused by the comparison with its code.
    if (!c || value != std::to_string(c->code))
      throw UsageError("--set: UseEho takes a channel number 0, 2, 5 or 9, not \"" + value + "\"");
    return *key;
  }
  // A number the job could not use would be taken as 0 without a word.
  if (const std::optional<SettingProblem> problem = SettingValueProblem(*key, value))
    throw UsageError("--set: " + std::string(key->name) + "=" + value + " is refused: " + problem->reason);
  return *key;
}

// --set KEY=VALUE: the value as the window's field would hold it.
void ApplySet(Host& host, JobFlags& flags, const std::string& item) {
  // The check comes first because the code below relies on it: the item has a "=", and for a
  // channel key the look-up cannot give nullptr.
  const SettingKey* key = &CheckedSetItem(item);
  const std::string value = item.substr(item.find('=') + 1);
  if (key->kind == KeyKind::Channel) {
    flags.Channel = FindChannelByName(value)->code;
    return;
  }
  if (key->kind == KeyKind::CheckBox || key->kind == KeyKind::ScrollBar)
    host.setControl(key->name, ControlValue(key->kind, value, ReadNumberAnyPoint));
  else
    host.setControl(key->name, value);
}

}  // namespace sondrex
