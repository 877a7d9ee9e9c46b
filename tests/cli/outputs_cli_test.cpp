// sondrex-cli as cron, scripts and impatient users run it: closed streams,
// two runs into one name, stops of the map job, a second stop, names that
// cannot go into the headers.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "core/output_file.h"
#include "platform/files.h"

namespace sondrex::test {
namespace {

namespace fs = std::filesystem;

TEST(CliOutputs, CheckBoxesTakeZeroOrOne) {
  Cli cli;
  for (const char* set : {"MakeCut=2", "UseUTM=-1", "UseUTM=1.0", "UseUTM= 1"}) {
    const Result r = cli.run({"--set", set, "x.sl2"});
    EXPECT_EQ(r.exit, 2) << set;
    EXPECT_NE(r.err.find("takes 0 or 1"), std::string::npos) << set << ": " << r.err;
  }
}

// Line ends or tabs in the name would add lines to the map and track headers.
TEST(CliOutputs, ATargetNameWithAControlCharacterIsAUsageError) {
  Cli cli;
  const std::string src = cli.dir.file("lake.sl2");
  WriteDownscanSurvey(src, 5);
  for (const char* name : {"n\r\nIMG ID=1", "a\tb", "a\x7f", "a\xc2\x85"}) {
    const Result r = cli.run({"--target-path", cli.dir.path(), "--target-name", name, src});
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_NE(r.err.find("--target-name: the name holds a control character"), std::string::npos) << r.err;
  }
  EXPECT_EQ(cli.run({"--target-path", cli.dir.path(), "--target-name", "Озеро №1", src}).exit, 0);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(cli.dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"lake.sl2", "stderr", "stdout", "Озеро №1.csv"}));
}

// A second run into the same name waits for the first and says so.
TEST(CliOutputs, ASecondRunIntoOneNameWaitsForTheFirst) {
  Cli cli;
  const std::string src = cli.dir.file("lake.sl2");
  WriteDownscanSurvey(src, 5);
  const std::string out = cli.dir.file("out");
  fs::create_directory(out);
  const std::string folder = out + char(fs::path::preferred_separator);  // as the start button ends it
  FileLock first;  // the first run's lock
  ASSERT_EQ(first.tryTake(TargetLockPath(folder, "lake")), FileLock::Take::Taken);
  const auto child = cli.start({"--target-path", out, src});
  ASSERT_TRUE(Eventually([&] { return ReadFile(cli.dir.file("stderr")).find("waiting") != std::string::npos; }));
  EXPECT_NE(ReadFile(cli.dir.file("stderr"))
                .find("waiting: another run is writing the files named lake in " + folder),
            std::string::npos);
  EXPECT_FALSE(FileExists(out + "/lake.csv"));
  first.release();
  const Result r = cli.wait(*child);
  EXPECT_EQ(r.exit, 0) << r.out;
  EXPECT_EQ(NonEmptyLines(ReadFile(out + "/lake.csv")).size(), 5u);
  EXPECT_TRUE(WorkFiles(out).empty());
}

#ifndef _WIN32

// cron and some launchers start programs with a stream closed: the first
// output would take its number and the progress texts would land in it.
TEST(CliOutputs, ClosedStandardStreamsKeepTheProgressOutOfTheFiles) {
  Cli cli;
  const std::string src = cli.dir.file("lake.sl2");
  WriteDownscanSurvey(src, 300);
  ASSERT_EQ(cli.run({"--set", "DistDiff=0", "--target-path", cli.dir.file("open"), src}).exit, 0);
  const std::string expected = ReadFile(cli.dir.file("open/lake.csv"));
  ASSERT_EQ(NonEmptyLines(expected).size(), 300u);
  for (const char* closing : {"2>&-", "<&- >&- 2>&-"}) {
    std::string output;
    // A shell of its own: RunShell gives the command its streams.
    const int exit = RunShell("sh -c " + ShellQuoted(ShellQuoted(SONDREX_CLI_PATH) + " --set DistDiff=0 --target-path " +
                                                     ShellQuoted(cli.dir.file("closed")) + " " + ShellQuoted(src) +
                                                     " " + closing),
                              output);
    EXPECT_EQ(exit, 0) << closing;
    EXPECT_EQ(ReadFile(cli.dir.file("closed/lake.csv")), expected) << closing;
    EXPECT_FALSE(FileExists(cli.dir.file("closed/lake_bad.txt"))) << closing;
  }
}

// The map job stops as the other jobs do, also inside a source without line
// ends that it reads for ever (/dev/zero); nothing of it is kept.
TEST(CliOutputs, TheMapJobStopsAtASignal) {
  const std::pair<int, int> cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  Cli cli;
  const std::string src = cli.dir.file("zero.mp");
  fs::create_symlink("/dev/zero", src);
  for (const auto& [signal, exit] : cases) {
    const auto child = cli.start({"--lang", "ENG", src});
    // The point file is begun after the first (cut) line.
    ASSERT_TRUE(Eventually([&] { return !WorkFiles(cli.dir.path(), ".tmp").empty(); }));
    ASSERT_TRUE(child->signal(signal));
    const Result r = cli.wait(*child);
    EXPECT_EQ(r.exit, exit) << signal;
    EXPECT_EQ(r.lastLine(), " * processing aborted by user") << signal;
    EXPECT_TRUE(WorkFiles(cli.dir.path()).empty()) << signal;
    EXPECT_FALSE(FileExists(cli.dir.file("zero.txt"))) << signal;
  }
}

// A second stop ends the program at once, and its temporary files go with it.
TEST(CliOutputs, ASecondSignalLeavesNoTemporaryFiles) {
  Cli cli;
  const std::string src = cli.dir.file("zero.mp");
  fs::create_symlink("/dev/zero", src);
  const auto child = cli.start({"--lang", "ENG", src});
  ASSERT_TRUE(Eventually([&] { return !WorkFiles(cli.dir.path(), ".tmp").empty(); }));
  // Both stops reach the handler before the job can serve the first.
  ASSERT_TRUE(child->signal(SIGSTOP));
  ASSERT_TRUE(child->signal(SIGINT));
  ASSERT_TRUE(child->signal(SIGTERM));
  ASSERT_TRUE(child->signal(SIGCONT));
  const Result r = cli.wait(*child);
  EXPECT_EQ(r.exit, 130);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(WorkFiles(cli.dir.path()).empty()) << WorkFiles(cli.dir.path())[0];
}

#endif  // _WIN32

}  // namespace
}  // namespace sondrex::test
