// The start button and the conversion of the window's fields.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "base/failure.h"
#include "core/controls.h"
#include "core/output_file.h"
#include "core/settings.h"
#include "core/start.h"
#include "geo/numeric.h"
#include "jobs/all_jobs.h"
#include "slbuilder/sl_builder.h"
#include "support/test_host.h"
#include "platform/files.h"

namespace sondrex::test {
namespace {

// Both kinds of button change go into one list in call order, so a test can check how the Start
// button and the run buttons follow each other, not just their last state.
class RecordingLook : public StartHost {
public:
  void setStartEnabled(bool enabled) override { events.push_back(enabled ? "go on" : "go off"); }
  void setRunButtons(bool enabled) override { events.push_back(enabled ? "run on" : "run off"); }
  std::vector<std::string> events;
};

// The start button with recorders in place of the real jobs. The lambdas from jobs() hold this
// object's address, so it must stay alive and in place while a job table made from it is in use.
struct StartRun {
  TestJob job;
  RecordingLook look;
  std::vector<std::string> ran;  // "sl2", "sl3", "log", "mp", "csv" with the target name
  // The csv recorder reads this when it runs, so a test may set it at any time before the click.
  std::string csvAnswer;

  // The lambdas stand in the order of JobTable's members. They read TargetName while the job runs,
  // which catches a name taken from the source before the field is emptied again.
  JobTable jobs() {
    return {
        [this](JobContext& c, int type) { ran.push_back("sl" + std::to_string(type) + ":" + c.host.control("TargetName")); },
        [this](JobContext& c) { ran.push_back("log:" + c.host.control("TargetName")); return std::string(); },
        [this](JobContext& c) { ran.push_back("mp:" + c.host.control("TargetName")); },
        [this](JobContext& c) { ran.push_back("csv:" + c.host.control("TargetName")); return csvAnswer; },
    };
  }
  // A second click on the same object works on the flags, controls and ran entries that the first
  // one left behind.
  StartOutcome click() { return StartButton(job.ctx, look, jobs(), ReadNumberDot); }
};

// Letter case does not matter and the last dot of the file name decides: log.2020.csv is a csv
// with the target name log.2020, and the dot in the folder a.b plays no part. A name without an
// extension goes to the csv job.
TEST(StartButton, DispatchByExtension) {
  const struct {
    const char* source;
    const char* job;
  } cases[] = {
      {"/data/lake.sl2", "sl2:lake"},       {"/data/lake.SL2", "sl2:lake"},
      {"/data/lake.Sl3", "sl3:lake"},       {"/data/nmea.log", "log:nmea"},
      {"/data/map.MP", "mp:map"},           {"/data/track.csv", "csv:track"},
      {"/data/a.b/log.2020.csv", "csv:log.2020"}, {"/data/noextension", "csv:noextension"},
  };
  for (const auto& c : cases) {
    StartRun s;
    s.job.host.controls["Source"] = c.source;
    EXPECT_EQ(s.click(), StartOutcome::Ran);
    // Fatal on purpose, since the next line reads the first entry.
    ASSERT_EQ(s.ran.size(), 1u);
    EXPECT_EQ(s.ran[0], c.job);
    EXPECT_EQ(s.job.host.control("TargetName"), "") << "the name filled in is emptied again";
    EXPECT_FALSE(s.job.flags.AutoTargetName);
  }
}

// The counterpart of the emptied field above: a name the user typed wins over the source's name
// and is still there after the job.
TEST(StartButton, GivenTargetNameIsKept) {
  StartRun s;
  s.job.host.controls["Source"] = "/data/lake.sl2";
  s.job.host.controls["TargetName"] = "mine";
  s.click();
  EXPECT_EQ(s.ran.at(0), "sl2:mine");
  EXPECT_EQ(s.job.host.control("TargetName"), "mine");
}

TEST(StartButton, NoSourceOrAFolder) {
  StartRun empty;
  EXPECT_EQ(empty.click(), StartOutcome::NoSource);
  EXPECT_EQ(empty.job.host.status(), " * select source file...");
  EXPECT_EQ(empty.job.host.beeps, 1);

  // A path that ends in a separator has no file name to take an extension from. No job is chosen,
  // the first status text stays, and the Start button must come back on.
  StartRun folder;
  folder.job.host.controls["Source"] = "/data/folder/";
  EXPECT_EQ(folder.click(), StartOutcome::NoJob);
  EXPECT_TRUE(folder.ran.empty());
  EXPECT_EQ(folder.job.host.status(), " begin processing...");
  EXPECT_EQ(folder.look.events.back(), "go on");
}

// Three missing levels are made in one go. The field itself is rewritten with the platform's
// separator at its end, and the emptied DepthMP is filled again with its default.
TEST(StartButton, TargetFolderIsCreatedAndEndsWithASeparator) {
  TempDir dir;
  StartRun s;
  s.job.host.controls["Source"] = "/data/lake.csv";
  s.job.host.controls["TargetPath"] = dir.file("a/b/out");
  s.job.host.controls["DepthMP"] = "";
  s.click();
  EXPECT_TRUE(std::filesystem::is_directory(FsPath(dir.file("a/b/out"))));
  EXPECT_EQ(s.job.host.control("TargetPath"), dir.file("a/b/out") + char(std::filesystem::path::preferred_separator));
  EXPECT_EQ(s.job.host.control("DepthMP"), "0x1000");
}

TEST(StartButton, TargetFolderThatCannotBeMade) {
  TempDir dir;
  // A plain file cannot hold a subfolder, so creating file/sub fails whatever rights the test runs
  // with.
  WriteFile(dir.file("file"), "x");
  StartRun s;
  s.job.host.controls["Source"] = "/data/lake.csv";
  s.job.host.controls["TargetPath"] = dir.file("file/sub");
  EXPECT_EQ(s.click(), StartOutcome::TargetFailed);
  EXPECT_EQ(s.job.host.status(), " ! target folder access denied");
  EXPECT_TRUE(s.ran.empty());
}

// A control character would go raw into the map and track headers: the
// field is refused before any job, also for a name taken from the source.
TEST(StartButton, ATargetNameWithAControlCharacterIsRefused) {
  // The last case leaves the field empty, so the carriage return reaches the target name through
  // the source's file name.
  const struct {
    const char* source;
    const char* targetName;
  } cases[] = {{"/data/lake.csv", "n\r\nIMG ID=1"}, {"/data/lake.csv", "a\tb"}, {"/data/a\rb.csv", ""}};
  for (const auto& c : cases) {
    StartRun s;
    s.job.host.controls["Source"] = c.source;
    s.job.host.controls["TargetName"] = c.targetName;
    EXPECT_EQ(s.click(), StartOutcome::TargetFailed);
    EXPECT_TRUE(s.ran.empty());
    EXPECT_EQ(s.job.host.status(), " ! target file name is incorrect...");
    EXPECT_EQ(s.job.host.beeps, 1);
    // The field ends as the user left it: typed text stays to be corrected, and a name taken from
    // the source does not remain.
    EXPECT_EQ(s.job.host.control("TargetName"), c.targetName);
  }
}

// The job's outputs stand under their final names at its end, together;
// none when one of them could not be written.
TEST(StartButton, TheOutputsOfAJobAreRenamedTogetherAtItsEnd) {
  for (const bool fails : {false, true}) {
    TempDir dir;
    WriteFile(dir.file("lake.csv"), "old");
    StartRun s;
    // The last extension is log, which picks the job replaced below. The csv part is just a piece
    // of the name.
    s.job.host.controls["Source"] = dir.file("lake.csv.log");
    s.job.host.controls["TargetPath"] = dir.path();
    s.job.host.controls["TargetName"] = "lake";
    JobTable jobs = s.jobs();
    jobs.log = [&](JobContext&) {
      OutputFile points(dir.file("lake.csv"));
      points.write("new");
      points.commit();
      // After commit() the old content is still in place, so committing a file does not yet give
      // it its final name. That happens after the job has returned.
      EXPECT_EQ(ReadFile(dir.file("lake.csv")), "old");
      if (fails) {
        // The folder none does not exist, so opening the second output throws. The job catches
        // this and returns an error text, and the points committed before it must then be dropped
        // too.
        EXPECT_THROW(OutputFile(dir.file("none/lake.plt")), Failure);
      }
      return std::string(fails ? " ! error JobLog: 76. Path not found" : "");
    };
    // Ran means that the job was started, not that it succeeded. JobFailed tells the two passes
    // apart.
    EXPECT_EQ(StartButton(s.job.ctx, s.look, jobs, ReadNumberDot), StartOutcome::Ran);
    EXPECT_EQ(ReadFile(dir.file("lake.csv")), fails ? "old" : "new");
    EXPECT_EQ(s.job.flags.JobFailed, fails);
    // One entry, lake.csv, is left in the folder in both passes, so no temporary file stays
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
  }
}

// A second run into one target name waits, serving the window, until the
// first is done or the user stops the wait.
TEST(StartButton, ASecondRunIntoOneNameWaitsUntilStopped) {
  TempDir dir;
  StartRun s;
  s.job.host.controls["Source"] = "/data/lake.csv";
  s.job.host.controls["TargetPath"] = dir.path();
  // Held by the test in place of another run. The lock path is built with the separator at the end
  // of the folder, the form that the start button gives TargetPath.
  FileLock first;
  ASSERT_EQ(first.tryTake(TargetLockPath(dir.path() + char(std::filesystem::path::preferred_separator), "lake")),
            FileLock::Take::Taken);
  // The wait would not end by itself while the lock is held, so the third round of events asks for
  // the stop.
  s.job.host.onEvents = [&](long n) {
    if (n == 3) s.job.flags.StopRequest = true;
  };
  EXPECT_EQ(s.click(), StartOutcome::Ran);
  EXPECT_TRUE(s.ran.empty());
  EXPECT_EQ(s.job.host.status(), " * processing aborted by user");
  EXPECT_TRUE(s.job.flags.StopServed);
  // One note for the whole wait, although events were served several times.
  ASSERT_EQ(s.job.host.notes.size(), 1u);
  EXPECT_EQ(s.job.host.notes[0].rfind("waiting: another run is writing the files named lake in ", 0), 0u);
  first.release();
  // Without this the old callback could ask for a stop again during the second click.
  s.job.host.onEvents = nullptr;
  EXPECT_EQ(s.click(), StartOutcome::Ran);
  EXPECT_EQ(s.ran, std::vector<std::string>{"csv:lake"});
}

TEST(StartButton, FailureTextOfALogJobIsShown) {
  StartRun s;
  s.job.host.controls["Source"] = "/data/lake.csv";
  s.csvAnswer = " ! error JobCsv: 53. File not found";
  s.click();
  EXPECT_EQ(s.job.host.status(), s.csvAnswer);
  // The Start button goes off before the run buttons come on, and they are undone in reverse
  // order, also when the job reports an error.
  EXPECT_EQ(s.look.events, (std::vector<std::string>{"go off", "run on", "run off", "go on"}));
}

// DepthSm is strict: text that is no number ends the start before a job runs. MaxDiff, in the
// conversion test below, turns such text into 0 instead.
TEST(StartButton, DepthAdjustmentThatIsNoNumber) {
  StartRun s;
  s.job.host.controls["Source"] = "/data/lake.csv";
  s.job.host.controls["DepthSm"] = "ab";
  EXPECT_EQ(s.click(), StartOutcome::Failed);
  EXPECT_EQ(s.job.host.status(), " ! error GO: 13. Type mismatch");
  EXPECT_TRUE(s.ran.empty());
  EXPECT_EQ(s.look.events.back(), "go on");
}

// Requests and waypoint text left from before the click must not survive it, or they would act on
// a later run.
TEST(StartButton, FlagsAroundTheJob) {
  StartRun s;
  s.job.host.controls["Source"] = "/data/lake.csv";
  s.job.flags.PauseRequest = true;
  s.job.flags.StopRequest = true;
  s.job.flags.UserWptText = "old";
  s.click();
  EXPECT_FALSE(s.job.flags.PauseRequest);
  EXPECT_FALSE(s.job.flags.StopRequest);
  EXPECT_TRUE(s.job.flags.UserWptText.empty());
}

// DepthSm, DepthDiff and the Ducer offsets are divided by 100, so -25 becomes -0.25, while
// DistDiff is kept as typed. MaxGrad goes from degrees to radians: 30 becomes 0.5235988.
TEST(JobSettingsConversion, FieldsToUnits) {
  TestHost host;
  host.controls["DepthSm"] = "-25";
  host.controls["DepthDiff"] = "10";
  host.controls["DistDiff"] = "2.5";
  host.controls["MaxDiff"] = "letters";
  host.controls["MaxSide"] = "";
  host.controls["MaxProc"] = "80.5";
  host.controls["MaxGrad"] = "30";
  host.controls["DucerX"] = "100";
  host.controls["DucerY"] = "0";
  const JobSettings s = ConvertJobSettings(host, ReadNumberDot);
  EXPECT_EQ(s.DepthSm, -0.25f);
  EXPECT_EQ(s.DepthDiff, 0.1f);
  EXPECT_EQ(s.DistDiff, 2.5f);
  EXPECT_EQ(s.MaxDiff, 0.0f);
  EXPECT_EQ(s.MaxSide, 0.0f);
  EXPECT_EQ(s.MaxProc, 80);
  EXPECT_EQ(s.MaxGrad, 0.5235988f);
  EXPECT_DOUBLE_EQ(s.OffsetDistance, 1.0);
  // The azimuth is atan2(X, Y), counted from straight ahead, so an offset of 100 in X alone points
  // a quarter turn to the side.
  EXPECT_DOUBLE_EQ(s.OffsetAzimuth, kHalfPi);
}

TEST(JobSettingsConversion, RoundingAndOffsets) {
  // Halves go to the even neighbour: 81.5 gives 82, but 80.5 gives 80.
  const struct {
    const char* maxProc;
    int16_t expected;
  } procs[] = {{"81.5", 82}, {"80.5", 80}, {"-3", -3}, {"x", 0}};
  for (const auto& c : procs) {
    TestHost host;
    host.controls["MaxProc"] = c.maxProc;
    EXPECT_EQ(ConvertJobSettings(host, ReadNumberDot).MaxProc, c.expected) << c.maxProc;
  }
  TestHost host;
  host.controls["DucerX"] = "-30";
  host.controls["DucerY"] = "-40";
  JobSettings s = ConvertJobSettings(host, ReadNumberDot);
  // Offsets of -0.3 and -0.4 form a 3-4-5 triangle, hence 0.5. The tolerance is there because
  // neither has an exact binary value.
  EXPECT_NEAR(s.OffsetDistance, 0.5, 1e-7);
  EXPECT_NEAR(s.OffsetAzimuth, std::atan2(-0.3, -0.4), 1e-7);  // behind, to port
  host.controls["DucerX"] = "";
  host.controls["DucerY"] = "";
  s = ConvertJobSettings(host, ReadNumberDot);
  EXPECT_EQ(s.OffsetDistance, 0.0);
  EXPECT_EQ(s.OffsetAzimuth, 0.0);
}

}  // namespace
}  // namespace sondrex::test

namespace sondrex::test {
namespace {

// Values under 100 and unreadable text count as 100. Channel 9 then takes a fiftieth, with halves
// going to even: 125 gives 2.5 and so 2, 175 gives 3.5 and so 4, and 50 is first raised to 100 and
// gives 2.
TEST(EchoDelay, FromTheDelayField) {
  const struct {
    const char* text;
    uint8_t channel;
    int32_t ms;
  } cases[] = {
      {"", 2, 100},    {"50", 2, 100},  {"100", 2, 100}, {"250", 0, 250}, {"abc", 5, 100},
      {"100", 9, 2},   {"50", 9, 2},    {"125", 9, 2},   {"175", 9, 4},   {"1000", 9, 20},
      {"249.6", 2, 250},
  };
  for (const auto& c : cases) EXPECT_EQ(EchoDelayMs(c.text, c.channel), c.ms) << c.text << " ch " << int(c.channel);
  // Above 2147483647, the largest int32_t, so it has to fail rather than wrap.
  EXPECT_THROW(EchoDelayMs("3000000000", 2), Failure);
}

// The delay the echogram job took from the field is waited for at the next start.
TEST(EchoDelay, TheNextStartWaitsForIt) {
  TempDir dir;
  const std::string src = dir.file("lake.sl2");
  slb::RecordingBuilder b(2);
  slb::FrameSpec f;
  f.channel = 2;
  f.gridEasting = 4200000;
  f.gridNorthing = 7500000;
  f.depthFt = 10;
  f.samples.assign(64, 9);
  b.add(f);
  b.writeTo(src);
  StartRun s;
  s.job.host.controls[ctl::Source] = src;
  s.job.host.controls[ctl::TargetPath] = dir.path();
  s.job.host.controls[ctl::DefSlp] = "300";
  // The real table is needed here, because the echogram job itself stores DelayMs.
  const JobTable real = AllJobs();
  ASSERT_EQ(StartButton(s.job.ctx, s.look, real, ReadNumberDot), StartOutcome::Ran);
  EXPECT_EQ(s.job.flags.DelayMs, 300);
  EXPECT_EQ(s.job.host.sleptMs, 0) << "no delay before the first echogram job";
  s.click();  // the recording jobs of StartRun take no delay of their own
  EXPECT_EQ(s.job.host.sleptMs, 300);
}

// A comma and a point mean the same, but two marks in one text are refused: 1.000,5 is not read as
// a thousand and a half.
TEST(NumberFields, EitherDecimalPoint) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"2.5", true, 2.5}, {"2,5", true, 2.5}, {"-0,25", true, -0.25}, {" 7 ", true, 7},
      {"1.000,5", false, 0}, {"1,2,3", false, 0}, {"", false, 0}, {"x", false, 0},
  };
  for (const auto& c : cases) {
    double v = 0;
    EXPECT_EQ(ReadNumberAnyPoint(c.text, v), c.ok) << c.text;
    // The value is compared just on success; after a refusal the test expects nothing of v.
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

// A poll that answers a stop marks the job as cut short; one that only waits does not.
TEST(PollStop, MarksAServedStop) {
  TestJob job;
  EXPECT_FALSE(PollStop(job.ctx, 10));
  EXPECT_FALSE(job.flags.StopServed);
  job.flags.PauseRequest = true;
  job.host.onEvents = [&](long n) {
    if (n == 3) job.flags.StopRequest = true;
  };
  EXPECT_TRUE(PollStop(job.ctx, 10));
  EXPECT_TRUE(job.flags.StopServed);
  // The sum over both calls, equal to three waits of the 10 passed in.
  EXPECT_EQ(job.host.sleptMs, 30);
}

}  // namespace
}  // namespace sondrex::test

namespace sondrex::test {
namespace {

// A job or test that names a control the window does not have fails.
TEST(TestHostControls, UnknownNameFails) {
  // The macro passes when its statement raises one non-fatal failure with this text, so the wrong
  // name is reported without failing this test.
  EXPECT_NONFATAL_FAILURE(TestHost().control("DistDif"), "no control named \"DistDif\"");
  EXPECT_NONFATAL_FAILURE(TestHost().setControl("Spd", "1"), "no control named \"Spd\"");
  TestHost host;
  host.setControl(ctl::SPD, "3 km/h");
  EXPECT_EQ(host.control(ctl::SPD), "3 km/h");
  // The host still holds the SPD text set above, so this would fail if SPD were a setting key with
  // another built-in text.
  for (const SettingKey& k : SettingKeys()) EXPECT_EQ(host.control(k.name), k.builtIn);
}

}  // namespace
}  // namespace sondrex::test
