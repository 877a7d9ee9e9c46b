#include "cli/cli_app.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <CLI/CLI.hpp>

#include "cli/cli_host.h"
#include "core/ini.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/start.h"
#include "echogram/job_sl.h"
#include "logs/log_jobs.h"
#include "ozi/ozi_api.h"
#include "platform/files.h"

namespace sondrex {

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

std::string KeysHelp() {
  std::string s = "\nKeys for --set KEY=VALUE (settings file section \"Main\"; built-in value in brackets):\n";
  for (const SettingKey& k : SettingKeys()) {
    if (k.kind == KeyKind::Channel || k.kind == KeyKind::Language) continue;
    std::string line = "  ";
    line += k.name;
    line.resize(14, ' ');
    line += k.meaning;
    if (*k.builtIn) line += std::string(" [") + k.builtIn + "]";
    s += line + "\n";
  }
  s +=
      "\nThe job follows the source's extension: .sl2/.sl3 echogram to points, .log NMEA log,\n"
      ".mp polylines to points, anything else a sounder CSV log. Numbers use \".\" as the\n"
      "decimal point. The last line on standard output is the final status; exit status 0,\n"
      "1 when that status is a failure (\" ! \"), 2 for a usage error, 130 after Ctrl-C.\n"
      "\nExamples:\n"
      "  sondrex-cli --channel primary --set DistDiff=5 lake.sl2\n"
      "  sondrex-cli --set UseUTM=1 --set DucerX=-40 --target-path out lake.sl3\n"
      "  sondrex-cli --set DepthDiff=5 --lang DEU track.csv\n";
  return s;
}

int32_t SystemLanguage() {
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

bool ParseChannel(const std::string& text, uint8_t& channel) {
  static const std::pair<const char*, uint8_t> names[] = {
      {"primary", 0}, {"downscan", 2}, {"sidescan", 5}, {"3d", 9},
      {"0", 0},       {"2", 2},        {"5", 5},        {"9", 9}};
  for (const auto& [name, code] : names) {
    if (text == name) {
      channel = code;
      return true;
    }
  }
  return false;
}

}  // namespace

int RunCli(int argc, char** argv) {
  CLI::App app{"sondrex-cli: sounder recordings and logs to depth points, tracks and maps"};
  app.footer(KeysHelp());
  std::string settingsFile, lang, channelText = "downscan", targetPath, targetName, source;
  std::vector<std::string> sets;
  app.add_option("--settings", settingsFile, "read a settings file (sondrex.ini) first")
      ->check(CLI::ExistingFile);
  app.add_option("--set", sets, "KEY=VALUE: a setting as the window's field would hold it");
  app.add_option("--lang", lang, "language of the messages: RUS, ENG or DEU")
      ->check(CLI::IsMember({"RUS", "ENG", "DEU"}));
  app.add_option("--channel", channelText, "echogram channel: primary, downscan, sidescan, 3d (or 0, 2, 5, 9)")
      ->capture_default_str();
  app.add_option("--target-path", targetPath, "folder for the output files [current folder]");
  app.add_option("--target-name", targetName, "base name of the output files [the source's name]");
  app.add_option("SOURCE", source, "recording or log to process")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : kExitUsage;
  }

  JobFlags flags;
  if (!ParseChannel(channelText, flags.Channel)) {
    std::cerr << "--channel: unknown channel " << channelText << "\n";
    return kExitUsage;
  }
  CliHost host(flags);

  std::string settingsText;
  if (!settingsFile.empty()) {
    std::FILE* f = OpenFile(settingsFile, "rb");
    if (!f) {
      std::cerr << "--settings: cannot read " << settingsFile << "\n";
      return kExitUsage;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) settingsText.append(buf, n);
    std::fclose(f);
    for (const SettingKey& k : SettingKeys()) {
      if (k.kind == KeyKind::Hidden || k.kind == KeyKind::Channel) continue;
      // A key that the file lacks keeps its built-in value here.
      if (const auto v = IniFind(settingsText, "Main", k.name)) host.setControl(k.name, *v);
    }
  }
  for (const std::string& s : sets) {
    const size_t eq = s.find('=');
    const SettingKey* key = eq == std::string::npos ? nullptr : FindSettingKey(s.substr(0, eq));
    if (!key || key->kind == KeyKind::Channel) {
      std::cerr << "--set: unknown key in \"" << s << "\" (see --help)\n";
      return kExitUsage;
    }
    host.setControl(key->name, s.substr(eq + 1));
  }
  if (!lang.empty()) host.setControl("DefLang", lang);

  int32_t langId = MessageTable::langIdFromCode(host.control("DefLang"));
  if (langId == 0) langId = SystemLanguage();
  MessageTable messages(langId);

  host.setControl("Source", source);
  if (!targetPath.empty()) host.setControl("TargetPath", targetPath);
  if (host.control("TargetPath").empty()) host.setControl("TargetPath", Utf8Path(std::filesystem::current_path()));
  if (!targetName.empty()) host.setControl("TargetName", targetName);

  JobSettings settings;
  std::unique_ptr<OziApi> ozi = LoadOziApi();
  JobContext ctx{host, settings, flags, messages, ozi.get()};
  JobTable jobs{
      [](JobContext& c, int type) { JobSl(c, type); },
      [](JobContext& c) { return JobLog(c); },
      [](JobContext& c) { JobMp(c); },
      [](JobContext& c) { return JobCsv(c); },
  };
  StartButton(ctx, host, jobs, ReadNumberDot);
  host.finish();

  const std::string status = host.status();
  std::cout << status << std::endl;
  if (host.interrupted()) return kExitInterrupted;
  return status.rfind(" ! ", 0) == 0 ? kExitFailure : 0;
}

}  // namespace sondrex
