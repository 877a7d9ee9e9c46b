/*
 * Runs the map and points subcommands: the parser gets the gridding options for a map and the
 * common ones for both, and each FILE is then turned into a source with its depth offset. Name,
 * layers and channel are checked next, and a bad one ends with a usage error before the job has
 * started. The chosen job takes its input from the sources, the options, the flags and one control
 * set on the host, and its returned text is printed and decides the exit status. argv[1] must
 * exist, since it is read without a check of argc.
 */
#include "maps/map_command.h"

#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "core/command_line.h"
#include "core/channels.h"
#include "core/controls.h"
#include "core/messages.h"
#include "maps/bottom_layers.h"
#include "maps/map_job.h"

namespace sondrex {

namespace {

// Metres above 0: the grid, the reach and the contours have no meaning otherwise.
const CLI::Validator kPositiveMetres(
    [](std::string& text) -> std::string {
      // Zero itself is refused, because the value serves as a cell size, a reach or a step between
      // contours. The finite test is needed as well: "inf" reads as a number and is above 0.
      double v = 0;
      if (CLI::detail::lexical_cast(text, v) && std::isfinite(v) && v > 0) return {};
      return "a number of metres above 0, not " + text;
    },
    "M > 0");

// Metres from 0 up.
const CLI::Validator kNoNegativeMetres(
    [](std::string& text) -> std::string {
      // Here 0 passes: as a smoothing width it leaves the grid as it is.
      double v = 0;
      if (CLI::detail::lexical_cast(text, v) && std::isfinite(v) && v >= 0) return {};
      return "a number of metres from 0 up, not " + text;
    },
    "M >= 0");

}  // namespace

// Whatever argv[1] holds, if it is not "map" the points job runs. Options added for a map alone
// are unknown to points, so "points --cell 2" ends as a usage error instead of being ignored.
int RunMapsCommand(int argc, char** argv, CommandHost& host, JobFlags& flags) {
  const bool map = std::string(argv[1]) == "map";
  CLI::App app{map ? "sondrex-cli map: a depth map (grid, contours, GIS and GPS files, picture) of one water"
                   : "sondrex-cli points: the depth points of any sources as GeoPackage and GeoJSON"};
  app.name(std::string("sondrex-cli ") + argv[1]);
  maps::MapOptions options;
  // Set before the options are added: capture_default_str() copies the value at that moment into
  // the help, so a later assignment would leave the wrong default shown.
  options.targetName = map ? "map" : "points";
  std::string lang, channel, layers;
  std::vector<std::string> files;
  if (map) {
    app.add_option("--cell", options.cellM, "grid cell, m")->capture_default_str()->check(kPositiveMetres);
    app.add_option("--reach", options.reachM, "farthest a cell may lie from a point and get a depth, m")
        ->capture_default_str()
        ->check(kPositiveMetres);
    app.add_option("--interval", options.intervalM, "contour interval, m")
        ->capture_default_str()
        ->check(kPositiveMetres);
    // This default follows from the cell size, so no number is captured for the help; the text
    // names it in words instead.
    app.add_option("--smooth", options.smoothM,
                   "contours drawn from the grid smoothed over about M metres (a Gaussian's sigma), 0 none "
                   "[two cells]")
        ->check(kNoNegativeMetres);
    app.add_option("--shore", options.shorePath,
                   "shoreline (polygons or lines of any file GDAL reads: GPX, GeoJSON, KML, GeoPackage, shapefile): "
                   "no depth on land");
    app.add_option("--level", options.levelPath,
                   "water-level gauge series, CSV: a time (UTC, or with its offset: 2024-06-15T06:30:00+03:00) and "
                   "the level in m a line, a header line allowed; every source without @OFFSET is reduced to the "
                   "datum by the level at each point's time");
    // A datum means something only against a gauge series, so without --level the parser refuses
    // it.
    app.add_option("--datum", options.datumM, "the level in m the depths are reduced to [the series' lowest]")
        ->needs("--level");
    app.add_flag("--calibrate", options.calibrate,
                 "solve each trip's level offset from the cells it shares with other trips");
    // Refused without --calibrate, since only the solving of offsets needs a source that holds
    // still.
    app.add_option("--reference", options.referencePath,
                   "with --calibrate: the source that keeps its own level [the one of the most cells]")
        ->needs("--calibrate");
    // 0 is within the range because it asks for every core.
    app.add_option("--threads", options.threads, "threads to read and grid with, 0 every core [0]")
        ->check(CLI::Range(0u, 1024u));
    app.add_option("--title", options.title, "the picture's title [the target name]");
    app.add_option("--layers", layers,
                   "bottom layers of the recordings, gridded like the depth: hardness, vegetation or "
                   "hardness,vegetation");
  }
  app.add_option("--target-path", options.targetPath, "folder for the output files [current folder]");
  app.add_option("--target-name", options.targetName, "base name of the output files")->capture_default_str();
  app.add_option("--channel", channel,
                 "echogram channel of the recordings: primary, downscan, sidescan, 3d (any letter case) or 0, 2, 5, 9 "
                 "[downscan]; the bottom layers measure Primary unless it is downscan");
  AddLanguageOption(app, lang);
  AddCommonFlags(app);
  app.add_option("FILE", files,
                 "SL2/SL3 recording, CSV or NMEA log, MP map or point file; FILE@+0.35 (or @+0,35) adds 0.35 m to "
                 "its depths")
      ->required();
  app.footer(map ? "\nWrites NAME.tif (cloud-optimised GeoTIFF: depth, uncertainty, trips, contributor), NAME.gpkg\n"
                   "(layers \"points\", \"contours\", \"areas\"), NAME_contours.geojson, NAME_areas.geojson, NAME.gpx,\n"
                   "NAME.mp, NAME.png, NAME_uncertainty.png and NAME_levels.csv (each source's level offset), all\n"
                   "of them or none. Each cell's depth is the median of the trips' medians there (a source is a\n"
                   "trip); a trip more than 3 spreads from the others in a cell is left out of it. --layers\n"
                   "adds NAME_hardness.tif (0 soft to 1 hard) and NAME_vegetation.tif (band 1 percent\n"
                   "biovolume, band 2 canopy height in m), cloud-optimised GeoTIFFs on the depth's grid, each\n"
                   "with its picture NAME_hardness.png, NAME_vegetation.png.\n"
                   "The last line on standard output is the final status; exit status 0, 1 when it is a failure\n"
                   "(\" ! \"), 2 for a usage error, 130 or 143 after Ctrl-C or SIGTERM.\n"
                 : "\nWrites NAME.gpkg and NAME.geojson (WGS 84, attributes \"depth\" and, measured on the\n"
                   "recordings' Primary scans (Downscan with --channel downscan), \"hardness\" (0 soft to 1 hard),\n"
                   "\"e1\", \"e2\" (sums of samples), \"canopy_m\" (weed height, m) and \"biovolume\" (percent); NULL\n"
                   "where not measured, and for every log source), both or none.\n"
                   "The last line on standard output is the final status; exit status 0, 1 when it is a failure\n"
                   "(\" ! \"), 2 for a usage error, 130 or 143 after Ctrl-C or SIGTERM.\n");
  // The arguments start at the subcommand, which stands in for the program's name and so does not
  // land among the FILEs.
  if (const std::optional<int> done = ParseArguments(app, argc - 1, argv + 1)) return *done;
  std::vector<maps::MapSource> sources;
  for (const std::string& f : files) {
    // A name may itself contain an @, so the message speaks of the last one: in "lake@+0.35" the
    // offset is 0.35 m. The first FILE that cannot be understood ends the run, and the sources
    // keep the order of the command line.
    const auto s = maps::ParseMapSource(f);
    if (!s) {
      std::cerr << app.get_name() << ": " << f << ": no such file, and what follows its last @ is no depth offset "
                << "(FILE@+0.35 or FILE@+0,35)\n";
      return kExitUsage;
    }
    sources.push_back(*s);
  }
  // The name starts as "map" or "points", so it can be empty here only because --target-name was
  // given an empty value.
  if (options.targetName.empty()) {
    std::cerr << app.get_name() << ": --target-name is empty\n";
    return kExitUsage;
  }

  // No --layers, or an empty one, asks for no layers and skips the parser; a text that is given
  // must be understood as a whole or the run ends.
  if (!layers.empty() && !maps::ParseBottomLayers(layers, options.layers)) {
    std::cerr << app.get_name() << ": --layers: hardness, vegetation or hardness,vegetation, not " << layers << "\n";
    return kExitUsage;
  }
  // Without --channel both the flags and the bottom channel keep the values they came with;
  // nothing is reset here.
  if (!channel.empty()) {
    const ChannelInfo* c = FindChannelByName(channel);
    if (!c) {
      std::cerr << app.get_name() << ": --channel: unknown channel " << channel << "\n";
      return kExitUsage;
    }
    flags.Channel = c->code;
    // One option settles two things: the echogram channel of the recordings and the channel the
    // bottom layers are measured on. They can differ, since by the help the layers use Primary
    // unless downscan is asked for: "--channel sidescan" still measures the bottom on Primary.
    options.bottomChannel = maps::BottomChannel(c->code);
  }
  // An id of 0 means that --lang settled nothing, and the system's language is used.
  int32_t langId = MessageTable::langIdFromCode(lang);
  if (langId == 0) langId = CliSystemLanguage();
  MessageTable messages(langId);
  // There is no --set on these commands, so the settings are passed on as constructed and nothing
  // is converted from the host.
  JobSettings settings;
  JobContext ctx{host, settings, flags, messages, nullptr};
  // A map wants every sounding: depth changes do not thin the log points.
  host.setControl(ctl::DepthDiff, "0");
  // The points job takes just the folder, the name and the bottom channel from the options; the
  // other fields belong to the map.
  const std::string status = map ? maps::MapJob(ctx, sources, options)
                                 : maps::PointsJob(ctx, sources, options.targetPath, options.targetName,
                                                   options.bottomChannel);
  // Also reached after a stop or a failure, since the jobs report both through their returned
  // text. The status follows it, to stay the last line.
  host.finish();
  std::cout << status << std::endl;
  // A stop signal ends the job without files: 128 + the signal, as the jobs exit.
  if (host.stopSignal() != 0 && status == messages[Msg::AbortedByUser]) return 128 + host.stopSignal();
  // The failure mark counts only at the very start of the text.
  return status.rfind(" ! ", 0) == 0 ? kExitFailure : kExitOk;
}

}  // namespace sondrex
