/*
 * Carries one batch run from the command line to an exit status, with a CliHost in the place of
 * the window. RunCli parses the arguments into a JobCommandLine, then fills the host's controls in
 * layers: built-in values, settings file, --set, and last the options with a name of their own.
 * Language and target folder are settled after those layers, since their controls can be changed
 * until then. StartButton then runs the job on the shared host and JobFlags, and ExitStatus turns
 * the outcome, the flags and the final status text into a number.
 */
#include <cerrno>
#include "cli/cli_app.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <CLI/CLI.hpp>

#include "base/failure.h"
#include "base/read_file.h"
#include "base/text.h"
#include "cli/cli_host.h"
#include "core/command_line.h"
#include "core/channels.h"
#include "core/controls.h"
#include "core/ozi_link.h"
#include "core/messages.h"
#include "core/modules.h"
#include "core/settings.h"
#include "core/ini.h"
#include "core/settings_file.h"
#include "core/start.h"
#include "formats/wpt_writer.h"
#include "jobs/all_jobs.h"
#include "ozi/ozi_api.h"
#include "platform/files.h"

namespace sondrex {

namespace {

// "Commands:" and a line for each (its own --help tells more).
std::string CommandsHelp() {
  struct CommandLine {
    std::string_view synopsis;  // "sondrex-cli map [OPTIONS] FILE[@OFFSET]..."
    std::string_view summary;
  };
  std::vector<CommandLine> commands = {
      {"sondrex-cli [OPTIONS] SOURCE", "one recording or log through the job of its extension (below)"}};
#ifdef SONDREX_WITH_MAPS
  for (const maps::Command& m : maps::kCommands) commands.push_back({m.synopsis, m.summary});
#endif
  std::string s = "Commands (each with its own --help):\n";
  for (const CommandLine& c : commands) {
    std::string line = "  " + std::string(c.synopsis);
    // Summaries start at column 50: the 28-character synopsis above becomes 30 with its indent and
    // is padded to 50. A line of 60 grows to 62 instead, so two blanks always remain and resize
    // never cuts.
    line.resize(std::max<size_t>(line.size() + 2, 50), ' ');
    s += line + std::string(c.summary) + "\n";
  }
  return s;
}

std::string KeysHelp() {
  std::string s = "\nKeys for --set KEY=VALUE (settings file section \"Main\"; built-in value in brackets):\n";
  for (const SettingKey& k : SettingKeys()) {
    std::string line = "  ";
    line += k.name;
    // Two blanks and a name of at most 11 characters leave a blank before the meaning; resize
    // would cut a line longer than 14.
    line.resize(14, ' ');
    line += k.meaning;
    // An empty built-in value gets no brackets. The pointer is read without a test, so it must not
    // be null.
    if (*k.builtIn) line += std::string(" [") + k.builtIn + "]";
    s += line + "\n";
  }
  s +=
      "\nThe job follows the source's extension: .sl2/.sl3 echogram to points, .log NMEA log,\n"
      ".mp polylines to points, anything else a sounder CSV log. Numbers take \".\" or \",\" as\n"
      "the decimal point, as the window's fields do; a value that is no number, or beyond\n"
      "what its key takes (a negative distance, MaxProc over 99, a check box but 0 or 1), is\n"
      "refused before any job, from --set and from a settings file alike. The last line on\n"
      "standard output is the final status. Exit status 0; 1 when the job failed or refused\n"
      "(a status \" ! \", no source, no MP source, a source that is no recording, a recording\n"
      "without one readable frame, an output not written, a refused settings-file value); 2\n"
      "for a usage error (a refused --set value too); 130, 143, 129 when Ctrl-C, SIGTERM,\n"
      "SIGHUP stopped the job.\n"
      "\n--waypoint SCAN=relief|fish marks a user waypoint as the window's buttons do, just\n"
      "before the echogram scan with recorded index SCAN (or the first one after it) is\n"
      "processed: it lands on the next point written, in NAME_usr.wpt, with the snapshot\n"
      "SCAN.bmp of that point's scan; a mark that no scan or point reaches is named on\n"
      "standard error. ViewOzi=1 shows the track and the waypoints on the\n"
      "OziExplorer map through libOziAPI.so (the program's folder or the library path).\n"
      "\nExamples:\n"
      "  sondrex-cli --channel primary --set DistDiff=5 lake.sl2\n"
      "  sondrex-cli --set UseUTM=1 --set DucerX=-40 --target-path out lake.sl3\n"
      "  sondrex-cli --set DepthDiff=5 --lang DEU track.csv\n"
      "  sondrex-cli --waypoint 1200=relief --waypoint 3400=fish lake.sl2\n";
  return s;
}

// SCAN=relief|fish: the scan's recorded index and the request code.
bool ParseWaypoint(const std::string& text, int32_t& scan, int32_t& code) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  // Values take any letter case, as the other options' do.
  const std::string kind = text.substr(eq + 1);
  // The code is written before the scan number is checked, so the caller may use neither output
  // after a false return.
  if (EqualsNoCase(kind, "relief")) code = static_cast<int32_t>(WptKind::Relief);
  else if (EqualsNoCase(kind, "fish")) code = static_cast<int32_t>(WptKind::Fish);
  else return false;
  try {
    size_t used = 0;
    const long long v = std::stoll(text.substr(0, eq), &used);
    // stoll stops at the first character that is no digit: "12x=fish" gives used 2 but eq 3 and is
    // refused. The long long lets the range be tested before the value is narrowed; what stoll
    // itself cannot read or hold arrives as an exception below.
    if (used != eq || v < INT32_MIN || v > INT32_MAX) return false;
    scan = static_cast<int32_t>(v);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// A settings file's bounds: its lines hold a key and a value of at most 255
// characters, and it has a few dozen of them.
constexpr size_t kSettingsFileBytes = size_t{4} << 20;
constexpr size_t kSettingsLineBytes = 4096;

// The 1-based number of the first line longer than maxBytes, 0 for none.
long LineLongerThan(std::string_view text, size_t maxBytes) {
  long number = 1;
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = text.find_first_of("\r\n", from);
    if (end == std::string_view::npos) end = text.size();
    if (end - from > maxBytes) return number;
    if (end == text.size()) break;
    from = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    ++number;
  }
  return 0;
}

}  // namespace

int ExitStatus(StartOutcome outcome, const JobFlags& flags, const std::string& status,
               const MessageTable& messages, int stopSignal) {
  // Tested first, because a stopped job may also look failed. Both conditions are needed: a signal
  // the job never served leaves the result to the tests below. SIGINT, number 2, gives 130.
  if (stopSignal != 0 && flags.StopServed) return 128 + stopSignal;
  if (outcome != StartOutcome::Ran) return kExitFailure;
  if (flags.JobFailed) return kExitFailure;
  // rfind from position 0 can match only at the start, so " ! " further on in a status is no
  // failure.
  if (status.rfind(" ! ", 0) == 0) return kExitFailure;
  // This compares translated text, so messages must be the table the job took its status from.
  if (status == messages[Msg::SpecifyPolish]) return kExitFailure;
  return kExitOk;
}

// The options store straight into the fields of line, so it has to outlive the parsing.
void AddJobOptions(CLI::App& app, JobCommandLine& line) {
  app.add_option("--settings", line.settingsFile,
                 "read a settings file (sondrex.ini) first: the keys it has, the others keep their built-in values");
  // Each --set takes exactly one value. Otherwise the option, being a vector, would swallow the
  // source in "--set DistDiff=5 lake.sl2".
  app.add_option("--set", line.sets, "KEY=VALUE: a setting as the window's field would hold it (repeatable)")
      ->allow_extra_args(false);
  AddLanguageOption(app, line.lang);
  app.add_option("--channel", line.channel,
                 "echogram channel: primary, downscan, sidescan, 3d (any letter case) or 0, 2, 5, 9");
  app.add_option("--target-path", line.targetPath, "folder for the output files [current folder]");
  app.add_option("--target-name", line.targetName, "base name of the output files [the source's name]");
  app.add_option("--waypoint", line.waypoints,
                 "SCAN=relief|fish: a user waypoint at the point of that recorded scan or the next (repeatable)")
      ->allow_extra_args(false);
  app.add_option("SOURCE", line.source, "recording or log to process")->required();
}

int RunCli(int argc, char** argv) {
  CLI::App app{"sondrex-cli: sounder recordings and logs to depth points, tracks and maps\n\n" + CommandsHelp()};
  app.name("sondrex-cli");
  app.footer(KeysHelp());
  AddCommonFlags(app);
  JobCommandLine line;
  AddJobOptions(app, line);
  if (const std::optional<int> done = ParseArguments(app, argc, argv)) return *done;
  // A command name mistyped would run as a CSV log of that name.
  std::error_code noFile;
  // The source is taken for a mistyped command only when it resembles one, has no dot and names no
  // existing path; a file without an extension still runs. The error_code overload keeps exists
  // from throwing on a path it cannot examine.
  if (const std::string command = NearestCommand(line.source);
      !command.empty() && line.source.find('.') == std::string::npos &&
      !std::filesystem::exists(FsPath(line.source), noFile)) {
    std::cerr << app.get_name() << ": " << UnknownCommandText(line.source, command) << " (see " << app.get_name()
              << " --help)\n";
    return kExitUsage;
  }

  JobFlags flags;
  flags.Channel = kDefaultChannel;
  // The host keeps a reference to flags and raises StopRequest there, so flags is declared first
  // and outlives it. From here until the host is destroyed, stop signals are caught rather than
  // ending the program.
  CliHost host(flags);
  // No screen to draw on: batch runs go at full speed unless asked to draw.
  host.setControl(ctl::MakeGraf, "0");
  for (const std::string& w : line.waypoints) {
    int32_t scan = 0, code = 0;
    if (!ParseWaypoint(w, scan, code)) {
      std::cerr << app.get_name() << ": --waypoint: expected SCAN=relief or SCAN=fish, not \"" << w << "\"\n";
      return kExitUsage;
    }
    // Marks are kept sorted by scan, and those with the same scan in the order given: after
    // 5=relief and 5=fish, scan 5 requests fish.
    host.addWaypointMark(scan, code);
  }

  if (!line.settingsFile.empty()) {
    // The keys the file has; a key it lacks keeps its built-in value. A value
    // the window would refuse ends the run before any job: a batch run does
    // not guess.
    std::string text;
    int err = 0;
    // A settings file is small: a device or an endless pipe is no settings
    // file, and a stop ends the wait for one.
    const bool read = ReadWholeFile(line.settingsFile, text, &err, kSettingsFileBytes, [&] {
      // The signal handler only records the signal; this call carries it into StopRequest, which
      // the reader then sees as its reason to stop.
      host.processEvents();
      return flags.StopRequest;
    });
    if (!read && err == EINTR && host.stopSignal() != 0) {
      // No setting has been read yet, so the language can come only from --lang or the system; an
      // id of 0 means that the code named no language.
      const int32_t langId = MessageTable::langIdFromCode(line.lang);
      std::cout << MessageTable(langId ? langId : CliSystemLanguage())[Msg::AbortedByUser] << std::endl;
      return 128 + host.stopSignal();
    }
    // A successful read leaves err at 0, so the message below falls through to the long line;
    // after a failed read there is no text to measure and err alone decides.
    const long longLine = read ? LineLongerThan(text, kSettingsLineBytes) : 0;
    if (!read || longLine) {
      std::cerr << app.get_name() << ": --settings: " << line.settingsFile << ": "
                << (err == EFBIG ? "more than " + std::to_string(kSettingsFileBytes >> 20) + " MiB: not a settings file"
                    : longLine   ? "line " + std::to_string(longLine) + " is longer than " +
                                     std::to_string(kSettingsLineBytes) + " bytes: not a settings file"
                                 : SystemReason(err))
                << "\n";
      return kExitUsage;
    }
    const int32_t givenLang = MessageTable::langIdFromCode(line.lang);
    const MessageTable settingsMessages(givenLang ? givenLang : CliSystemLanguage());
    if (IsUtf16Text(text)) {
      // From here on the file was readable but its content is refused: that counts as a failed run
      // with a final status on standard output, not as a usage error.
      host.finish();
      std::cerr << line.settingsFile << " is UTF-16 text, which the window cannot read either: save it as UTF-8 or ANSI\n";
      std::cout << settingsMessages[Msg::ConfigErroneous] << std::endl;
      return kExitFailure;
    }
    for (const std::string& w : SettingsFileWarnings(text)) std::cerr << line.settingsFile << ": warning: " << w << "\n";
    if (const auto refusal = ReadSettingsOver(host, text, ReadNumberAnyPoint)) {
      host.finish();
      // When the language setting itself is refused, the final status comes from the table chosen
      // without the file.
      const bool language = refusal->key == ctl::DefLang;
      std::cerr << line.settingsFile << ": " << refusal->key << "=" << refusal->value << " is refused: "
                << refusal->reason << "\n";
      std::cout << (language ? settingsMessages[Msg::ConfigErroneous] : refusal->failureText())
                << std::endl;
      return kExitFailure;
    }
  }
  try {
    // Applied after the settings file and in the order given, so the command line has the later
    // word.
    for (const std::string& s : line.sets) ApplySet(host, flags, s);
    if (!line.channel.empty()) {
      const ChannelInfo* c = FindChannelByName(line.channel);
      if (!c) throw UsageError("--channel: unknown channel " + line.channel + " (primary, downscan, sidescan, 3d or 0, 2, 5, 9)");
      // Set after the loop above, so --channel decides over a channel chosen earlier.
      flags.Channel = c->code;
    }
  } catch (const UsageError& e) {
    std::cerr << app.get_name() << ": " << e.what() << "\n";
    return kExitUsage;
  }
  if (!line.lang.empty()) host.setControl(ctl::DefLang, line.lang);

  int32_t langId = MessageTable::langIdFromCode(host.control(ctl::DefLang));
  // An empty or unknown code gives 0 and falls back to the system's language.
  if (langId == 0) langId = CliSystemLanguage();
  MessageTable messages(langId);

  host.setControl(ctl::Source, line.source);
  if (!line.targetPath.empty()) host.setControl(ctl::TargetPath, line.targetPath);
  if (host.control(ctl::TargetPath).empty())
    host.setControl(ctl::TargetPath, Utf8Path(std::filesystem::current_path()));
  // Without the option the control keeps what it held. The check below reads the control, not the
  // option, so it covers a name from either source.
  if (!line.targetName.empty()) host.setControl(ctl::TargetName, line.targetName);
  // The name goes into the map and track headers as it stands.
  if (HasControlCharacter(host.control(ctl::TargetName))) {
    std::cerr << "--target-name: the name holds a control character (a line end, a tab...)\n";
    return kExitUsage;
  }

  JobSettings settings;
  // The OziExplorer link is checked as ticking its box checks it; the job runs on without it.
  std::unique_ptr<OziApi> ozi;
  OziLinkCheck link;
  if (host.checked(ctl::ViewOzi)) {
    ozi = LoadOziApi();
    link = CheckOziLink(host, messages, ozi.get());
    host.showLine(host.status());
    // Clearing the box is what tells the job that the link is off, since the pointer below is
    // handed over even after a failed check.
    if (!link.on) host.setControl(ctl::ViewOzi, "0");
  }
  // ozi is null here when ViewOzi was not ticked.
  JobContext ctx{host, settings, flags, messages, ozi.get()};
  const StartOutcome outcome = StartButton(ctx, host, AllJobs(), ReadNumberAnyPoint);
  // Erases the progress bar first, so the notes and the final status start on an empty line.
  host.finish();
  // The window would keep such a mark for its next job; here there is none.
  for (const int32_t scan : host.unreachedWaypointMarks())
    host.note("--waypoint " + std::to_string(scan) + ": no scan " + std::to_string(scan) +
              " or later was processed; no waypoint");
  // scanStarting moves a mark from the list into this flag. One left over means its scan came but
  // no point took it: with a mark at 1200 and a last scan of 1203, the loop above finds nothing
  // and this test does.
  if (flags.WaypointRequest != 0) host.note("--waypoint: no point was written after the last mark; no waypoint");
  // Asks opened rather than on, so an interface that was opened is closed even when the check left
  // the link off.
  if (link.opened) {
    try {
      // A failure to close must not cost the run its final status and exit code, so exceptions end
      // here.
      ozi->closeApi();
    } catch (...) {
    }
  }

  // Notes leave the status text alone, so this is still the last one set; the same string is
  // printed and judged by ExitStatus.
  const std::string status = host.status();
  std::cout << status << std::endl;
  return ExitStatus(outcome, flags, status, messages, host.stopSignal());
}

}  // namespace sondrex
