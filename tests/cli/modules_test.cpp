// What a run of sondrex-cli loads: a job neither GDAL nor Qt, the map
// subcommands and the pictures their modules, and a missing module is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_runner.h"

namespace sondrex::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPointFile = "55.80,37.90,3.1\n55.8002,37.9002,3.4\n55.8001,37.9004,3.9\n";

#if defined(__linux__) && defined(__GLIBC__)

// The run's standard error with the dynamic loader's list of every file it
// loaded ("file=libgdal.so.32 [0];  needed by ..."), glibc's LD_DEBUG.
Result RunListingLoads(Cli& cli, const std::vector<std::string>& args) {
  SetEnv("LD_DEBUG", "files");
  Result r = cli.run(args);
  UnsetEnv("LD_DEBUG");
  return r;
}

bool Loaded(const Result& r, const std::string& library) {
  return r.err.find("file=" + library) != std::string::npos;
}

TEST(CliModules, AJobLoadsNeitherGdalNorQt) {
  Cli cli;
  WriteDownscanSurvey(cli.dir.file("lake.sl2"), 5);
  const Result r = RunListingLoads(cli, {"--target-path", cli.dir.path(), cli.dir.file("lake.sl2")});
  EXPECT_EQ(r.exit, 0) << r.err;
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
  EXPECT_TRUE(Loaded(r, fs::path(SONDREX_CLI_PATH).parent_path().string() + "/sondrex-maps.so")) << r.err;
  EXPECT_TRUE(Loaded(r, "libgdal")) << r.err;
  EXPECT_FALSE(Loaded(r, "libQt6")) << r.err;
  EXPECT_TRUE(FileExists(cli.dir.file("points.gpkg")));
}
#endif

#ifdef SONDREX_WITH_QTIMAGE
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
  const std::string program = cli.dir.file(fs::path(SONDREX_CLI_PATH).filename().string());
  fs::copy_file(SONDREX_CLI_PATH, program);
#ifdef _WIN32
  // The DLLs the program itself needs (the C++ runtime, Qt, GDAL) come along; its modules stay behind.
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(SONDREX_CLI_PATH).parent_path()))
    if (e.path().extension() == ".dll" && !e.path().filename().string().starts_with("sondrex-"))
      fs::copy_file(e.path(), cli.dir.file(e.path().filename().string()));
  const std::string moduleSuffix = ".dll";
#else
  const std::string moduleSuffix = ".so";
#endif
  WriteDownscanSurvey(cli.dir.file("lake.sl2"), 5);
  WriteFile(cli.dir.file("a.csv"), kPointFile);
  // Files of their own for each run: Wine may hold the last run's a moment after it ended.
  int runs = 0;
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), program);
    const std::string out = cli.dir.file("stdout" + std::to_string(++runs));
    const std::string err = cli.dir.file("stderr" + std::to_string(runs));
    ChildProcess child(args, out, err);
    Result r;
    r.exit = child.wait();
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
  };

  const Result job = run({"--set", "MakeGraf=1", "--target-path", cli.dir.path(), cli.dir.file("lake.sl2")});
  EXPECT_EQ(job.exit, 0) << job.err;
  EXPECT_TRUE(job.lastLine().ends_with(" * done")) << job.lastLine();
  EXPECT_TRUE(FileExists(cli.dir.file("lake.csv")));
#ifdef SONDREX_WITH_QTIMAGE
  const std::string pictures = cli.dir.file("sondrex-qtimage" + moduleSuffix);
  EXPECT_NE(job.err.find("no pictures: the picture module cannot be loaded: " + pictures),
            std::string::npos)
      << job.err;
#endif

  const Result map = run({"map", "--target-path", cli.dir.path(), cli.dir.file("a.csv")});
#ifdef SONDREX_WITH_MAPS
  EXPECT_EQ(map.exit, 1);
  const std::string maps = cli.dir.file("sondrex-maps" + moduleSuffix);
  EXPECT_EQ(map.err.rfind("map: the depth-map module cannot be loaded: " + maps, 0), 0u)
      << map.err;
#else
  EXPECT_EQ(map.exit, 2);
  EXPECT_EQ(map.err, "map: this build has no depth maps (built without GDAL)\n");
#endif
  EXPECT_EQ(map.out, "");
}

}  // namespace
}  // namespace sondrex::test
