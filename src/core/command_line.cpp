#include "core/command_line.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include <CLI/CLI.hpp>

#include "base/failure.h"
#include "core/channels.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/settings_file.h"

namespace sondrex {

namespace {

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Edits (insert, delete, replace) that turn a into b.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// The option a misspelt one most likely meant, or the empty text.
std::string Nearest(const CLI::App& app, const std::string& given) {
  const std::string name = given.substr(0, given.find('='));
  std::string best;
  size_t bestDistance = 3;  // further than two edits is no likely typo
  for (const CLI::Option* o : app.get_options()) {
    for (const std::string& l : o->get_lnames()) {
      const size_t d = EditDistance(name, "--" + l);
      if (d < bestDistance) {
        bestDistance = d;
        best = "--" + l;
      }
    }
  }
  return best;
}

// An option given more often than it takes a value.
std::string GivenTwice(const CLI::App& app) {
  for (const CLI::Option* o : app.get_options())
    if (!o->get_positional() && o->get_items_expected_max() == 1 && o->count() > 1) return o->get_name();
  return {};
}

std::string UsageText(const CLI::App& app, const CLI::ParseError& e) {
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    for (const std::string& extra : app.remaining()) {
      if (extra.size() < 2 || extra[0] != '-') continue;
      const std::string nearest = Nearest(app, extra);
      return "unknown option " + extra + (nearest.empty() ? "" : " (did you mean " + nearest + "?)");
    }
    const std::vector<std::string> rest = app.remaining();
    return "unexpected argument " + (rest.empty() ? std::string("?") : rest.front());
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
    const std::string twice = GivenTwice(app);
    if (!twice.empty()) return twice + " given twice";
    const std::string what = e.what();
    const size_t colon = what.find(':');
    if (colon != std::string::npos && what.size() > 8 && what.compare(what.size() - 7, 7, "missing") == 0)
      return what.substr(0, colon) + " needs a value";
    return what;
  }
  if (dynamic_cast<const CLI::RequiredError*>(&e)) {
    for (const CLI::Option* o : app.get_options())
      if (o->get_required() && o->count() == 0) return o->get_name() + " missing: " + std::string(app.get_name()) + " [OPTIONS] " + o->get_name();
  }
  return e.what();
}

}  // namespace

std::string VersionText() { return std::string("sondrex-cli ") + SONDREX_VERSION; }

int32_t CliSystemLanguage() {
  const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* v : vars) {
    const char* value = std::getenv(v);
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
  return app.add_option("--lang", lang, "language of the messages: RUS, ENG or DEU (any letter case)")
      ->transform([](const std::string& v) { return Upper(v); })
      ->check(CLI::IsMember({"RUS", "ENG", "DEU"}));
}

std::optional<int> ParseArguments(CLI::App& app, int argc, const char* const* argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::ParseError& e) {
    std::cerr << app.get_name() << ": " << UsageText(app, e) << " (see " << app.get_name() << " --help)\n";
    return kExitUsage;
  }
  return std::nullopt;
}

// --set KEY=VALUE: the value as the window's field would hold it.
void ApplySet(Host& host, JobFlags& flags, const std::string& item) {
  const size_t eq = item.find('=');
  if (eq == std::string::npos) throw UsageError("--set: expected KEY=VALUE, not \"" + item + "\"");
  const SettingKey* key = FindSettingKey(item.substr(0, eq));
  if (!key) throw UsageError("--set: unknown key in \"" + item + "\" (see --help)");
  const std::string value = item.substr(eq + 1);
  if (key->kind == KeyKind::Channel) {
    const ChannelInfo* c = FindChannelByName(value);
    if (!c || value != std::to_string(c->code))
      throw UsageError("--set: UseEho takes a channel number 0, 2, 5 or 9, not \"" + value + "\"");
    flags.Channel = c->code;
    return;
  }
  // A check box is ticked or not: the window's third, grey state (2) would
  // only read as "not ticked".
  if (key->kind == KeyKind::CheckBox && value != "0" && value != "1")
    throw UsageError("--set: " + std::string(key->name) + " takes 0 or 1, not \"" + value + "\"");
  if (key->kind == KeyKind::CheckBox || key->kind == KeyKind::ScrollBar) {
    // A value the window's control cannot hold would be dropped without a word.
    try {
      host.setControl(key->name, ControlValue(key->kind, value, ReadNumberAnyPoint));
    } catch (const Failure&) {
      throw UsageError("--set: " + std::string(key->name) +
                       (key->kind == KeyKind::CheckBox ? " takes 0 or 1" : " takes -100 to 50") + ", not \"" +
                       value + "\"");
    }
    return;
  }
  host.setControl(key->name, value);
}

}  // namespace sondrex
