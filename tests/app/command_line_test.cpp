// The window's command line, run as a user runs it: a job it starts writes
// what sondrex-cli writes on the same settings; a setting the window cannot
// use is refused before it opens.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/test_host.h"

namespace sondrex::test {
namespace {

namespace fs = std::filesystem;

struct WindowRun {
  int exit = -1;
  std::string out, err;
};

WindowRun RunWindow(const TempDir& dir, const std::string& program, const std::vector<std::string>& args) {
  // A runtime folder of its own: the one-window lock lives there, and another
  // test's window running at the same time would make this one the second.
  const std::string runtime = dir.file("runtime");
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  SetEnv("XDG_RUNTIME_DIR", runtime);
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  ChildProcess child(all, dir.file("stdout"), dir.file("stderr"));
  WindowRun r;
  r.exit = child.wait();
  r.out = ReadFile(dir.file("stdout"));
  r.err = ReadFile(dir.file("stderr"));
  return r;
}

TEST(WindowCommandLine, StartRunsTheJobAsSondrexCliDoes) {
#ifdef _WIN32
  GTEST_SKIP() << "the window's copy needs its DLLs beside it: tools/windows.sh runs the shipped one";
#endif
  const std::string sample = std::string(SONDREX_SAMPLES_DIR) + "/arabia_example.sl2";
  if (!FileExists(sample)) GTEST_SKIP() << "no " << sample;
  TempDir dir;
  // A copy of its own: its settings file and default target are its folder.
  const std::string program = dir.file("sondrex");
  fs::copy_file(SONDREX_WINDOW_PATH, program);
  const WindowRun r = RunWindow(dir, program, {"--set", "DistDiff=0", "--start", sample});
  ASSERT_EQ(r.exit, 0) << r.err;
  const CliRun cli = RunCli(std::vector<std::string>{"--set", "DistDiff=0", "--target-path", dir.file("cli"), sample});
  ASSERT_EQ(cli.exitCode, 0);
  const std::string points = ReadFile(dir.file("arabia_example.csv"));
  EXPECT_GT(std::count(points.begin(), points.end(), '\n'), 300);
  EXPECT_EQ(points, ReadFile(dir.file("cli/arabia_example.csv")));
  // Closing wrote the settings, the command line's among them.
  EXPECT_NE(ReadFile(dir.file("sondrex.ini")).find("DistDiff=0\r\n"), std::string::npos);
}

// The window with --set DefLang shows what a window started in that language
// shows: the captions and messages change with the box, as a user's pick does.
TEST(WindowCommandLine, SetLanguageAppliesItAsTheBoxDoes) {
#ifdef _WIN32
  GTEST_SKIP() << "the system language comes from LC_ALL only on Linux";
#endif
  const struct {
    const char* code;
    const char* systemLocale;  // of that language
    const char* otherLocale;
  } cases[] = {
      {"DEU", "de_DE.UTF-8", "en_US.UTF-8"},
      {"ENG", "en_US.UTF-8", "ru_RU.UTF-8"},
      {"RUS", "ru_RU.UTF-8", "de_DE.UTF-8"},
  };
  TempDir dir;
  // A copy of its own: no settings file beside it, none written by a picture.
  const std::string program = dir.file("sondrex");
  fs::copy_file(SONDREX_WINDOW_PATH, program);
  const auto picture = [&](const char* locale, std::vector<std::string> args, const std::string& png) {
    SetEnv("LC_ALL", locale);
    args.insert(args.end(), {"--set", "TargetPath=/home/angler/lake", "--screenshot", dir.file(png)});
    const WindowRun r = RunWindow(dir, program, args);
    UnsetEnv("LC_ALL");
    EXPECT_EQ(r.exit, 0) << r.err;
    QImage image(QString::fromStdString(dir.file(png)));
    EXPECT_FALSE(image.isNull()) << png;
    return image.convertToFormat(QImage::Format_RGB32);
  };
  for (const auto& c : cases) {
    const QImage started = picture(c.systemLocale, {}, std::string(c.code) + "_started.png");
    const QImage set = picture(c.otherLocale, {"--set", std::string("DefLang=") + c.code},
                               std::string(c.code) + "_set.png");
    const QImage other = picture(c.otherLocale, {}, std::string(c.code) + "_other.png");
    ASSERT_EQ(set.size(), started.size()) << c.code;
    EXPECT_TRUE(set == started) << c.code << ": " << dir.file(std::string(c.code) + "_set.png");
    // The other language's window differs, so the comparison could fail.
    EXPECT_FALSE(other == started) << c.code;
  }
}

TEST(WindowCommandLine, RefusedArgumentsOpenNoWindow) {
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {  // without the line end: Windows' standard error ends lines with CR LF
      {{"--set", "DistDiff=five", "--start"}, "sondrex: --set: DistDiff=five is refused: not a number"},
      {{"--set", "UseUTM=yes"}, "sondrex: --set: UseUTM=yes is refused: a check box takes 0 or 1"},
      {{"--set", "Nope=1"}, "sondrex: --set: unknown key in \"Nope=1\" (see sondrex-cli --help)"},
      {{"--set", "UseEho=7"}, "sondrex: --set: UseEho takes a channel number 0, 2, 5 or 9, not \"7\""},
      {{"--set", "DistDiff"}, "sondrex: --set: expected KEY=VALUE, not \"DistDiff\""},
      {{"--mark", "whale"}, "sondrex: --mark takes relief or fish, not whale"},
      {{"--stat"}, "sondrex: unknown option --stat"},
      {{"a.sl2", "b.sl2"}, "sondrex: one source only, not also b.sl2"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const WindowRun r = RunWindow(dir, SONDREX_WINDOW_PATH, c.args);
    EXPECT_EQ(r.exit, 2) << c.said;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: sondrex [FILE]"), std::string::npos) << r.err;
  }
  TempDir dir;
  const WindowRun help = RunWindow(dir, SONDREX_WINDOW_PATH, {"--help"});
  EXPECT_EQ(help.exit, 0);
  EXPECT_EQ(help.out.rfind("usage: sondrex [FILE]", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--start"), std::string::npos);
}

}  // namespace
}  // namespace sondrex::test
