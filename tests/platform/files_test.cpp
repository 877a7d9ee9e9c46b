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
