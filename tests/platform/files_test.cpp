// File names in any language, the separator and drive roots, and the
// failures every platform reports alike.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#ifndef _WIN32
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#endif

#include "core/settings_file.h"
#include "platform/files.h"
#include "support/test_host.h"

namespace sondrex::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLakeFolder = "Озеро Größe";

TEST(PlatformFiles, FolderAndFileNamesInAnyLanguage) {
  TempDir dir;
  const std::string folder = dir.file(kLakeFolder);
  ASSERT_TRUE(fs::create_directories(FsPath(folder)));
  const std::string file = folder + "/глубины.txt";
  std::FILE* f = OpenFile(file, "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("3.05\r\n", f);
  std::fclose(f);
  EXPECT_EQ(ReadFile(file), "3.05\r\n");
  std::string listed;
  for (const auto& e : fs::directory_iterator(FsPath(folder))) listed += Utf8Path(e.path().filename());
  EXPECT_EQ(listed, "глубины.txt");
  EXPECT_EQ(Utf8Path(FsPath(folder).filename()), kLakeFolder);
}

TEST(PlatformFiles, OpenFailuresAreAlikeEverywhere) {
  TempDir dir;
  fs::create_directory(FsPath(dir.file("taken.csv")));
  const struct {
    std::string path;
    int err;
  } cases[] = {
      {dir.file("missing/a.txt"), ENOENT},
      {dir.file("taken.csv"), EISDIR},
      {dir.file(std::string(300, 'n')), ENAMETOOLONG},
  };
  for (const auto& c : cases) {
    errno = 0;
    std::FILE* f = OpenFile(c.path, "wb");
    EXPECT_EQ(f, nullptr) << c.path;
    if (f) std::fclose(f);
    EXPECT_EQ(errno, c.err) << c.path;
  }
}

TEST(PlatformFiles, SeeksPastTwoGib) {
  TempDir dir;
  const std::string path = dir.file("big.bin");
  std::FILE* f = OpenFile(path, "wb");
  ASSERT_NE(f, nullptr);
  const int64_t far = (int64_t{1} << 31) + 10;
  ASSERT_EQ(SeekFile(f, far, SEEK_SET), 0);
  std::fputc('x', f);
  ASSERT_EQ(std::fclose(f), 0);
  EXPECT_EQ(fs::file_size(FsPath(path)), static_cast<uintmax_t>(far + 1));
}

// sondrex-cli given names in another language: the same files as under a plain name.
TEST(PlatformFiles, CommandLineInAFolderOfAnyName) {
  TempDir dir;
  const std::string log = "lat;lon;depth\r\n55.1;37.1;3.05\r\n55.2;37.2;3.07\r\n55.3;37.3;3.30\r\n";
  for (const std::string& folder : {std::string("plain"), std::string(kLakeFolder)}) {
    fs::create_directories(FsPath(dir.file(folder)));
    WriteFile(dir.file(folder + "/track.csv"), log);
    const CliRun r = RunCli({"--lang", "ENG", "--target-path", dir.file(folder + "/вывод"), "--target-name", "озеро",
                             dir.file(folder + "/track.csv")});
    EXPECT_EQ(r.exitCode, 0) << folder << ": " << r.output;
  }
  for (const char* name : {"/вывод/озеро.txt", "/вывод/озеро.mp"}) {
    ASSERT_TRUE(FileExists(dir.file(std::string(kLakeFolder) + name))) << name;
    EXPECT_EQ(ReadFile(dir.file(std::string(kLakeFolder) + name)), ReadFile(dir.file(std::string("plain") + name)));
  }
  EXPECT_TRUE(FileExists(dir.file(std::string(kLakeFolder) + "/вывод/озеро.plt")));
}

// A settings file beside the program, also in a drive root, with one separator.
TEST(PlatformFiles, SettingsFileBesideTheProgram) {
#ifdef _WIN32
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\sondrex.exe", "C:\\sondrex.ini"},
      {"D:\\Программы\\sondrex\\sondrex.exe", "D:\\Программы\\sondrex\\sondrex.ini"},
      {"\\\\boat\\share\\sondrex.exe", "\\\\boat\\share\\sondrex.ini"},
  };
#else
  const std::pair<const char*, const char*> cases[] = {
      {"/sondrex", "/sondrex.ini"},
      {"/opt/Программы/sondrex/sondrex", "/opt/Программы/sondrex/sondrex.ini"},
  };
#endif
  for (const auto& [program, ini] : cases) EXPECT_EQ(BesideProgram(program, ".ini"), ini) << program;
}

// Settings stay beside a program whose folder can be written; an installed
// program's folder cannot, and the user's folder takes them.
TEST(PlatformFiles, SettingsFolderIsTheProgramsWhileWritableElseTheUsers) {
  struct Case {
    bool writable;
    const char* user;
    const char* folder;
  };
  const Case cases[] = {
      {true, "/home/a/.config/sondrex", "/opt/sondrex"},
      {false, "/home/a/.config/sondrex", "/home/a/.config/sondrex"},
      {false, "", "/opt/sondrex"},
      {true, "", "/opt/sondrex"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SettingsFolderFor("/opt/sondrex", c.writable, c.user), c.folder) << c.writable << " " << c.user;
}

// Tried, not guessed: a folder that takes a new file, and ones that do not;
// the try leaves nothing behind.
TEST(PlatformFiles, FolderWritableIsTried) {
  TempDir dir;
  EXPECT_TRUE(FolderWritable(dir.path()));
  EXPECT_TRUE(fs::is_empty(FsPath(dir.path())));
  EXPECT_FALSE(FolderWritable(dir.file("missing")));
  WriteFile(dir.file("a.txt"), "x");
  EXPECT_FALSE(FolderWritable(dir.file("a.txt")));
#ifndef _WIN32
  // Not even root makes a file here.
  EXPECT_FALSE(FolderWritable("/proc"));
#endif
}

// A program whose folder takes no file keeps its settings and help in the
// user's folder, made for it; a writable one beside itself.
TEST(PlatformFiles, SettingsOfAProgramInAFolderNotWritableGoToTheUsersFolder) {
  TempDir dir;
#ifndef _WIN32
  const char* before = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = before ? before : "";
  setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
  EXPECT_EQ(UserProgramFolder(), dir.file("config") + "/sondrex");
  EXPECT_EQ(SettingsPath("/proc/sondrex", ".ini"), dir.file("config") + "/sondrex/sondrex.ini");
#endif
  const std::string user = UserProgramFolder();
  ASSERT_FALSE(user.empty());
  EXPECT_EQ(Utf8Path(FsPath(user).filename()), "sondrex");
  const std::string program = Utf8Path(FsPath(dir.file("no such folder")) / "sondrex.exe");
  EXPECT_EQ(SettingsPath(program, ".txt"), Utf8Path(FsPath(user) / "sondrex.txt"));
  EXPECT_TRUE(fs::is_directory(FsPath(user)));
  const std::string beside = Utf8Path(FsPath(dir.path()) / "sondrex.exe");
  EXPECT_EQ(SettingsPath(beside, ".ini"), BesideProgram(beside, ".ini"));
#ifndef _WIN32
  if (before)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
#endif
}


#ifndef _WIN32
// A program started with a stream closed: the first file it opens would take
// that number, and what it writes there (the progress) would land in it.
TEST(PlatformFiles, ClosedStandardStreamsAreOpenedOnTheNullDevice) {
  TempDir dir;
  const std::string path = dir.file("lake.csv");
  for (int closed : {0, 1, 2}) {
    EXPECT_EXIT(
        {
          ::close(closed);
          OpenClosedStandardStreams();
          const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
          std::_Exit(fd > 2 && ::fcntl(closed, F_GETFD) != -1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "fd " << closed;
  }
}

// A stop sent twice at once (timeout(1) signals the program and then its
// process group) is one stop; a second one later is the second stop.
TEST(PlatformFiles, AStopSentTwiceAtOnceCountsOnce) {
  EXPECT_EXIT(
      {
        static volatile std::sig_atomic_t stops = 0;
        CatchStopSignals([](int) { stops = stops + 1; });
        ::kill(::getpid(), SIGTERM);
        ::kill(::getpid(), SIGTERM);
        const int once = stops;
        ::usleep(100000);  // beyond one sending
        ::kill(::getpid(), SIGTERM);
        std::_Exit(once == 1 && stops == 2 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace sondrex::test
