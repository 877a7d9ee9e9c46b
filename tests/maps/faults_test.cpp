// The four commands of the map layer under the faults the jobs withstand: a
// full disk, a read-only earlier output, another run into the same name, a
// stop, a run killed outright. One table of commands, one test a fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_runner.h"
#include "core/output_file.h"
#include "platform/files.h"
#include "slbuilder/sample_survey.h"
#include "support/tiny_disk.h"

namespace sondrex::test {
namespace {

namespace fs = std::filesystem;

struct MapCommand {
  std::string name;
  std::vector<std::string> outputs;  // under the target name "lake"
  std::string writeFailed;           // the status that names its outputs as not written
};

const std::vector<MapCommand>& MapCommands() {
  static const std::vector<MapCommand> commands = {
      {"map",
       {"lake.tif", "lake.gpkg", "lake_contours.geojson", "lake.gpx", "lake.mp", "lake.png", "lake_areas.geojson",
        "lake_uncertainty.png", "lake_levels.csv"},
       " ! map files cannot be written: "},
      {"points", {"lake.gpkg", "lake.geojson"}, " ! point files cannot be written: "},
      {"image", {"lake_001.png"}, " ! pictures cannot be written: "},
      {"mosaic", {"lake.tif", "lake.png", "lake.kmz", "lake_gain.csv"}, " ! mosaic files cannot be written: "},
  };
  return commands;
}

// The made-up lake survey (every channel, Sidescan included) as an SL2 recording.
void WriteSurvey(const std::string& path, int scans) { slb::WriteSurveyRecording({.scans = scans}, path); }

std::vector<std::string> Args(const MapCommand& c, const std::string& out, const std::string& source) {
  return {c.name, "--lang", "ENG", "--target-path", out, "--target-name", "lake", source};
}

std::string ShellLine(const std::vector<std::string>& args) {
  std::string line = ShellQuoted(SONDREX_CLI_PATH);
  for (const std::string& a : args) {
    line += ' ';
    line += ShellQuoted(a);
  }
  return line;
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class MapFaults : public ::testing::Test {
protected:
  void SetUp() override { WriteSurvey(source, 200); }
  Cli cli;
  const std::string source = cli.dir.file("survey.sl2");
};

// A full disk fails the run; every earlier output stays as it was, and no
// temporary file is left.
TEST_F(MapFaults, AFullDiskFailsTheRunAndKeepsTheEarlierFiles) {
  const std::string disk = cli.dir.file("disk");
  fs::create_directory(disk);
  for (const MapCommand& c : MapCommands()) {
    std::string script = "echo MOUNTED; ";
    for (const std::string& o : c.outputs) script += "echo old > " + disk + "/" + o + "; ";
    script += ShellLine(Args(c, disk, source)) + " 2>/dev/null; echo EXIT=\\$?; ";
    for (const std::string& o : c.outputs) script += "cat " + disk + "/" + o + "; ";
    script += "echo LISTED; ls " + disk;
    ShellRun run;
    if (!OnTinyDisk(disk, 64, script, run)) GTEST_SKIP() << "no private tmpfs here";
    std::string expected = "61. Disk full\nEXIT=1\n";
    for (size_t k = 0; k < c.outputs.size(); ++k) expected += "old\n";
    expected += "LISTED\n";
    for (const std::string& o : Sorted(c.outputs)) expected += o + "\n";
    EXPECT_TRUE(run.output.ends_with(expected)) << c.name << ":\n" << run.output;
  }
}

// An earlier output the user may not write is kept, and the run refused as
// the jobs refuse it, before any other output changes.
TEST_F(MapFaults, AReadOnlyEarlierOutputIsKeptAndTheRunRefused) {
  for (const MapCommand& c : MapCommands()) {
    const std::string out = cli.dir.file("ro-" + c.name);
    fs::create_directory(out);
    for (const std::string& o : c.outputs) WriteFile(out + "/" + o, "old");
    const std::string locked = out + "/" + c.outputs.back();
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Result r = cli.run(Args(c, out, source));
    EXPECT_EQ(r.exit, 1) << c.name;
    EXPECT_TRUE(r.lastLine().ends_with(": 70. Permission denied")) << c.name << ": " << r.out;
    EXPECT_EQ(r.lastLine().rfind(c.writeFailed, 0), 0u) << c.name << ": " << r.out;
    EXPECT_NE(r.err.find(locked + ": Permission denied"), std::string::npos) << c.name << ": " << r.err;
    for (const std::string& o : c.outputs) EXPECT_EQ(ReadFile(out + "/" + o), "old") << c.name << " " << o;
    EXPECT_EQ(Names(out), Sorted(c.outputs)) << c.name;
  }
}

// A second run into one name waits for the first and says so; it writes
// once the first lets go.
TEST_F(MapFaults, ASecondRunIntoOneNameWaitsForTheFirst) {
  for (const MapCommand& c : MapCommands()) {
    const std::string out = cli.dir.file("wait-" + c.name);
    fs::create_directory(out);
    const std::string folder = out + char(fs::path::preferred_separator);
    FileLock first;
    ASSERT_EQ(first.tryTake(TargetLockPath(folder, "lake")), FileLock::Take::Taken);
    const auto child = cli.start(Args(c, out, source));
    ASSERT_TRUE(Eventually([&] { return ReadFile(cli.dir.file("stderr")).find("waiting") != std::string::npos; }))
        << c.name;
    EXPECT_NE(ReadFile(cli.dir.file("stderr")).find("waiting: another run is writing the files named lake in " + folder),
              std::string::npos)
        << c.name;
    for (const std::string& o : c.outputs) EXPECT_FALSE(FileExists(out + "/" + o)) << c.name << " " << o;
    first.release();
    const Result r = cli.wait(*child);
    EXPECT_EQ(r.exit, 0) << c.name << ": " << r.out;
    EXPECT_EQ(Names(out), Sorted(c.outputs)) << c.name;
  }
}

// An SL3 recording damaged in the middle stops its job there; the map and
// the point files would hold only part of it, so they fail naming the
// recording and the job's status, and write nothing.
TEST_F(MapFaults, ADamagedRecordingFailsTheMapNamingIt) {
  slb::SurveyOptions o;
  o.format = 3;
  o.scans = 200;
  slb::RecordingBuilder b(3);
  slb::GenerateSurvey(o, [&](const slb::FrameSpec& f) { b.add(f); });
  b.damage(b.size() / 2, 100000);
  const std::string damaged = cli.dir.file("damaged.sl3");
  b.writeTo(damaged);
  for (const MapCommand& c : MapCommands()) {
    if (c.name != "map" && c.name != "points") continue;
    const std::string out = cli.dir.file("damaged-" + c.name);
    const Result r = cli.run(Args(c, out, damaged));
    EXPECT_EQ(r.exit, 1) << c.name << ": " << r.out;
    EXPECT_EQ(r.lastLine(), " ! source cannot be read: " + damaged + " ( * process stopped)") << c.name;
    EXPECT_TRUE(Names(out).empty()) << c.name << ": " << Names(out)[0];
  }
}

// A target name of 245 bytes works wherever every output's name fits a
// folder entry (255 bytes); where one would not, the run fails naming the
// reason and writes nothing. The temporary names are short either way.
TEST_F(MapFaults, ANameOfNearlyTheLongestWorksOrFailsWithTheReason) {
  const std::string name(245, 'n');
  for (const MapCommand& c : MapCommands()) {
    const std::string out = cli.dir.file("long-" + c.name);
    std::vector<std::string> outputs;
    size_t longest = 0;
    for (const std::string& o : c.outputs) {
      outputs.push_back(name + o.substr(4));  // "lake" replaced
      longest = std::max(longest, outputs.back().size());
    }
    std::vector<std::string> args = Args(c, out, source);
    args[6] = name;
    const Result r = cli.run(args);
    if (longest <= 255) {
      EXPECT_EQ(r.exit, 0) << c.name << ": " << r.out;
      EXPECT_EQ(Names(out), Sorted(outputs)) << c.name;
    } else {
      EXPECT_EQ(r.exit, 1) << c.name;
      EXPECT_TRUE(r.lastLine().ends_with("File name too long")) << c.name << ": " << r.out;
      EXPECT_NE(r.err.find(": File name too long"), std::string::npos) << c.name << ": " << r.err;
      EXPECT_TRUE(Names(out).empty()) << c.name << ": " << Names(out)[0];
    }
  }
}

#ifndef _WIN32

// Holds a started run still (SIGSTOP) as soon as its work files stand, so
// what follows lands in the work; false when the run ended before they were
// seen.
bool HeldInTheWork(ChildProcess& child, const std::string& out, const MapCommand& c) {
  return Eventually([&] { return !WorkFiles(out).empty() || FileExists(out + "/" + c.outputs[0]); }) &&
         !WorkFiles(out).empty() && child.signal(SIGSTOP);
}

// A stop (here while the run waits for another) ends it with 128 + the
// signal and nothing written: the other run lets go only after this one has
// ended, so the stop alone ended the wait.
TEST_F(MapFaults, AStopEndsTheRunAtOnceWithoutFiles) {
  const std::pair<int, int> signals[] = {{SIGINT, 130}, {SIGTERM, 143}};
  for (const MapCommand& c : MapCommands())
    for (const auto& [signal, exit] : signals) {
      const std::string out = cli.dir.file("stop-" + c.name + std::to_string(signal));
      fs::create_directory(out);
      FileLock first;
      ASSERT_EQ(first.tryTake(TargetLockPath(out + char(fs::path::preferred_separator), "lake")),
                FileLock::Take::Taken);
      const auto child = cli.start(Args(c, out, source));
      ASSERT_TRUE(Eventually([&] { return ReadFile(cli.dir.file("stderr")).find("waiting") != std::string::npos; }))
          << c.name;
      ASSERT_TRUE(child->signal(signal));
      const Result r = cli.wait(*child);
      EXPECT_EQ(r.exit, exit) << c.name << " " << signal;
      EXPECT_EQ(r.lastLine(), " * processing aborted by user") << c.name << " " << signal;
      first.release();
      EXPECT_TRUE(Names(out).empty()) << c.name << " " << signal << ": " << Names(out)[0];
    }
}

// A stop in the middle of the work (the outputs opened, the sources being
// read or the files written) ends the run with nothing kept; a run that
// ended before the stop reached it keeps its whole set.
TEST_F(MapFaults, AStopInTheWorkKeepsNothing) {
  const std::string big = cli.dir.file("big.sl2");
  WriteSurvey(big, 3000);
  const std::pair<int, int> signals[] = {{SIGINT, 130}, {SIGTERM, 143}};
  for (const MapCommand& c : MapCommands())
    for (const auto& [signal, exit] : signals) {
      const std::string out = cli.dir.file("work-" + c.name + std::to_string(signal));
      int served = 0;
      for (int attempt = 0; attempt < 10 && served == 0; ++attempt) {
        fs::remove_all(out);
        const auto child = cli.start(Args(c, out, big));
        const bool inWork = HeldInTheWork(*child, out, c);
        if (inWork) {
          ASSERT_TRUE(child->signal(signal));
          ASSERT_TRUE(child->signal(SIGCONT));
        }
        const Result r = cli.wait(*child);
        if (r.exit == 0) {
          EXPECT_EQ(Names(out), Sorted(c.outputs)) << c.name;
          continue;
        }
        EXPECT_EQ(r.exit, exit) << c.name << " " << signal << ": " << r.out;
        EXPECT_EQ(r.lastLine(), " * processing aborted by user") << c.name << " " << signal;
        EXPECT_TRUE(Names(out).empty()) << c.name << " " << signal << ": " << Names(out)[0];
        ++served;
      }
      EXPECT_EQ(served, 1) << c.name << " " << signal << ": no stop reached the work";
    }
}

// A second stop ends the run at once, and its temporary files and folders go
// with it.
TEST_F(MapFaults, ASecondStopLeavesNothing) {
  const std::string big = cli.dir.file("big.sl2");
  WriteSurvey(big, 3000);
  for (const MapCommand& c : MapCommands()) {
    const std::string out = cli.dir.file("twice-" + c.name);
    bool caught = false;
    for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
      fs::remove_all(out);
      const auto child = cli.start(Args(c, out, big));
      caught = HeldInTheWork(*child, out, c);
      if (caught) {
        // Both stops reach the handler before the job can serve the first.
        ASSERT_TRUE(child->signal(SIGINT));
        ASSERT_TRUE(child->signal(SIGTERM));
        ASSERT_TRUE(child->signal(SIGCONT));
      }
      const Result r = cli.wait(*child);
      if (!caught) continue;
      EXPECT_EQ(r.exit, 130) << c.name << ": " << r.out;
      EXPECT_EQ(r.out, "") << c.name;
      EXPECT_TRUE(Names(out).empty()) << c.name << ": " << Names(out)[0];
    }
    EXPECT_TRUE(caught) << c.name << ": no run was caught with its work files";
  }
}

// A run killed outright leaves its temporary files and folders; the next run
// into that name removes them.
TEST_F(MapFaults, NoDebrisOfAKilledRunOnceTheNextRunEnds) {
  const std::string big = cli.dir.file("big.sl2");
  WriteSurvey(big, 3000);
  for (const MapCommand& c : MapCommands()) {
    const std::string out = cli.dir.file("kill-" + c.name);
    bool caught = false;
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
      fs::remove_all(out);
      const auto child = cli.start(Args(c, out, big));
      caught = HeldInTheWork(*child, out, c) && child->signal(SIGKILL);
      cli.wait(*child);
      if (caught) caught = !WorkFiles(out).empty();
      const Result next = cli.run(Args(c, out, big));
      EXPECT_EQ(next.exit, 0) << c.name << ": " << next.out;
      EXPECT_EQ(Names(out), Sorted(c.outputs)) << c.name;
    }
    EXPECT_TRUE(caught) << c.name << ": no run was caught with its work files";
  }
}

#endif  // _WIN32

}  // namespace
}  // namespace sondrex::test
