// sondrex-cli as a user runs it: arguments, outputs, exit status, Ctrl-C.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "cli/cli_app.h"
#include "cli/cli_host.h"
#include "cli_runner.h"
#include "core/settings.h"
#include "platform/files.h"
#include "slbuilder/sl_builder.h"

namespace sondrex::test {
namespace {

void WriteSurvey(const std::string& path, int scans, int stepE = 2, int stepN = 1) {
  slb::RecordingBuilder b(2);
  for (int i = 0; i < scans; ++i) {
    for (uint8_t ch : {uint8_t(0), uint8_t(2)}) {
      slb::FrameSpec f;
      f.channel = ch;
      f.frameIndex = i;
      f.gridEasting = 4200000 + i * stepE;
      f.gridNorthing = 7500000 + i * stepN;
      f.depthFt = ch == 0 ? 10.0f : 20.0f;
      f.recordingTime = 1556705554;
      f.elapsedMs = i * 100;
      f.samples.assign(64, 9);
      b.add(f);
    }
  }
  b.writeTo(path);
}

TEST(Cli, ProgressLineKeepsWholeCharacters) {
  const std::string ru = " 70%  скан 2130 ^00:02:50 смещение 19454680 - L5.27<>A5.28... ";
  EXPECT_EQ(ProgressLine(0.5, " 50%  scan 7"), "\r[###############               ]  50%  scan 7");
  // 124 characters in 148 bytes: the line keeps 90 characters, the last one whole.
  EXPECT_EQ(ProgressLine(1.0, ru + ru), "\r[##############################] " + ru + " 70%  скан 2130 ^00:02:50 см");
}

TEST(Cli, HelpListsEveryKey) {
  Cli cli;
  const Result r = cli.run({"--help"});
  EXPECT_EQ(r.exit, 0);
  for (const SettingKey& k : SettingKeys())
    EXPECT_NE(r.out.find("\n  " + std::string(k.name) + " "), std::string::npos) << k.name;
  for (const char* option : {"--settings", "--set", "--channel", "--lang", "--target-path", "--target-name"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

// Each command's help: its own lines within a terminal's width, and the exit
// statuses a script may test, the stops' among them.
TEST(Cli, EachCommandsHelpFitsAndNamesTheExits) {
  Cli cli;
  for (const char* command : {"map", "points", "image", "mosaic"}) {
    const Result r = cli.run({command, "--help"});
    EXPECT_EQ(r.exit, 0) << command;
    EXPECT_NE(r.out.find("130 or 143 after Ctrl-C or SIGTERM."), std::string::npos)
        << command << ":\n" << r.out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] != ' ') {
        EXPECT_LE(line.size(), 100u) << command << ": " << line;
      }
  }
}

TEST(Cli, UsageErrors) {
  Cli cli;
  EXPECT_EQ(cli.run({}).exit, 2);
  EXPECT_EQ(cli.run({"--set", "NoSuchKey=1", "x.sl2"}).exit, 2);
  const Result noValue = cli.run({"--set", "DistDiff", "x.sl2"});
  EXPECT_EQ(noValue.exit, 2);
  EXPECT_NE(noValue.err.find("--set: expected KEY=VALUE, not \"DistDiff\""), std::string::npos) << noValue.err;
  // What a check box or the contrast bar cannot hold is refused, not dropped.
  const Result box = cli.run({"--set", "UseUTM=yes", "x.sl2"});
  EXPECT_EQ(box.exit, 2);
  EXPECT_NE(box.err.find("--set: UseUTM=yes is refused: a check box takes 0 or 1"), std::string::npos) << box.err;
  EXPECT_EQ(cli.run({"--set", "EhoSens=51", "x.sl2"}).exit, 2);
  EXPECT_EQ(cli.run({"--channel", "7", "x.sl2"}).exit, 2);
  EXPECT_EQ(cli.run({"--lang", "FRA", "x.sl2"}).exit, 2);
  EXPECT_EQ(cli.run({"--set", "UseEho=7", "x.sl2"}).exit, 2);
  EXPECT_EQ(cli.run({"--set", "UseEho=primary", "x.sl2"}).exit, 2);
  // One KEY=VALUE per --set: a second one is a second source.
  EXPECT_EQ(cli.run({"--set", "DistDiff=5", "UseUTM=1", "x.sl2"}).exit, 2);
}

// Usage errors in plain words, each on one line of standard error.
TEST(Cli, UsageErrorsSayWhatIsWrong) {
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"lake.sl2", "--chanel", "0"}, "sondrex-cli: unknown option --chanel (did you mean --channel?)"},
      {{"--frobnicate", "lake.sl2"}, "sondrex-cli: unknown option --frobnicate (see"},
      {{"--target-path", "a", "--target-path", "b", "lake.sl2"}, "sondrex-cli: --target-path given twice"},
      {{"lake.sl2", "boat.log"}, "sondrex-cli: unexpected argument boat.log"},
      {{"--set"}, "sondrex-cli: --set needs a value"},
      {{}, "sondrex-cli: SOURCE missing"},
      {{"--lang", "FRA", "lake.sl2"}, "sondrex-cli: --lang: FRA not in {RUS,ENG,DEU}"},
      {{"--settings", "none.ini", "lake.sl2"}, "sondrex-cli: --settings: none.ini: No such file or directory"},
      // The source taken as an option's value, a command mistyped, a source named like an option.
      {{"--channel", "lake.sl2"}, "sondrex-cli: --channel needs a value; lake.sl2 was taken as it"},
      {{"--set", "DistDiff=5", "--target-path", "lake.sl2"}, "sondrex-cli: --target-path needs a value; lake.sl2 was taken as it"},
      {{"--set", "lake.sl2"}, "sondrex-cli: --set needs a value; lake.sl2 was taken as it"},
      {{"Map", "lake.sl2"}, "sondrex-cli: unknown command Map (did you mean map?)"},
      {{"Mosaic"}, "sondrex-cli: unknown command Mosaic (did you mean mosaic?)"},
      {{"-x.sl2"}, "sondrex-cli: unknown option -x.sl2; a file whose name begins with \"-\" goes after --: sondrex-cli [OPTIONS] -- -x.sl2"},
  };
  for (const auto& c : cases) {
    Cli cli;
    const Result r = cli.run(c.args);
    EXPECT_EQ(r.exit, 2) << c.err;
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// Values in any letter case, as the extensions are.
TEST(Cli, OptionValuesInAnyLetterCase) {
  Cli cli;
  const std::string src = cli.dir.file("lake.sl2");
  WriteSurvey(src, 3);
  const Result r = cli.run({"--lang", "rus", "--channel", "Primary", "--waypoint", "1=Relief", "--target-path",
                            cli.dir.path(), src});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(FileExists(cli.dir.file("lake_usr.wpt"))) << r.err;
  EXPECT_NE(r.lastLine().find(" * выполнено"), std::string::npos) << r.lastLine();
  EXPECT_EQ(CommaFields(NonEmptyLines(ReadFile(cli.dir.file("lake.csv"))).at(0)).at(2), "3.05");  // primary
}

TEST(Cli, VersionAndCommands) {
  Cli cli;
  Result r = cli.run({"--version"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out.rfind("sondrex-cli ", 0), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  r = cli.run({"--help"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_NE(r.out.find("\n  sondrex-cli [OPTIONS] SOURCE "), std::string::npos) << r.out;
#ifdef SONDREX_WITH_MAPS
  EXPECT_NE(r.out.find("\n  sondrex-cli map [OPTIONS] FILE[@OFFSET]... "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n  sondrex-cli points [OPTIONS] FILE[@OFFSET]... "), std::string::npos) << r.out;
#endif
}

TEST(Cli, SetTakesOneValueThenTheSourceAndMoreOptions) {
  Cli cli;
  const std::string src = cli.dir.file("x.sl2");
  WriteSurvey(src, 20);
  const Result r = cli.run({"--set", "DistDiff=5", src, "--target-path", cli.dir.file("o")});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(FileExists(cli.dir.file("o/x.csv")));
}

// The channel by --set UseEho, by --channel, and --channel over --set.
TEST(Cli, ChannelBySetOrOption) {
  const struct {
    std::vector<std::string> args;
    const char* firstDepth;
  } cases[] = {
      {{}, "6.1"},
      {{"--set", "UseEho=0"}, "3.05"},
      {{"--set", "useeho=2"}, "6.1"},
      {{"--channel", "0"}, "3.05"},
      {{"--set", "UseEho=0", "--channel", "downscan"}, "6.1"},
  };
  for (const auto& c : cases) {
    Cli cli;
    const std::string src = cli.dir.file("lake.sl2");
    WriteSurvey(src, 3);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--target-path", cli.dir.path(), src});
    const Result r = cli.run(args);
    ASSERT_EQ(r.exit, 0) << r.err;
    const auto lines = NonEmptyLines(ReadFile(cli.dir.file("lake.csv")));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(CommaFields(lines[0]).at(2), c.firstDepth) << (c.args.empty() ? "default" : c.args[1]);
  }
}

TEST(Cli, EchogramToPoints) {
  Cli cli;
  const std::string src = cli.dir.file("lake.sl2");
  WriteSurvey(src, 20);
  const Result r = cli.run({"--channel", "primary", "--set", "DistDiff=0", "--target-path",
                            cli.dir.file("out"), "--lang", "ENG", src});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.lastLine(), " 100%  scan 20 * done");
  const std::string points = ReadFile(cli.dir.file("out/lake.csv"));
  EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 21);
  EXPECT_EQ(points.substr(0, 52), "55.832941568,37.856166492,3.05,2019-05-01T10:12:34\r\n");
}

// Downscan scans that log no depth (as in SL3 recordings): the remark on
// standard error names the channel that has them; status and exit stay.
TEST(Cli, ChannelWithoutDepthsIsNamedOnStandardError) {
  Cli cli;
  const std::string src = cli.dir.file("lake.sl3");
  slb::RecordingBuilder b(3);
  for (int i = 0; i < 5; ++i)
    for (uint8_t ch : {uint8_t(0), uint8_t(2)}) {
      slb::FrameSpec f;
      f.channel = ch;
      f.frameIndex = i;
      f.gridEasting = 4200000 + 3 * i;
      f.gridNorthing = 7500000;
      f.depthFt = ch == 0 ? 10.0f : 0.0f;
      f.elapsedMs = i * 100;
      f.samples.assign(64, 9);
      b.add(f);
    }
  b.writeTo(src);
  const Result r = cli.run({"--target-path", cli.dir.file("out"), "--lang", "ENG", src});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.lastLine(), " 100%  scan 5 ^00:00:00 * done");
  EXPECT_NE(r.err.find("no point written: the scans of channel 2 (--channel downscan) log no depth; channels with "
                       "depths: --channel primary\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFile(cli.dir.file("out/lake.csv")), "\r\n");
}

TEST(Cli, SettingsFileThenSetThenLanguage) {
  Cli cli;
  const std::string src = cli.dir.file("lake.sl2");
  WriteSurvey(src, 20);
  WriteFile(cli.dir.file("sondrex.ini"),
            SettingsText({{"DistDiff", "1000"}, {"UseUTM", "1"}, {"DefLang", "DEU"}, {"TargetName", "fromini"}}));
  Result r = cli.run({"--settings", cli.dir.file("sondrex.ini"), "--target-path", cli.dir.path(), src});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.lastLine().find(" * Ausgeführt"), std::string::npos) << r.lastLine();
  std::string points = ReadFile(cli.dir.file("fromini.csv"));
  EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 2);  // DistDiff 1000: the first scan only
  EXPECT_EQ(points.find("4"), 0u);                                // UTM easting first

  r = cli.run({"--settings", cli.dir.file("sondrex.ini"), "--set", "distdiff=0", "--lang", "RUS",
               "--target-name", "mine", "--target-path", cli.dir.path(), src});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.lastLine().find(" * выполнено"), std::string::npos) << r.lastLine();
  points = ReadFile(cli.dir.file("mine.csv"));
  EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 21);
}

// --settings: the keys the file has; a key it lacks keeps its built-in value;
// a value the window refuses ends the run before any job, naming key and value.
TEST(Cli, SettingsFileKeysOverBuiltInValues) {
  const struct {
    std::string ini;
    int exit;
    const char* status;  // the last line, or its start for a run
    int points;          // lines of lake.csv, -1: no file
    const char* err = "";  // a part of standard error
  } cases[] = {
      {SettingsText({}, "DistDiff"), 0, " 100%", 11},  // absent: the built-in 1 m, every other scan
      {SettingsText({}, "UseBeep"), 0, " 100%", 11},
      {"[Main]\r\nDistDiff=5\r\n", 0, " 100%", 5},  // a file of one key
      {SettingsText({{"DistDiff", ""}}), 0, " 100%", 21},  // present but empty: no distance filter
      {SettingsText({{"UseUTM", "x"}}), 1, " ! error Load: 13. Type mismatch", -1, "a.ini: UseUTM=x is refused: a check box takes 0 or 1\n"},
      {SettingsText({{"MakeGraf", "3"}}), 1, " ! error Load: 380. Invalid property value", -1,
       "a.ini: MakeGraf=3 is refused: a check box takes 0 or 1\n"},
      {SettingsText({{"EhoSens", "-101"}}), 1, " ! error Load: 380. Invalid property value", -1,
       "a.ini: EhoSens=-101 is refused: the contrast takes -100 to 50\n"},
      {SettingsText({{"DefLang", "FRA"}}), 1, " ! configuration file contains erroneous data", -1,
       "a.ini: DefLang=FRA is refused: not RUS, ENG or DEU\n"},
  };
  for (const auto& c : cases) {
    Cli cli;
    const std::string src = cli.dir.file("lake.sl2");
    WriteSurvey(src, 20, 1, 0);  // scans 1 m apart
    WriteFile(cli.dir.file("a.ini"), "[Other]\r\nDistDiff=\r\n" + c.ini);
    const Result r = cli.run({"--settings", cli.dir.file("a.ini"), "--set", "TargetPath=" + cli.dir.path(),
                              "--lang", "ENG", src});
    EXPECT_EQ(r.exit, c.exit) << c.ini;
    EXPECT_EQ(r.lastLine().rfind(c.status, 0), 0u) << r.lastLine();
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    const std::string points = cli.dir.file("lake.csv");
    if (c.points < 0) {
      EXPECT_FALSE(FileExists(points));
    } else {
      const std::string text = ReadFile(points);
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.points) << c.ini;
    }
  }
}

// A file named .sl2 that is no recording fails before any output, saying so.
TEST(Cli, ALogNamedSl2IsNoRecording) {
  Cli cli;
  const std::string src = cli.dir.file("track.sl2");
  WriteFile(src, "lat,lon,depth\r\n55.1,37.2,3.4\r\n");
  const Result r = cli.run({"--lang", "ENG", "--target-path", cli.dir.file("out"), src});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.lastLine(), " ! error JobSl: 6. Overflow");
  EXPECT_NE(r.err.find(src + ": not an SL2/SL3 recording (its first bytes are no SL2/SL3 file header)"), std::string::npos)
      << r.err;
  EXPECT_FALSE(FileExists(cli.dir.file("out/track.csv")));
}

// A number the job could not use is refused before any job on both routes,
// with the key and the value named: --set exit 2, --settings exit 1.
TEST(Cli, NumbersAreCheckedOnBothRoutes) {
  const struct {
    const char* item;
    const char* reason;
  } refused[] = {
      {"DistDiff=five", "not a number"},       {"DistDiff=5 m", "not a number"},
      {"DistDiff=nan", "not a number"},        {"DistDiff=inf", "not a number"},
      {"DistDiff=1e999", "not a number"},      {"DistDiff=-5", "takes no negative number"},
      {"DepthDiff=-1", "takes no negative number"}, {"MaxProc=100", "takes 0 to 99"},
      {"ScanSkip=abc", "not a number"},        {"ScanSkip=1,5", "not a number: this field takes \".\" as the decimal point"},        {"ScanCut=3000000000", "takes 0 to 2147483647"},
      {"DucerX=1e39", "takes a number within ±3.4e38"},  {"DefSlp=x", "not a number"},
      {"UseUTM=2", "a check box takes 0 or 1"}, {"EhoSens=51", "the contrast takes -100 to 50"},
  };
  for (const auto& c : refused) {
    const std::string item = c.item;
    const std::string key = item.substr(0, item.find('='));
    const std::string value = item.substr(item.find('=') + 1);
    Cli cli;
    const std::string src = cli.dir.file("lake.sl2");
    WriteSurvey(src, 5);
    const Result set = cli.run({"--set", item, "--target-path", cli.dir.path(), src});
    EXPECT_EQ(set.exit, 2) << item;
    EXPECT_EQ(set.err.rfind("sondrex-cli: --set: " + item + " is refused: " + c.reason, 0), 0u) << set.err;
    WriteFile(cli.dir.file("a.ini"), "[Main]\r\n" + key + "=" + value + "\r\n");
    const Result file = cli.run({"--settings", cli.dir.file("a.ini"), "--target-path", cli.dir.path(), src});
    EXPECT_EQ(file.exit, 1) << item;
    EXPECT_NE(file.err.find(cli.dir.file("a.ini") + ": " + item + " is refused: " + c.reason), std::string::npos)
        << file.err;
    EXPECT_FALSE(FileExists(cli.dir.file("lake.csv"))) << item;
  }
  // What the window's fields hold: either decimal point, a sign where the
  // field takes one, an empty field, blanks around.
  for (const char* item : {"DistDiff=0.5", "DistDiff=0,5", "DucerX=-40", "DepthSm=-20", "DistDiff=", "MaxProc=99",
                           "DepthDiff= 10 ", "ScanSkip=0", "UseUTM=1", "EhoSens=-100"}) {
    Cli cli;
    const std::string src = cli.dir.file("lake.sl2");
    WriteSurvey(src, 5);
    const Result r = cli.run({"--set", item, "--target-path", cli.dir.path(), src});
    EXPECT_EQ(r.exit, 0) << item << ": " << r.err;
    WriteFile(cli.dir.file("a.ini"), std::string("[Main]\r\n") + item + "\r\n");
    const Result file = cli.run({"--settings", cli.dir.file("a.ini"), "--target-path", cli.dir.path(), src});
    EXPECT_EQ(file.exit, 0) << item << ": " << file.err;
  }
}

// What a settings file holds that nothing reads is named, and the job goes
// on; a byte-order mark is read past; UTF-16 is refused by name.
TEST(Cli, SettingsFileOddities) {
  const struct {
    std::string ini;
    int exit;
    int points;            // lines of lake.csv, -1: no file
    const char* err;       // a part of standard error
  } cases[] = {
      {"[Main]\r\nDistDif=1000\r\n", 0, 11, "a.ini: warning: unknown key DistDif (did you mean DistDiff?) is not read\n"},
      {"[Mian]\r\nDistDiff=1000\r\n", 0, 11, "a.ini: warning: section [Mian] is not read (the settings are in [Main])\n"},
      {"[Mian]\r\nDistDiff=1000\r\n", 0, 11, "a.ini: warning: no section [Main]: no key of it is read\n"},
      {"DistDiff=1000\r\n[Main]\r\n", 0, 11, "a.ini: warning: DistDiff stands before any section and is not read\n"},
      {"\xEF\xBB\xBF[Main]\r\nDistDiff=1000\r\n", 0, 2, ""},  // UTF-8 with BOM: read, the first scan only
      {std::string("\xFF\xFE[\0M\0", 6), 1, -1, "a.ini is UTF-16 text, which the window cannot read either: save it as UTF-8 or ANSI\n"},
  };
  for (const auto& c : cases) {
    Cli cli;
    const std::string src = cli.dir.file("lake.sl2");
    WriteSurvey(src, 20, 1, 0);  // scans 1 m apart
    WriteFile(cli.dir.file("a.ini"), c.ini);
    const Result r = cli.run({"--settings", cli.dir.file("a.ini"), "--target-path", cli.dir.path(), "--lang", "ENG", src});
    EXPECT_EQ(r.exit, c.exit) << c.err << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.points < 0) {
      EXPECT_FALSE(FileExists(cli.dir.file("lake.csv")));
      EXPECT_EQ(r.lastLine(), " ! configuration file contains erroneous data");
    } else {
      const std::string text = ReadFile(cli.dir.file("lake.csv"));
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.points) << c.ini;
    }
  }
}

// A text key a short settings file lacks keeps its built-in value too: MaxDiff
// 300 m still marks the gap of a CSV log (an empty MaxDiff would mark none).
TEST(Cli, ShortSettingsFileKeepsTheOtherTextKeys) {
  Cli cli;
  const std::string src = cli.dir.file("track.csv");
  WriteFile(src, "55.0,37.0,5\r\n55.0,37.0,5\r\n55.0001,37.0,6\r\n55.01,37.0,7\r\n");
  WriteFile(cli.dir.file("two.ini"), "[Main]\r\nDistDiff=5\r\nUseUTM=0\r\n");
  const Result r = cli.run({"--settings", cli.dir.file("two.ini"), "--target-path", cli.dir.path(), src});
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string track = ReadFile(cli.dir.file("track.plt"));
  // The 1.1 km step starts a segment.
  EXPECT_NE(track.find("\r\n55.01,37.0,1,"), std::string::npos) << track;
}

// A settings file the window wrote under a locale with a decimal comma reads as typed.
TEST(Cli, DecimalCommaReadsAsTyped) {
  Cli cli;
  const std::string src = cli.dir.file("lake.sl2");
  WriteSurvey(src, 20, 1, 0);  // scans 1 m apart
  WriteFile(cli.dir.file("a.ini"), SettingsText({{"DistDiff", "2,5"}}));
  Result r = cli.run({"--settings", cli.dir.file("a.ini"), "--target-name", "comma", "--target-path",
                      cli.dir.path(), src});
  ASSERT_EQ(r.exit, 0) << r.err;
  r = cli.run({"--set", "DistDiff=2.5", "--target-name", "point", "--target-path", cli.dir.path(), src});
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string comma = ReadFile(cli.dir.file("comma.csv"));
  EXPECT_EQ(comma, ReadFile(cli.dir.file("point.csv")));
  EXPECT_EQ(std::count(comma.begin(), comma.end(), '\n'), 8);  // every third scan
}

TEST(Cli, FailureGivesExitStatusOne) {
  Cli cli;
  Result r = cli.run({"--lang", "ENG", "--target-path", cli.dir.path(), cli.dir.file("absent.sl2")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.lastLine(), " ! error JobSl: 53. File not found");
  WriteFile(cli.dir.file("blocker"), "x");
  r = cli.run({"--lang", "ENG", "--target-path", cli.dir.file("blocker/out"), cli.dir.file("absent.sl2")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.lastLine(), " ! target folder access denied");
}

// A source that cannot be opened, in every job: its failure status, exit 1,
// the path and the system's reason on standard error, and no file anywhere.
TEST(Cli, SourceThatCannotBeOpenedLeavesNothingBehind) {
  const struct {
    const char* source;
    bool folder;
    const char* status;
  } cases[] = {
      {"absent.sl2", false, " ! error JobSl: 53. File not found"},
      {"absent.SL3", false, " ! error JobSl: 53. File not found"},
      {"absent.csv", false, " ! error JobCsv: 53: File not found"},
      {"help", false, " ! error JobCsv: 53: File not found"},
      {"absent.log", false, " ! error JobLog: 53: File not found"},
      {"absent.mp", false, " * specify the source file in 'polish' format to continue"},
      {"lake.sl2", true, " ! error JobSl: 75. Path/File access error"},
      {"lake.csv", true, " ! error JobCsv: 75: Path/File access error"},
      {"boat.log", true, " ! error JobLog: 75: Path/File access error"},
      {"lake.mp", true, " ! error ReadShp: 75. Path/File access error"},
  };
  for (const auto& c : cases) {
    Cli cli;
    const std::string out = cli.dir.file("out");
    std::filesystem::create_directory(out);
    const std::string src = cli.dir.file(c.source);
    if (c.folder) std::filesystem::create_directory(src);
    const Result r = cli.run({"--lang", "ENG", "--target-path", out, src});
    EXPECT_EQ(r.exit, 1) << c.source;
    EXPECT_EQ(r.lastLine(), c.status) << c.source;
    const std::string reason = c.folder ? ": Is a directory\n" : ": No such file or directory\n";
    EXPECT_NE(r.err.find(src + reason), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(out)) << c.source;
    // The MP job writes beside its source: nothing there either.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(cli.dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 2u) << c.source;  // standard output and error
  }
}

// A source the user may not read: its status and the system's reason.
TEST(Cli, SourceWithoutPermissionNamesIt) {
  Cli cli;
  const std::string src = cli.dir.file("locked.csv");
  WriteFile(src, "a;b\r\n");
  std::filesystem::permissions(src, std::filesystem::perms::none);
  std::FILE* probe = std::fopen(src.c_str(), "rb");
  if (probe) {
    std::fclose(probe);
    GTEST_SKIP() << "this user reads files without permission";
  }
  const std::string out = cli.dir.file("out");
  std::filesystem::create_directory(out);
  const Result r = cli.run({"--lang", "ENG", "--target-path", out, src});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.lastLine(), " ! error JobCsv: 70: Permission denied");
  EXPECT_NE(r.err.find(src + ": Permission denied\n"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(out));
}

// Refusals whose status is a notice are failures of the run all the same.
TEST(Cli, RefusalsGiveExitStatusOne) {
  Cli cli;
  WriteFile(cli.dir.file("zeros.sl2"), std::string("\x02\0\0\0\0\0\0\0", 8) + std::string(3000, '\0'));
  WriteSurvey(cli.dir.file("lake.sl2"), 3);
  std::filesystem::create_directory(cli.dir.file("lake.csv"));
  WriteFile(cli.dir.file("lake.csv/keep"), "");
  const struct {
    std::string source;
    const char* status;  // start of the last line
  } cases[] = {
      {"", " * select source file..."},
      {cli.dir.file("absent.mp"), " * specify the source file in 'polish' format to continue"},
      {cli.dir.file("zeros.sl2"), " 100"},  // not one frame could be read
      {cli.dir.file("lake.sl2"), " ! error JobSl: "},  // a folder where the point file belongs
  };
  for (const auto& c : cases) {
    const Result r = cli.run({"--lang", "ENG", "--target-path", cli.dir.path(), c.source});
    EXPECT_EQ(r.exit, 1) << c.source << ": " << r.lastLine();
    EXPECT_EQ(r.lastLine().rfind(c.status, 0), 0u) << r.lastLine();
    // An output that cannot be written is named with the system's reason.
    if (c.source == cli.dir.file("lake.sl2")) {
      EXPECT_NE(r.err.find(cli.dir.file("lake.csv") + ": Is a directory\n"), std::string::npos) << r.err;
    }
    // A status that reads " 100... * done" gets its reason on standard error.
    if (c.source == cli.dir.file("zeros.sl2")) {
      EXPECT_NE(r.err.find("no point written: no frame of the recording could be read\n"), std::string::npos) << r.err;
    }
  }
}

// A stop that comes after the job's last poll cut nothing short.
TEST(Cli, ExitStatusOfAStopNamesTheSignalOnlyWhenTheJobWasCutShort) {
  MessageTable eng(kLangEng);
  JobFlags served, late;
  served.StopServed = true;
  EXPECT_EQ(ExitStatus(StartOutcome::Ran, served, eng[Msg::AbortedByUser], eng, SIGTERM), 143);
  EXPECT_EQ(ExitStatus(StartOutcome::Ran, late, " 100%  scan 20 * done", eng, SIGINT), 0);
  EXPECT_EQ(ExitStatus(StartOutcome::Ran, served, " 100%  scan 20 * done", eng, 0), 0);
  late.JobFailed = true;
  EXPECT_EQ(ExitStatus(StartOutcome::Ran, late, " 100%  scan 20 * done", eng, SIGINT), 1);
}

#ifndef _WIN32
// Signals of a POSIX terminal (a test cannot send them to a Windows program).

// Frames every 32000 bytes with their samples left as holes, so the job takes
// long enough to be interrupted.
void WriteLongSparseRecording(const std::string& path) {
  constexpr int64_t kStep = 32000;
  constexpr int64_t kFrames = 40000;  // about 1.3 GB
  std::FILE* f = OpenFile(path, "wb");
  ASSERT_TRUE(f);
  const uint8_t header[8] = {2, 0, 0, 0, 0, 0, 0, 0};
  std::fwrite(header, 1, 8, f);
  for (int64_t i = 0; i < kFrames; ++i) {
    slb::FrameSpec s;
    s.frameIndex = static_cast<int32_t>(i);
    s.gridEasting = 4200000 + static_cast<int32_t>(i);
    s.gridNorthing = 7500000;
    s.depthFt = 10;
    s.packetSizeField = 1920;
    s.frameSizeField = static_cast<int16_t>(kStep);
    const auto bytes = slb::EncodeFrame(2, s, static_cast<uint32_t>(8 + i * kStep));
    SeekFile(f, 8 + i * kStep, SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
  }
  SeekFile(f, 8 + kFrames * kStep - 1, SEEK_SET);
  std::fputc(0, f);
  std::fclose(f);
}

// Ctrl-C, SIGTERM and SIGHUP act as the stop button: the files are written as
// a stop writes them, and the exit status names the signal.
TEST(Cli, StopSignalsStopTheJobAndKeepItsFiles) {
  if (!ChildProcess::canSignal()) GTEST_SKIP() << "no signals to send on this platform";
#ifdef SIGHUP
  const std::pair<int, int> cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
#else
  const std::pair<int, int> cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
#endif
  Cli cli;
  const std::string src = cli.dir.file("long.sl2");
  WriteLongSparseRecording(src);
  for (const auto& [signal, exit] : cases) {
    const std::string points = cli.dir.file("long.csv");
    std::filesystem::remove(FsPath(points));
    const auto child = cli.start({"--set", "DistDiff=0", "--lang", "ENG", "--target-path", cli.dir.path(), src});
    // The first status line shows that the job has begun.
    for (int i = 0; i < 2000 && ReadFile(cli.dir.file("stderr")).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(child->signal(signal));
    const Result r = cli.wait(*child);
    EXPECT_EQ(r.exit, exit) << signal << ": " << r.out;
    EXPECT_EQ(r.lastLine(), " * processing aborted by user");
    const std::string text = ReadFile(points);
    const auto lines = std::count(text.begin(), text.end(), '\n');
    EXPECT_GT(lines, 1);
    EXPECT_LT(lines, 40001);
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
  }
}

// A settings file is small: what is not (a device, an endless line, a huge
// file) is refused by name, and a stop ends the wait for a pipe's writer.
TEST(Cli, SettingsFileIsReadWithABound) {
  Cli cli;
  WriteFile(cli.dir.file("long.ini"), "[Main]\r\nTargetName=" + std::string(5000, 'x') + "\r\n");
  std::string huge;
  while (huge.size() <= (size_t{4} << 20)) huge += "DistDiff=0\r\n";
  WriteFile(cli.dir.file("huge.ini"), huge);
  WriteFile(cli.dir.file("wide.ini"), "; " + std::string(4000, 'x') + "\r\n[Main]\r\nDistDiff=0\r\n");
  WriteFile(cli.dir.file("a.csv"), "55.1,37.1,3\r\n");
  const struct {
    std::string file;
    std::string err;
  } cases[] = {
      {"/dev/zero", "sondrex-cli: --settings: /dev/zero: more than 4 MiB: not a settings file\n"},
      {cli.dir.file("huge.ini"), "sondrex-cli: --settings: " + cli.dir.file("huge.ini") + ": more than 4 MiB: not a settings file\n"},
      {cli.dir.file("long.ini"),
       "sondrex-cli: --settings: " + cli.dir.file("long.ini") + ": line 2 is longer than 4096 bytes: not a settings file\n"},
  };
  for (const auto& c : cases) {
    const Result r = cli.run({"--settings", c.file, "--target-path", cli.dir.file("out"), cli.dir.file("a.csv")});
    EXPECT_EQ(r.exit, 2) << c.file;
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(std::filesystem::exists(FsPath(cli.dir.file("out")))) << c.file;
  }
  // A line of 4000 bytes is within the bound.
  EXPECT_EQ(cli.run({"--settings", cli.dir.file("wide.ini"), "--target-path", cli.dir.file("out"), cli.dir.file("a.csv")})
                .exit,
            0);

  const std::string pipe = cli.dir.file("pipe.ini");
  std::string out;
  ASSERT_EQ(RunShell("mkfifo " + ShellQuoted(pipe), out), 0);
  const auto child = cli.start({"--lang", "ENG", "--settings", pipe, cli.dir.file("a.csv")});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(child->signal(SIGINT));
  const Result r = cli.wait(*child);
  EXPECT_EQ(r.exit, 130);
  EXPECT_EQ(r.lastLine(), " * processing aborted by user");
}

#endif  // _WIN32

// `sondrex-cli ... 2>&1 | head -1`: the reader of the status goes away, the job goes on.
TEST(Cli, ClosedStandardErrorDoesNotEndTheJob) {
  Cli cli;
  const std::string src = cli.dir.file("lake.sl2");
  WriteSurvey(src, 20);
  ChildProcess child({SONDREX_CLI_PATH, "--set", "DistDiff=0", "--target-path", cli.dir.path(), src}, "", "");
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.wait(), 0);
  const std::string points = ReadFile(cli.dir.file("lake.csv"));
  EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 21);
}

// Standard error is the status channel: the off-screen pictures say nothing
// about the missing desktop session there.
TEST(Cli, OffscreenPicturesAddNothingToStandardError) {
#ifndef SONDREX_WITH_QTIMAGE
  GTEST_SKIP() << "sondrex-cli built without Qt draws no pictures";
#else
  Cli cli;
  const std::string src = cli.dir.file("lake.sl2");
  WriteSurvey(src, 5);
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = runtimeDir ? runtimeDir : "";
  UnsetEnv("XDG_RUNTIME_DIR");
  const Result r = cli.run({"--set", "MakeGraf=1", "--target-path", cli.dir.path(), src});
  if (runtimeDir) SetEnv("XDG_RUNTIME_DIR", saved);
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err.find("QStandardPaths"), std::string::npos) << r.err;
  EXPECT_TRUE(FileExists(cli.dir.file("lake_bad.txt")));
#endif
}

// With the display on, a range that drops from 100 m to 1 m between two scans
// cuts only that scan's review short: the job ends well with every point.
TEST(Cli, RangeDropWithTheDisplayOnKeepsTheJobGoing) {
#ifndef SONDREX_WITH_QTIMAGE
  GTEST_SKIP() << "sondrex-cli built without Qt draws no pictures";
#else
  Cli cli;
  const std::string src = cli.dir.file("drop.sl2");
  slb::RecordingBuilder b(2);
  const float rangesM[] = {100, 1, 1}, loggedM[] = {90, 0.5f, 0.5f};
  for (int i = 0; i < 3; ++i) {
    slb::FrameSpec f;
    f.channel = 2;
    f.frameIndex = i;
    f.gridEasting = 4200000 + 10 * i;
    f.gridNorthing = 7500000;
    f.depthFt = static_cast<float>(loggedM[i] / 0.30480000376701355);
    f.lowerLimitFt = static_cast<float>(rangesM[i] / 0.30480000376701355);
    f.recordingTime = 1556705554;
    f.elapsedMs = i * 1000;
    f.samples.assign(1000, 3);
    f.samples[850] = 200;
    b.add(f);
  }
  b.writeTo(src);
  const Result r = cli.run({"--set", "MakeGraf=1", "--set", "DistDiff=0", "--target-path", cli.dir.path(), src});
  EXPECT_EQ(r.exit, 0) << r.out << r.err;
  const std::string points = ReadFile(cli.dir.file("drop.csv"));
  EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 3 + 1) << points;  // and the file's own line end
  const std::string report = ReadFile(cli.dir.file("drop_bad.txt"));
  EXPECT_NE(report.find(" 33%  scan 2 ^00:00:01 ! review cut short, own depth row beyond 16 bits, offset  1152\r\n"),
            std::string::npos)
      << report;
#endif
}

}  // namespace
}  // namespace sondrex::test
