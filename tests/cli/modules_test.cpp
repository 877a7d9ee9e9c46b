// What a run of sondrex-cli loads: a job neither GDAL nor Qt, the map
// subcommands and the pictures their modules, and a missing module is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "cli_runner.h"

namespace sondrex::test {
namespace {

namespace fs = std::filesystem;

// Rows of latitude, longitude and depth without a header line, enough for the points job to write
// points.gpkg. The map runs below are expected to end when their module fails to load.
constexpr const char* kPointFile = "55.80,37.90,3.1\n55.8002,37.9002,3.4\n55.8001,37.9004,3.9\n";

#ifdef _WIN32
const std::string kModuleSuffix = ".dll";
#else
const std::string kModuleSuffix = ".so";
#endif

// sondrex-cli copied into the test's folder, without its modules; on Windows
// with the DLLs the program itself needs (the C++ runtime, Qt, GDAL).
std::string CopyProgram(Cli& cli) {
  // The copy keeps the program's file name and lies in the folder that also holds the test's
  // inputs and outputs. The messages are therefore expected to name module paths in cli.dir, not
  // in the build folder.
  const std::string program = cli.dir.file(fs::path(SONDREX_CLI_PATH).filename().string());
  fs::copy_file(SONDREX_CLI_PATH, program);
#ifdef _WIN32
  // Files starting with "sondrex-" are the program's own modules. Copying them along would put the
  // modules beside the program that the tests want to see without them.
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(SONDREX_CLI_PATH).parent_path()))
    if (e.path().extension() == ".dll" && !e.path().filename().string().starts_with("sondrex-"))
      fs::copy_file(e.path(), cli.dir.file(e.path().filename().string()));
#endif
  return program;
}

#if defined(__linux__) && defined(__GLIBC__)

// The run's standard error with the dynamic loader's list of every file it
// loaded ("file=libgdal.so.32 [0];  needed by ..."), glibc's LD_DEBUG.
Result RunListingLoads(Cli& cli, const std::vector<std::string>& args) {
  // The loader reads the variable when a process starts, so it must be set before cli.run starts
  // the program. It is removed afterwards so that later runs of this test process do not list
  // their loads too. The list shares standard error with the program's messages, so callers search
  // r.err and do not compare it whole.
  SetEnv("LD_DEBUG", "files");
  Result r = cli.run(args);
  UnsetEnv("LD_DEBUG");
  return r;
}

// Matches the beginning of the listed name: "libgdal" finds "file=libgdal.so.32". A module is
// opened by its path, so it is found only when the whole path is given.
bool Loaded(const Result& r, const std::string& library) {
  return r.err.find("file=" + library) != std::string::npos;
}

TEST(CliModules, AJobLoadsNeitherGdalNorQt) {
  Cli cli;
  WriteDownscanSurvey(cli.dir.file("lake.sl2"), 5);
  const Result r = RunListingLoads(cli, {"--target-path", cli.dir.path(), cli.dir.file("lake.sl2")});
  EXPECT_EQ(r.exit, 0) << r.err;
  // Guards the two checks after it: with an empty list they would pass without proving anything.
  // Every run loads the C library, so its absence means that nothing was listed.
  ASSERT_TRUE(Loaded(r, "libc.so")) << "the loader listed nothing: " << r.err;
  EXPECT_FALSE(Loaded(r, "libgdal")) << r.err;
  EXPECT_FALSE(Loaded(r, "libQt6")) << r.err;
  EXPECT_TRUE(FileExists(cli.dir.file("lake.csv")));
}

#ifdef SONDREX_WITH_MAPS
TEST(CliModules, PointsLoadGdalThroughTheMapsModule) {
  Cli cli;
  WriteFile(cli.dir.file("a.csv"), kPointFile);
  const Result r = RunListingLoads(cli, {"points", "--target-path", cli.dir.path(), cli.dir.file("a.csv")});
  EXPECT_EQ(r.exit, 0) << r.err;
  // The whole path also proves that the module came from the program's own folder and not from a
  // search path.
  EXPECT_TRUE(Loaded(r, fs::path(SONDREX_CLI_PATH).parent_path().string() + "/sondrex-maps.so")) << r.err;
  EXPECT_TRUE(Loaded(r, "libgdal")) << r.err;
  EXPECT_FALSE(Loaded(r, "libQt6")) << r.err;
  EXPECT_TRUE(FileExists(cli.dir.file("points.gpkg")));
}
#endif

#ifdef SONDREX_WITH_QTIMAGE
// The counterpart of the points test: MakeGraf=1 makes an ordinary job need pictures, which brings
// in Qt but must leave GDAL out.
TEST(CliModules, DrawingLoadsQtThroughThePicturesModule) {
  Cli cli;
  WriteDownscanSurvey(cli.dir.file("lake.sl2"), 5);
  const Result r =
      RunListingLoads(cli, {"--set", "MakeGraf=1", "--target-path", cli.dir.path(), cli.dir.file("lake.sl2")});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(Loaded(r, fs::path(SONDREX_CLI_PATH).parent_path().string() + "/sondrex-qtimage.so")) << r.err;
  EXPECT_TRUE(Loaded(r, "libQt6Gui")) << r.err;
  EXPECT_FALSE(Loaded(r, "libgdal")) << r.err;
}
#endif

#endif

// sondrex-cli copied alone into a folder: the jobs run, what needs a
// module says which file is missing.
TEST(CliModules, AMissingModuleIsNamed) {
  Cli cli;
  const std::string program = CopyProgram(cli);
  WriteDownscanSurvey(cli.dir.file("lake.sl2"), 5);
  WriteFile(cli.dir.file("a.csv"), kPointFile);
  auto run = [&](const std::vector<std::string>& args) { return cli.runCopy(program, args); };

  const Result job = run({"--set", "MakeGraf=1", "--target-path", cli.dir.path(), cli.dir.file("lake.sl2")});
  // A missing picture module costs only the pictures, so the job still ends with 0 and its CSV.
  // The map subcommand cannot do its work without its module and ends with 1.
  EXPECT_EQ(job.exit, 0) << job.err;
  EXPECT_TRUE(job.lastLine().ends_with(" * done")) << job.lastLine();
  EXPECT_TRUE(FileExists(cli.dir.file("lake.csv")));
#ifdef SONDREX_WITH_QTIMAGE
  const std::string pictures = cli.dir.file("sondrex-qtimage" + kModuleSuffix);
  EXPECT_NE(job.err.find("no pictures: the picture module cannot be loaded: " + pictures),
            std::string::npos)
      << job.err;
#endif

  const Result map = run({"map", "--target-path", cli.dir.path(), cli.dir.file("a.csv")});
#ifdef SONDREX_WITH_MAPS
  EXPECT_EQ(map.exit, 1);
  const std::string maps = cli.dir.file("sondrex-maps" + kModuleSuffix);
  // rfind with position 0 tests for a beginning: the message must open standard error, while the
  // text after the path is left open.
  EXPECT_EQ(map.err.rfind("map: the depth-map module cannot be loaded: " + maps, 0), 0u)
      << map.err;
#else
  // A build without maps answers with 2 and a fixed text, which sets it apart from a module that
  // should be there but cannot be loaded (1).
  EXPECT_EQ(map.exit, 2);
  EXPECT_EQ(map.err, "map: this build has no depth maps (built without GDAL)\n");
#endif
  EXPECT_EQ(map.out, "");
}

// Without the picture module the waypoints and their points are written
// whole, without snapshots, and standard error says so once.
TEST(CliModules, WaypointsWithoutThePictureModuleKeepTheSetWhole) {
  Cli cli;
  const std::string program = CopyProgram(cli);
  WriteDownscanSurvey(cli.dir.file("lake.sl2"), 40);
  const std::vector<std::string> args{"--set", "DistDiff=0", "--set", "SaveGraf=1", "--waypoint", "10=fish",
                                      "--waypoint", "20=relief", cli.dir.file("lake.sl2")};
  // Both programs get the same arguments apart from the target folder, so a difference between the
  // two folders can only come from the modules beside the program.
  auto run = [&](const std::string& exe, const std::string& out) {
    std::vector<std::string> all{"--target-path", out};
    all.insert(all.end(), args.begin(), args.end());
    return cli.runCopy(exe, all);
  };
  const Result with = run(SONDREX_CLI_PATH, cli.dir.file("with"));
  const Result without = run(program, cli.dir.file("without"));
  EXPECT_EQ(without.exit, 0) << without.out;
  EXPECT_TRUE(without.lastLine().ends_with(" * done")) << without.lastLine();
  size_t said = 0;
  // Counts the occurrences: ++at steps past the start of the last match, and the loop ends when
  // find returns npos.
  for (size_t at = 0; (at = without.err.find("no pictures: ", at)) != std::string::npos; ++at) ++said;
  EXPECT_EQ(said, 1u) << without.err;
  for (const char* file : {"lake.csv", "lake_usr.wpt"})
    EXPECT_EQ(ReadFile(cli.dir.file(std::string("without/") + file)), ReadFile(cli.dir.file(std::string("with/") + file)))
        << file;
  // Four header lines and one line for each of the two waypoints.
  EXPECT_EQ(NonEmptyLines(ReadFile(cli.dir.file("without/lake_usr.wpt"))).size(), 6u);
  EXPECT_FALSE(fs::exists(cli.dir.file("without/10.bmp")));
#ifdef SONDREX_WITH_QTIMAGE
  EXPECT_EQ(with.exit, 0) << with.err;
  EXPECT_TRUE(fs::exists(cli.dir.file("with/10.bmp")));
#endif
}

// A module cut short, changed or of another build is refused before it is
// loaded, by name and why; the job that wanted pictures goes on without them.
TEST(CliModules, DamagedOrForeignModulesAreRefusedByName) {
  const fs::path bin = fs::path(SONDREX_CLI_PATH).parent_path();
  // Each case changes the module's bytes in memory and names the reason expected. Losing half the
  // file or just its last byte spoils the seal at the end. A byte inserted at offset 100 leaves
  // that seal whole but not the content before it, so the reason differs.
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
    std::string why;
  } cases[] = {
      {"cut short", [](std::string& b) { b.resize(b.size() / 2); }, "cut short or not a module of sondrex (no seal at its end)"},
      {"seal cut off", [](std::string& b) { b.resize(b.size() - 1); }, "cut short or not a module of sondrex (no seal at its end)"},
      {"a byte more", [](std::string& b) { b.insert(b.begin() + 100, 'x'); }, "(cut short or changed)"},
      {"another build",
       [](std::string& b) {
         // The tag with its space is 20 characters long, so +20 is the first character after it.
         // rfind takes the last occurrence, because the tag's text may also stand earlier in the
         // file.
         char& c = b[b.rfind("SONDREX-MODULE-SEAL ") + 20];
         // Yields a different character whatever stood there: '0' becomes '1', anything else
         // becomes '0'.
         c = c == '0' ? '1' : '0';
       },
       "a module of another build ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so no module damaged by an earlier case is left beside the
    // program.
    Cli cli;
    const std::string program = CopyProgram(cli);
    for (const std::string& module : {"sondrex-maps" + kModuleSuffix, "sondrex-qtimage" + kModuleSuffix}) {
      // A build may lack either module; the checks below are compiled only for those it has.
      if (!fs::exists(bin / module)) continue;
      std::string bytes = ReadFile((bin / module).string());
      c.damage(bytes);
      WriteFile(cli.dir.file(module), bytes);
    }
    WriteDownscanSurvey(cli.dir.file("lake.sl2"), 5);
    WriteFile(cli.dir.file("a.csv"), kPointFile);
    auto run = [&](const std::vector<std::string>& args) { return cli.runCopy(program, args); };
#ifdef SONDREX_WITH_MAPS
    const Result map = run({"map", "--target-path", cli.dir.path(), cli.dir.file("a.csv")});
    EXPECT_EQ(map.exit, 1);
    const std::string named =
        "map: the depth-map module cannot be loaded: " + cli.dir.file("sondrex-maps" + kModuleSuffix) + ": ";
    EXPECT_EQ(map.err.rfind(named, 0), 0u) << map.err;
    // The search starts behind the module's path, so the reason must follow the name of the file
    // it belongs to.
    EXPECT_NE(map.err.find(c.why, named.size()), std::string::npos) << map.err;
#endif
#ifdef SONDREX_WITH_QTIMAGE
    const Result job = run({"--set", "MakeGraf=1", "--target-path", cli.dir.path(), cli.dir.file("lake.sl2")});
    EXPECT_EQ(job.exit, 0) << job.err;
    EXPECT_TRUE(job.lastLine().ends_with(" * done")) << job.lastLine();
    const std::string pictures =
        "no pictures: the picture module cannot be loaded: " + cli.dir.file("sondrex-qtimage" + kModuleSuffix) + ": ";
    EXPECT_NE(job.err.find(pictures), std::string::npos) << job.err;
    EXPECT_NE(job.err.find(c.why, job.err.find(pictures)), std::string::npos) << job.err;
#endif
  }
}

}  // namespace
}  // namespace sondrex::test
