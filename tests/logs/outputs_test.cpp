// What the log jobs do with their files: never over the source, whole or not
// at all, no stale report, every line end, memory flat without line ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "logs/log_jobs.h"
#include "logs/log_fixture.h"
#include "logs/log_status.h"

namespace sondrex::test {
namespace {

namespace fs = std::filesystem;

const std::string kFix = "$GPGGA,101500,5545.5000,N,03737.2500,E,1,08,0.9,1,M,1,M,,*47";
const std::string kFix2 = "$GPGGA,101501,5545.5060,N,03737.2620,E,1,08,0.9,1,M,1,M,,*47";
const std::string kDepth = "$SDDBT,10.0,f,3.0,M,1.6,F*3A";

TEST(LogOutputs, TheSourceIsNeverReplaced) {
  const struct {
    const char* source;
    const char* link;  // the job is given this link to the source, when set
  } cases[] = {{"track.txt", nullptr}, {"track.plt", nullptr}, {"track.mp", nullptr}, {"track.txt", "other.csv"}};
  for (const auto& c : cases) {
    LogRun run;
    const std::string log = "lat,lon,depth\r\n55.1,37.1,3.05\r\n";
    run.source(c.source, log);
    if (c.link) {
      MakeLink(run.dir.file(c.source), run.dir.file(c.link));
      run.job.host.setControl("Source", run.dir.file(c.link));
    }
    run.job.host.setControl("TargetName", "track");
    EXPECT_EQ(JobCsv(run.job.ctx),
              std::string(" ! error JobCsv: 58: File already exists: ") + c.source + " is the source");
    EXPECT_EQ(ReadFile(run.dir.file(c.source)), log);
    EXPECT_EQ(std::distance(fs::directory_iterator(run.dir.path()), fs::directory_iterator()), c.link ? 2 : 1);
  }
}

TEST(LogOutputs, ACleanRunRemovesTheOldReport) {
  LogRun csv;
  WriteFile(csv.dir.file("t_bad.txt"), "zero depth in line 4\r\n\r\n");
  csv.source("c.csv", "lat,lon,depth\r\n55.1,37.1,3.05\r\n");
  ASSERT_EQ(JobCsv(csv.job.ctx), "");
  EXPECT_FALSE(csv.has("_bad.txt"));

  LogRun nmea;
  WriteFile(nmea.dir.file("t.bad.txt"), "zero depth in line 1\r\n\r\n");
  nmea.job.settings.DistDiff = 0;
  nmea.source("n.log", CrLf({kFix, kDepth}));
  ASSERT_EQ(JobLog(nmea.job.ctx), "");
  EXPECT_FALSE(nmea.has(".bad.txt"));
  EXPECT_TRUE(nmea.has(".drd.txt"));
}

// A report that cannot be written (a folder in its place) is the run's failure.
TEST(LogOutputs, AnUnwritableReportFailsTheRun) {
  LogRun run;
  fs::create_directory(run.dir.file("t_bad.txt"));
  run.source("z.csv", "lat,lon,depth\r\n55.1,37.1,0.000000\r\n55.2,37.2,3\r\n");
  EXPECT_EQ(JobCsv(run.job.ctx), " ! error JobCsv: 75: Path/File access error");
  EXPECT_EQ(run.job.host.status().find("successfully"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(run.dir.file("t_bad.txt")));
}

TEST(LogOutputs, AStoppedNmeaRunLeavesTheEarlierFilesWhole) {
  LogRun run;
  WriteFile(run.dir.file("t.plt"), "earlier");
  run.source("s.log", CrLf({kFix, kDepth, kFix2, kDepth}));
  run.job.host.onEvents = [&](long) { run.job.flags.StopRequest = true; };
  EXPECT_EQ(JobLog(run.job.ctx), "");
  EXPECT_EQ(run.out(".plt"), "earlier");
  EXPECT_EQ(std::distance(fs::directory_iterator(run.dir.path()), fs::directory_iterator()), 2);
}

// Logs joined from two sources: CR LF lines, then LF or CR lines, all read.
TEST(LogOutputs, MixedLineEndsAreReadWhole) {
  LogRun csv;
  csv.source("j.csv", "lat,lon,depth\r\n55.1,37.1,3.05\r\n55.2,37.2,3.5\n55.3,37.3,4\r55.4,37.4,5");
  ASSERT_EQ(JobCsv(csv.job.ctx), "");
  EXPECT_EQ(csv.out(".txt"), CrLf({"55.1,37.1,3.05", "55.2,37.2,3.50", "55.3,37.3,4.00", "55.4,37.4,5.00", ""}));
  EXPECT_EQ(csv.job.host.status(), " files successfully created, selected points 4 from 5 lines");

  LogRun nmea;
  nmea.job.settings.DistDiff = 0;
  nmea.source("j.log", kFix + "\r\n" + kDepth + "\r\n" + kFix2 + "\n" + kDepth + "\n");
  ASSERT_EQ(JobLog(nmea.job.ctx), "");
  EXPECT_EQ(nmea.out(".srf.txt"), CrLf({"37.620833,55.758333,-3.05", "37.621033,55.758433,-3.05", ""}));
}

TEST(LogOutputs, GermanSuccessTextHasItsBlankBeforeTheCount) {
  LogRun run;
  run.job.msg.apply(kLangDeu);
  run.source("c.csv", "lat,lon,depth\r\n55.1,37.1,3.05\r\n");
  ASSERT_EQ(JobCsv(run.job.ctx), "");
  EXPECT_EQ(run.job.host.status(), " Dateien erfolgreich erstellt, ... Punkte gewählt 1 von 3 Zeilen");
}

TEST(LogOutputs, PauseWaitsTenTimesTheDelay) {
  const struct {
    const char* defSlp;
    int delayMs;
  } cases[] = {{"", 100}, {"50", 100}, {"250", 250}};
  for (const auto& [defSlp, delayMs] : cases) {
    LogRun run;
    run.job.host.setControl("DefSlp", defSlp);
    run.source("c.csv", "lat,lon,depth\r\n55.1,37.1,3.05\r\n");
    run.job.flags.PauseRequest = true;
    run.job.host.onEvents = [&](long events) {
      if (events == 3) run.job.flags.StopRequest = true;
    };
    ASSERT_EQ(JobCsv(run.job.ctx), "");
    EXPECT_EQ(logs::PauseWaitMs(run.job.ctx), 10 * delayMs) << defSlp;
    // Two rounds of the wait before the stop was seen.
    EXPECT_EQ(run.job.host.sleptMs, 2 * 10 * delayMs);
  }
}

TEST(LogOutputs, SourcesThatAreNoLogs) {
  // A folder named like a log: its cause, not "Out of memory".
  LogRun folder;
  fs::create_directory(folder.dir.file("d.csv"));
  folder.job.host.setControl("Source", folder.dir.file("d.csv"));
  EXPECT_EQ(JobCsv(folder.job.ctx), " ! error JobCsv: 75: Path/File access error");

  // Endless bytes without a line end: the stop is answered, memory stays put.
  LogRun zero;
  zero.job.host.setControl("Source", "/dev/zero");
  zero.job.host.onEvents = [&](long events) {
    if (events == 200) zero.job.flags.StopRequest = true;
  };
  EXPECT_EQ(JobCsv(zero.job.ctx), "");
  EXPECT_EQ(zero.job.host.events, 200);
  EXPECT_EQ(zero.job.host.status(), " files successfully created, selected points 0 from 0 lines");
}

}  // namespace
}  // namespace sondrex::test
