// The log jobs through the built sondrex-cli: dispatch, files, status, exit code.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/test_host.h"

namespace sondrex::test {
namespace {

TEST(CliLogJobs, CsvLogWithSettingsFromTheCommandLine) {
  TempDir dir;
  WriteFile(dir.file("track.csv"), "lat;lon;depth\r\n55.1;37.1;3.05\r\n55.2;37.2;3.07\r\n55.3;37.3;3.30\r\n");
  // No --target-name is passed, so the outputs take the source's stem, track, and the test does
  // not create the out folder itself.
  const CliRun r = RunCli({"--set", "DepthDiff=10", "--set", "UseDcm=0", "--target-path", dir.file("out"),
                           dir.file("track.csv")});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(LastLine(r.output), " files successfully created, selected points 2 from 5 lines");
  EXPECT_EQ(ReadFile(dir.file("out/track.txt")), "55.1,37.1,3.05\r\n55.3,37.3,3.30\r\n\r\n");
  EXPECT_TRUE(FileExists(dir.file("out/track.plt")));
  EXPECT_TRUE(FileExists(dir.file("out/track.mp")));
}

TEST(CliLogJobs, NmeaLogAndItsCorruptedEnd) {
  TempDir dir;
  const std::string fix = "$GPGGA,101500,5545.5000,N,03737.2500,E,1,08,0.9,1,M,1,M,,*47\r\n";
  WriteFile(dir.file("boat.log"), fix + "$SDDBT,10.0,f,3.0,M,1.6,F*3A\r\n");
  // The first fix itself counts only with no minimum distance.
  CliRun r = RunCli({"--set", "DistDiff=0", "--target-path", dir.path(), "--target-name", "run", dir.file("boat.log")});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(LastLine(r.output), " files successfully created, selected points 1");
  // Longitude comes first, and NMEA's degrees and minutes become decimal degrees: 03737.2500 is 37
  // + 37.25/60 = 37.620833, and 5545.5000 is 55 + 45.5/60 = 55.758333. The 3.0 metres of the depth
  // sentence are written as -3.
  EXPECT_EQ(ReadFile(dir.file("run.srf.txt")), "37.620833,55.758333,-3\r\n\r\n");  // UseDcm is on by default

  // A position with no depth sentence after it is what makes this log incomplete.
  WriteFile(dir.file("cut.log"), fix);
  r = RunCli({"--target-path", dir.path(), dir.file("cut.log")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(LastLine(r.output), " ! log-file is corrupted, there are missing or incomplete lines");
  // Without --target-name a track would be named cut.plt, so its absence shows the failed job left
  // none, whatever the first run wrote to the same folder.
  EXPECT_FALSE(FileExists(dir.file("cut.plt")));
}

TEST(CliLogJobs, MpMapBesideItsSource) {
  TempDir dir;
  WriteFile(dir.file("lake.MP"), "[POLYLINE]\r\nLabel=2\r\nData0=(55.1,37.2),(55.2,37.3)\r\n[END]\r\n");
  // The target path points elsewhere, yet the result is expected next to the source. The label, 2,
  // becomes the third field of both points.
  const CliRun r = RunCli({"--target-path", dir.file("elsewhere"), dir.file("lake.MP")});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(LastLine(r.output), " point file with the coordinates of the polylines created successfully");
  EXPECT_EQ(ReadFile(dir.file("lake.txt")), "\r\n55.1,37.2,2\r\n55.2,37.3,2\r\n\r\n");
}

#ifndef _WIN32
// A log in a FIFO is read once as it comes (a second open would wait for a
// writer that has gone): its files are those of the same log in a file.
TEST(CliLogJobs, LogsFromAPipeAreReadOnce) {
  const std::string fix = "$GPGGA,101500,5545.5000,N,03737.2500,E,1,08,0.9,1,M,1,M,,*47\r\n";
  const struct {
    const char* ext;
    std::string text;
    std::vector<const char*> outputs;
  } cases[] = {
      {"csv", "lat;lon;depth\r\n55.1;37.1;3.05\r\n55.2;37.2;3.07\r\n55.3;37.3;3.30\r\n",
       {".txt", ".plt", ".mp"}},
      {"log", fix + "$SDDBT,10.0,f,3.0,M,1.6,F*3A\r\n" + fix + "$SDDBT,11.0,f,3.3,M,1.8,F*3A\r\n",
       {".drd.txt", ".srf.txt", ".plt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    TempDir dir;
    const std::string file = dir.file(std::string("in.") + c.ext), pipe = dir.file(std::string("pipe.") + c.ext);
    WriteFile(file, c.text);
    // The run on the plain file gives the reference. Both runs share the name run, since the
    // sources' own stems, in and pipe, would give different file names.
    ASSERT_EQ(RunCli({"--set", "DistDiff=0", "--target-path", dir.file("file"), "--target-name", "run", file}).exitCode, 0);
    std::string out;
    // Opening a FIFO for writing blocks until a reader opens it, so cat must run in the
    // background. If the program opened the pipe a second time it would hang; timeout then ends it
    // after 20 seconds with a non-zero code, and the test fails instead of stalling.
    const int exit = RunShell("mkfifo " + ShellQuoted(pipe) + " && (cat " + ShellQuoted(file) + " > " +
                                  ShellQuoted(pipe) + " &) && timeout 20 " + ShellQuoted(SONDREX_CLI_PATH) +
                                  " --set DistDiff=0 --target-path " + ShellQuoted(dir.file("pipe")) +
                                  " --target-name run " + ShellQuoted(pipe),
                              out, false);
    EXPECT_EQ(exit, 0) << out;
    // rfind from position 0 is a prefix test, needed because the text after it differs between the
    // cases.
    EXPECT_EQ(LastLine(out).rfind(" files successfully created, selected points ", 0), 0u) << out;
    // A track's point times are the clock's for short rows: the two runs may lie a second apart.
    const auto untimed = [](const std::string& text) {
      std::string out;
      for (const std::string& line : NonEmptyLines(text)) {
        const std::vector<std::string> f = CommaFields(line);
        // Rows of seven fields are cut to their first four, which drops the time; other rows, such
        // as headers, are compared whole.
        out += f.size() == 7 ? f[0] + "," + f[1] + "," + f[2] + "," + f[3] : line;
        out += "\n";
      }
      return out;
    };
    for (const char* suffix : c.outputs) {
      const std::string pipeText = ReadFile(dir.file(std::string("pipe/run") + suffix));
      const std::string fileText = ReadFile(dir.file(std::string("file/run") + suffix));
      if (std::string_view(suffix) == ".plt") EXPECT_EQ(untimed(pipeText), untimed(fileText));
      else EXPECT_EQ(pipeText, fileText) << suffix;
    }
  }
}

// Ctrl-C while a pipe's writer is silent stops the job as a stop does (130),
// never "Interrupted system call".
TEST(CliLogJobs, AStopWhileAPipeIsSilentIsAStop) {
  for (const char* ext : {"csv", "log"}) {
    SCOPED_TRACE(ext);
    TempDir dir;
    const std::string pipe = dir.file(std::string("pipe.") + ext);
    std::string out;
    // The sleep holds the write end open without sending anything, so the reader gets past its
    // open and then waits for data. The redirection keeps the background process from holding the
    // shell's own output open.
    ASSERT_EQ(RunShell("mkfifo " + ShellQuoted(pipe) + " && (sleep 5 > " + ShellQuoted(pipe) + " &) >/dev/null 2>&1",
                       out),
              0);
    ChildProcess child({SONDREX_CLI_PATH, "--lang", "ENG", "--target-path", dir.file("out"), pipe}, dir.file("stdout"),
                       dir.file("stderr"));
    // The child needs time to reach the blocking read, but the signal must come well before the 5
    // seconds are up, when the writer closes and the read would see end of file.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(child.signal(SIGINT));
    // 130 is 128 plus SIGINT's number, 2.
    EXPECT_EQ(child.wait(), 130);
    const std::string status = LastLine(ReadFile(dir.file("stdout")));
    EXPECT_EQ(status.find("Interrupted"), std::string::npos) << status;
    // A status starting with " ! " reports an error, as for the corrupted log above, and a stop
    // must not look like one.
    EXPECT_EQ(status.rfind(" ! ", 0), std::string::npos) << status;
  }
}
#endif

}  // namespace
}  // namespace sondrex::test
