// sondrex-cli as a user runs it: arguments, outputs, exit status, Ctrl-C.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/files.h"
#include "slbuilder/sl_builder.h"
#include "support/process.h"
#include "support/test_host.h"

namespace sondrex::test {
namespace {

struct Result {
  int exit = -1;
  std::string out;
  std::string err;
  std::string lastLine() const {
    std::string s = out;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    const size_t nl = s.rfind('\n');
    return nl == std::string::npos ? s : s.substr(nl + 1);
  }
};

class Cli {
public:
  // Starts sondrex-cli with its output in files of the temporary folder.
  std::unique_ptr<ChildProcess> start(const std::vector<std::string>& args) {
    std::vector<std::string> all{SONDREX_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    auto child = std::make_unique<ChildProcess>(all, dir.file("stdout"), dir.file("stderr"));
    EXPECT_TRUE(child->started());
    return child;
  }

  Result wait(ChildProcess& child) {
    Result r;
    r.exit = child.wait();
    r.out = ReadFile(dir.file("stdout"));
    r.err = ReadFile(dir.file("stderr"));
    return r;
  }

  Result run(const std::vector<std::string>& args) { return wait(*start(args)); }

  TempDir dir;
};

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

TEST(Cli, HelpListsEveryKey) {
  Cli cli;
  const Result r = cli.run({"--help"});
  EXPECT_EQ(r.exit, 0);
  for (const char* key : {"DistDiff", "DucerX", "DucerY", "UseUTM", "UseHead", "MakeCut", "ScanSkip",
                          "ScanCut", "UseRad", "ViewOzi", "--channel", "--lang", "--target-path"})
    EXPECT_NE(r.out.find(key), std::string::npos) << key;
}

TEST(Cli, UsageErrors) {
  Cli cli;
  EXPECT_EQ(cli.run({}).exit, 2);
  EXPECT_EQ(cli.run({"--set", "NoSuchKey=1", "x.sl2"}).exit, 2);
  EXPECT_EQ(cli.run({"--set", "DistDiff", "x.sl2"}).exit, 2);
  EXPECT_EQ(cli.run({"--channel", "7", "x.sl2"}).exit, 2);
  EXPECT_EQ(cli.run({"--lang", "FRA", "x.sl2"}).exit, 2);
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

TEST(Cli, SettingsFileThenSetThenLanguage) {
  Cli cli;
  const std::string src = cli.dir.file("lake.sl2");
  WriteSurvey(src, 20);
  WriteFile(cli.dir.file("sondrex.ini"),
            "[Main]\r\nDistDiff=1000\r\nUseUTM=1\r\nDefLang=DEU\r\nTargetName=fromini\r\n");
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

TEST(Cli, EmptyKeyOfTheSettingsFileWhateverItsCase) {
  Cli cli;
  const std::string src = cli.dir.file("lake.sl2");
  WriteSurvey(src, 20, 1, 0);  // scans 1 m apart
  WriteFile(cli.dir.file("a.ini"), "[Other]\r\nDistDiff=\r\n[Main]\r\ndistdiff=\r\n");
  Result r = cli.run({"--settings", cli.dir.file("a.ini"), "--target-path", cli.dir.path(), src});
  ASSERT_EQ(r.exit, 0) << r.err;
  std::string points = ReadFile(cli.dir.file("lake.csv"));
  EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 21);  // empty: no distance filter
  WriteFile(cli.dir.file("b.ini"), "[Other]\r\nDistDiff=\r\n[Main]\r\nUseUTM=0\r\n");
  r = cli.run({"--settings", cli.dir.file("b.ini"), "--set", "UseHead=1", "--target-path", cli.dir.path(), src});
  ASSERT_EQ(r.exit, 0) << r.err;
  points = ReadFile(cli.dir.file("lake.csv"));
  EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 11);  // absent: the built-in 1 m, every other scan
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

TEST(Cli, CtrlCStopsTheJobAndKeepsItsFiles) {
  if (!ChildProcess::canInterrupt()) GTEST_SKIP() << "no Ctrl-C signal to send on this platform";
  Cli cli;
  const std::string src = cli.dir.file("long.sl2");
  WriteLongSparseRecording(src);
  const std::string points = cli.dir.file("long.csv");
  const auto child = cli.start({"--set", "DistDiff=0", "--lang", "ENG", "--target-path", cli.dir.path(), src});
  // The point file is created when the job starts.
  for (int i = 0; i < 2000 && !std::filesystem::exists(FsPath(points)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(child->interrupt());
  const Result r = cli.wait(*child);
  EXPECT_EQ(r.exit, 130) << r.out;
  EXPECT_EQ(r.lastLine(), " * processing aborted by user");
  const std::string text = ReadFile(points);
  const auto lines = std::count(text.begin(), text.end(), '\n');
  EXPECT_GT(lines, 1);
  EXPECT_LT(lines, 40001);
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
}

}  // namespace
}  // namespace sondrex::test
