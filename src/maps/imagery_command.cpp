/*
 * Runs the image and mosaic subcommands: one parser is built with the options of whichever word
 * argv[1] holds, and the checked values go to the matching job. IsImageryCommand must have
 * returned true first, because RunImageryCommand reads argv[1] without looking at argc. After
 * parsing, the --set pairs and the channel go into the host and the flags, the settings are
 * converted from the host, and then the job runs on a context made of these. The text the job
 * returns is printed and also decides the exit status.
 */
#include "maps/imagery_command.h"

#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "base/text.h"

#include "core/command_line.h"
#include "core/channels.h"
#include "core/controls.h"
#include "core/messages.h"
#include "core/settings.h"
#include "formats/sl_layout.h"
#include "maps/sidescan_mosaic.h"
#include "maps/sonar_image.h"

namespace sondrex {

// The match is exact, so "Image" is not taken for the subcommand. The argc test comes first
// because argv[1] may not be read as text when no argument was given.
bool IsImageryCommand(int argc, char** argv) {
  if (argc < 2) return false;
  const std::string first = argv[1];
  return first == "image" || first == "mosaic";
}

// An option that takes one of a few words, in any letter case, shown as "a|b|c".
template <class T>
void AddChoice(CLI::App& app, const std::string& name, T& value, const std::vector<std::pair<std::string, T>>& words,
               const std::string& help) {
  // The same words joined in two ways: for three words, shown becomes "none|range|angle" for the
  // help and listed becomes "none, range or angle" for the error message.
  std::string shown, listed;
  for (size_t i = 0; i < words.size(); ++i) {
    shown += (i ? "|" : "") + words[i].first;
    listed += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i].first;
  }
  // Added as a transform, the validator may rewrite the text before the option converts it. The
  // words and the list are captured by copy, since the lambda runs at parsing, after this function
  // has returned and its locals are gone.
  app.add_option(name, value, help)
      ->transform(CLI::Validator(
          [words, listed](std::string& text) -> std::string {
            for (const auto& [word, v] : words)
              if (EqualsNoCase(text, word)) {
                text = std::to_string(static_cast<int>(v));  // what the option reads into the enum
                // To CLI11 an empty result means the value is accepted; any other text is the
                // error it shows.
                return {};
              }
            return listed + ", not " + text;
          },
          ""))
      ->option_text(shown);
}

// Anything in argv[1] other than "image" is handled as a mosaic, so a new subcommand needs its own
// branch here as well as its word in IsImageryCommand.
int RunImageryCommand(int argc, char** argv, CommandHost& host, JobFlags& flags) {
  const bool image = std::string(argv[1]) == "image";
  CLI::App app{image ? "sondrex-cli image: the scans of one channel of a recording as PNG pictures"
                     : "sondrex-cli mosaic: the Sidescan scans of recordings as one georeferenced mosaic"};
  app.name(std::string("sondrex-cli ") + argv[1]);
  maps::MosaicOptions mosaic;
  maps::ImageOptions pictures;
  std::string lang, channel;
  std::string file;
  std::vector<std::string> files, sets;
  if (image) {
    app.add_option("--channel", channel, "echogram channel: primary, downscan, sidescan (or 0, 2, 5) [downscan]");
    app.add_option("--target-path", pictures.targetPath, "folder for the pictures [current folder]");
    app.add_option("--target-name", pictures.targetName, "base name of the pictures [the source's name]");
    app.add_flag("--marks", pictures.marks,
                 "Primary and Downscan: draw what the bottom layers measure, the weed canopy's top (green) and the "
                 "second echo's window (orange)");
    app.add_option("FILE", file, "SL2/SL3 recording")->required();
  } else {
    app.add_option("--cell", mosaic.cellM, "raster cell, m")
        ->capture_default_str()
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
              // The text must read as a number, be finite and reach the limit: 0.01 passes, 0.009
              // does not, and neither does "inf", which would otherwise satisfy the comparison.
              double v = 0;
              if (CLI::detail::lexical_cast(text, v) && std::isfinite(v) && v >= 0.01) return {};
              return "a number of metres, at least 0.01, not " + text;
            },
            "M >= 0.01"));
    AddChoice(app, "--gain", mosaic.gain,
              {{"none", maps::GainMode::None}, {"range", maps::GainMode::Range}, {"angle", maps::GainMode::Angle}},
              "evens the echo out across range by its mean per grazing angle (angle), per across-track\n"
              "distance (range), or not (none); the table goes to NAME_gain.csv [angle]");
    AddChoice(app, "--overlap", mosaic.overlap,
              {{"grazing", maps::OverlapRule::Rank}, {"nearest", maps::OverlapRule::Nearest}},
              "where scans overlap a cell takes the grazing angle nearest that of mid range, then the\n"
              "nearer track, with passes mixed across their seam (grazing), or the nearest track (nearest)\n"
              "[grazing]");
    AddChoice(app, "--tiles", mosaic.tiles, {{"xyz", maps::TileFormat::Xyz}, {"mbtiles", maps::TileFormat::MbTiles}},
              "web map tiles as well (PNG, web Mercator, from the zoom of the cell down to one tile): the\n"
              "folder NAME_tiles/{z}/{x}/{y}.png (xyz) or NAME.mbtiles (mbtiles)");
    app.add_option("--target-path", mosaic.targetPath, "folder for the output files [current folder]");
    app.add_option("--target-name", mosaic.targetName, "base name of the output files")->capture_default_str();
    app.add_option("FILE", files, "SL2/SL3 recordings with Sidescan scans")->required();
  }
  // One value per --set: a vector option would otherwise go on taking arguments, and in "--set
  // DucerX=1 a.sl2" the recording would be read as a second setting. The option can still be
  // repeated.
  app.add_option("--set", sets,
                 image ? "KEY=VALUE: a setting, as for the jobs (EhoSens: the contrast)"
                       : "KEY=VALUE: a setting, as for the jobs (DucerX, DucerY, UseHead: the transducer offset)")
      ->allow_extra_args(false);
  AddLanguageOption(app, lang);
  AddCommonFlags(app);
  app.footer(image ? "\nWrites NAME_001.png, NAME_002.png, ... (at most 8192 pixels a side each), all of them or\n"
                     "none. Primary and Downscan: one column per scan on one depth scale with the logged depth in\n"
                     "blue; Sidescan: one row per scan, port on the left, strong echoes bright. The last line on\n"
                     "standard output is the final status; exit status 0, 1 when it is a failure (\" ! \"), 2 for a\n"
                     "usage error, 130 or 143 after Ctrl-C or SIGTERM.\n"
                   : "\nWrites NAME.tif (UTM, one Byte band: 0 no data, 1-255 the echo), NAME.png (preview),\n"
                     "NAME.kmz (Google Earth, at the cell's resolution), NAME_gain.csv (the gain table, unless\n"
                     "--gain none) and the --tiles asked for, all of them or none. A recording whose heading\n"
                     "stays constant while its course changes (no compass) is laid by its course. The last line on\n"
                     "standard output is the final status; exit status 0, 1 when it is a failure (\" ! \"), 2 for\n"
                     "a usage error, 130 or 143 after Ctrl-C or SIGTERM.\n");
  // Shifting by one puts the subcommand where the parser expects the program's name, so it is not
  // read as a FILE. When a status comes back the run ends here with it.
  if (const std::optional<int> done = ParseArguments(app, argc - 1, argv + 1)) return *done;
  // For image an empty name is the default and stands for the source's name, so it is refused only
  // when --target-name was really given. For mosaic an empty name is refused in either case.
  if ((image ? pictures.targetName.empty() && app.count("--target-name") : mosaic.targetName.empty())) {
    std::cerr << app.get_name() << ": --target-name is empty\n";
    return kExitUsage;
  }

  // The default goes in before the --set pairs, which receive the flags too, and before --channel,
  // which has the last word.
  flags.Channel = kDefaultChannel;
  try {
    for (const std::string& s : sets) ApplySet(host, flags, s);
    if (!channel.empty()) {
      const ChannelInfo* c = FindChannelByName(channel);
      // The lookup also knows channel code 9, which neither pictures nor this command's help
      // offer, so it is refused like an unknown name.
      if (!c || c->code == 9) throw UsageError("--channel: primary, downscan or sidescan, not " + channel);
      flags.Channel = c->code;
    }
    // Tested after the channel is settled, so that it judges the one the job will use, including
    // the default when --channel is not given.
    if (image && pictures.marks && flags.Channel == kChannelSidescan)
      throw UsageError("--marks: the bottom is measured on Primary or Downscan scans, not Sidescan");
  } catch (const UsageError& e) {
    std::cerr << app.get_name() << ": " << e.what() << "\n";
    return kExitUsage;
  }
  // A language id of 0 stands for no choice, and the system's language takes its place.
  int32_t langId = MessageTable::langIdFromCode(lang);
  if (langId == 0) langId = CliSystemLanguage();
  MessageTable messages(langId);
  JobSettings settings;
  try {
    // The settings are read through the host, so this must follow the ApplySet calls. A value that
    // cannot be converted ends as a usage error before the job starts.
    settings = ConvertJobSettings(host, ReadNumberAnyPoint);
  } catch (const std::exception& e) {
    std::cerr << app.get_name() << ": --set: a setting the jobs cannot use: " << e.what() << "\n";
    return kExitUsage;
  }
  JobContext ctx{host, settings, flags, messages, nullptr};
  // The job gets the resolved channel code, not the text typed for --channel.
  pictures.channel = flags.Channel;
  const std::string status = image ? maps::ImageJob(ctx, file, pictures) : maps::MosaicJob(ctx, files, mosaic);
  host.finish();
  // Printed after finish() so that the status is the last line on standard output, as the help
  // promises to scripts.
  std::cout << status << std::endl;
  // Both conditions count: a signal that arrives when the job has already completed leaves the
  // status of its real outcome. SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143.
  if (host.stopSignal() != 0 && status == messages[Msg::AbortedByUser]) return 128 + host.stopSignal();
  // Searching backwards from position 0 tests the start of the text alone; " ! " further inside
  // does not make it a failure.
  return status.rfind(" ! ", 0) == 0 ? kExitFailure : kExitOk;
}

}  // namespace sondrex
