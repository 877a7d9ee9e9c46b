// A full disk under the log jobs, through sondrex-cli on a small tmpfs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/test_host.h"
#include "support/tiny_disk.h"

namespace sondrex::test {
namespace {

// Runs the command-line program against a tiny mounted disk that fills up, once with a map source
// and once with a CSV log. Each test builds an input, hands a shell command to OnTinyDisk and
// reads the error text, exit code and remaining files from the captured output. Where the disk
// cannot be mounted the test is skipped.
std::string Cli() { return SONDREX_CLI_PATH; }

TEST(FullDisk, TheMapJobReportsItAndKeepsNoHalfFile) {
  TempDir dir;
  std::string map = "[POLYLINE]\r\nLabel=5\r\nData0=";
  // Degrees on the globe, so every vertex is a point.
  for (int k = 0; k < 12000; ++k)
    map += (k ? ",(55." : "(55.") + std::to_string(100000 + k) + ",37." + std::to_string(100000 + k) + ")";
  map += "\r\n[END]\r\n";
  WriteFile(dir.file("lake.mp"), map);
  const std::string disk = dir.file("disk");
  std::filesystem::create_directory(disk);
  ShellRun run;
  if (!OnTinyDisk(disk, 400,
                  "echo MOUNTED; cp " + dir.file("lake.mp") + " " + disk + "/ && echo old > " + disk + "/lake.txt && " +
                      Cli() + " " + disk + "/lake.mp; echo EXIT=\\$?; cat " + disk + "/lake.txt; ls " + disk,
                  run))
    GTEST_SKIP() << "no private tmpfs here";
  EXPECT_NE(run.output.find(" ! error ReadShp: 61. Disk full\nEXIT=1\nold\nlake.mp\nlake.txt\n"), std::string::npos)
      << run.output;
}

TEST(FullDisk, TheCsvJobReportsItAsItsFailure) {
  TempDir dir;
  std::string log = "lat,lon,depth\r\n";
  // Each row takes 18 bytes, so the log is about 144 kB; it stays outside the small disk, which
  // receives only the output.
  for (int k = 0; k < 8000; ++k) log += "55." + std::to_string(100000 + k) + ",37.1," + std::to_string(3 + k % 7) + "\r\n";
  WriteFile(dir.file("track.csv"), log);
  const std::string disk = dir.file("disk");
  std::filesystem::create_directory(disk);
  ShellRun run;
  if (!OnTinyDisk(disk, 64,
                  "echo MOUNTED; " + Cli() + " --set DistDiff=0 --target-path " + disk + " " + dir.file("track.csv") +
                      "; echo EXIT=\\$?; ls " + disk,
                  run))
    GTEST_SKIP() << "no private tmpfs here";
  EXPECT_NE(run.output.find(" ! error JobCsv: 61: Disk full\nEXIT=1\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(".tmp"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace sondrex::test
