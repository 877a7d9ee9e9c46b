// Outputs written under a temporary name and renamed when complete, never
// over the source, reports removed when a run has none.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/output_file.h"
#include "platform/files.h"
#include "support/test_host.h"

namespace sondrex::test {
namespace {

namespace fs = std::filesystem;

// Counts whatever stands in the folder, subfolders and temporary files included, so a test can
// tell that nothing was left behind without knowing the temporary name.
size_t EntriesIn(const std::string& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // A directory iterator gives no fixed order; the tests compare whole lists, so they need one.
  std::sort(names.begin(), names.end());
  return names;
}

// A temporary name for finalPath as the process pid would have made it.
std::string TempOfProcess(const std::string& finalPath, long long pid) {
  // The prefix holds the number of this process and ends in a dash. That dash has to go first:
  // otherwise rfind would stop at it and the process number would stay in the name, in front of
  // pid.
  std::string prefix = TemporaryNamePrefix(finalPath);
  prefix.resize(prefix.size() - 1);                         // "sondrex-TAG-PID"
  prefix.resize(prefix.rfind('-') + 1);                     // "sondrex-TAG-"
  return fs::path(finalPath).parent_path().string() + "/" + prefix + std::to_string(pid) + "-a1b2c3.tmp";
}

TEST(OutputFile, FinalNameHoldsTheOldFileUntilCommit) {
  TempDir dir;
  const std::string path = dir.file("lake.txt");
  WriteFile(path, "old\r\n");
  {
    OutputFile out(path);
    out.write("new");
    out.write('\n');
    EXPECT_EQ(ReadFile(path), "old\r\n");
    // The second entry is the temporary file, which stands in the same folder as the final name
    // until the commit.
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
    out.commit();
  }
  EXPECT_EQ(ReadFile(path), "new\n");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(OutputFile, AnOutputNeverCommittedLeavesTheEarlierFileWhole) {
  TempDir dir;
  const std::string path = dir.file("lake.mp");
  WriteFile(path, "whole");
  {
    // No commit follows, so the end of this block is what has to remove the temporary file and
    // leave the old text alone.
    OutputFile out(path);
    out.write("half a li");
  }
  EXPECT_EQ(ReadFile(path), "whole");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(OutputFile, TwoOutputsIntoOneNameNeverMix) {
  TempDir dir;
  const std::string path = dir.file("a.txt");
  OutputFile first(path), second(path);
  first.write("first run");
  second.write("second");
  // Both outputs are open at once, each with its own temporary file. The later commit replaces the
  // earlier one as a whole, so the text is that of first although second was written after it.
  second.commit();
  first.commit();
  EXPECT_EQ(ReadFile(path), "first run");
}

TEST(OutputFile, TheSourceIsNeverReplaced) {
  TempDir dir;
  const std::string source = dir.file("track.txt");
  WriteFile(source, "Latitude,Longitude,Depth\r\n");
  fs::create_directory(dir.file("sub"));
  MakeLink(source, dir.file("link.txt"));
  // Three ways to name the same file: its own path, a detour through a folder and a link. A
  // comparison of the path texts would catch only the first. The message uses the last part of the
  // name asked for, so the link is reported as link.txt.
  const struct {
    std::string output;
    const char* text;
  } cases[] = {
      {source, "File already exists: track.txt is the source"},
      {dir.file("sub/../track.txt"), "File already exists: track.txt is the source"},
      {dir.file("link.txt"), "File already exists: link.txt is the source"},
  };
  for (const auto& c : cases) {
    try {
      OutputFile out(c.output, source);
      // Reached only when the constructor accepted the source; the refusal has to come before
      // anything is written.
      ADD_FAILURE() << c.output;
    } catch (const Failure& f) {
      EXPECT_EQ(f.code(), kFailFileExists);
      EXPECT_STREQ(f.what(), c.text);
    }
  }
  EXPECT_EQ(ReadFile(source), "Latitude,Longitude,Depth\r\n");
  // These are the source, the folder and the link; a refused output leaves no temporary file.
  EXPECT_EQ(EntriesIn(dir.path()), 3u);
  EXPECT_NO_THROW(OutputFile(dir.file("track.plt"), source));
}

TEST(OutputFile, FailuresCarryTheirCause) {
  TempDir dir;
  fs::create_directory(dir.file("taken.txt"));
  const struct {
    std::string path;
    int code;
  } cases[] = {
      {dir.file("missing/a.txt"), kFailPathNotFound},
      {dir.file("taken.txt"), kFailPathFileAccess},  // a folder stands in its place
      {dir.file(std::string(256, 'n')), kFailPathFileAccess},  // name too long
  };
  // Opening, writing and committing all stand inside the try, so a case passes whichever of these
  // steps finds the problem. What counts is the code, and that no temporary file remains beside
  // the folder taken.txt.
  for (const auto& c : cases) {
    try {
      OutputFile out(c.path);
      out.write("x");
      out.commit();
      ADD_FAILURE() << c.path;
    } catch (const Failure& f) {
      EXPECT_EQ(f.code(), c.code) << c.path << ": " << f.what();
    }
  }
  EXPECT_TRUE(fs::is_directory(dir.file("taken.txt")));
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(OutputFile, AnEmptyReportRemovesTheOldOne) {
  TempDir dir;
  const std::string report = dir.file("lake_bad.txt");
  WriteFile(report, "zero depth in line 4\r\n");
  {
    OutputFile out(report);
    // Nothing was written, so the commit deletes the report of an earlier run instead of putting
    // an empty file in its place.
    out.commitUnlessEmpty();
  }
  EXPECT_FALSE(FileExists(report));
  {
    OutputFile out(report);
    out.write("zero depth in line 9\r\n");
    out.commitUnlessEmpty();
  }
  EXPECT_EQ(ReadFile(report), "zero depth in line 9\r\n");
}

// The temporary name does not grow with the final one: every name a folder
// entry can hold works.
TEST(OutputFile, TheLongestLegalNameWorks) {
#ifdef _WIN32
  GTEST_SKIP() << "the folder and a 255-character name exceed MAX_PATH";
#endif
  TempDir dir;
  // 251 letters and ".csv" make 255 characters. A temporary name built by adding to this one would
  // be too long for a folder entry.
  const std::string path = dir.file(std::string(251, 'n') + ".csv");
  EXPECT_LT(TemporaryNamePrefix(path).size(), 48u);
  OutputFile out(path);
  out.write("55.1,37.1,3.05\r\n");
  out.commit();
  EXPECT_EQ(ReadFile(path), "55.1,37.1,3.05\r\n");
}

TEST(OutputFile, AFileWithoutWritePermissionIsNotReplaced) {
  TempDir dir;
  const std::string path = dir.file("sondrex.ini");
  WriteFile(path, "[Main]\r\n");
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  try {
    OutputFile out(path, {}, OutputFile::Commit::Now);
    ADD_FAILURE() << "opened";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code(), kFailPermissionDenied);
  }
  // Windows does not delete a read-only file, so the permission comes back before the folder goes
  // out of scope.
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(ReadFile(path), "[Main]\r\n");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

// What a dead process left of this output goes; what a live one writes, and
// the temporary files of other names, stay.
TEST(OutputFile, TemporaryFilesOfADeadProcessAreRemoved) {
  TempDir dir;
  const std::string path = dir.file("lake.csv");
  constexpr long long kNoProcess = 2147483000;  // beyond any process number in use
  ASSERT_FALSE(ProcessRuns(kNoProcess));
  const std::string dead = TempOfProcess(path, kNoProcess);
  const std::string deadOther = TempOfProcess(dir.file("lake.plt"), kNoProcess);
  // This name carries the number of the running test process, so it counts as the work of a live
  // process and has to survive, although it belongs to the same output as dead.
  const std::string mine = TempOfProcess(path, ProcessId());
  for (const std::string& f : {dead, deadOther, mine}) WriteFile(f, "left");
  {
    OutputFile out(path);
    out.write("55.1,37.1,3.05\r\n");
    out.commit();
  }
  EXPECT_FALSE(FileExists(dead));
  EXPECT_TRUE(FileExists(deadOther));
  EXPECT_TRUE(FileExists(mine));
  EXPECT_EQ(ReadFile(path), "55.1,37.1,3.05\r\n");
}

TEST(OutputFile, TheAbruptExitRemovesTheTemporaryFilesOfOpenOutputs) {
#ifdef _WIN32
  GTEST_SKIP() << "a file removed while open leaves its folder with the last handle, at the exit";
#endif
  TempDir dir;
  OutputFile points(dir.file("lake.csv"));
  points.write("55.1,37.1,3.05\r\n");
  ScratchFile track(dir.file("lake.plt"));
  track.write("55.1,37.1");
  const std::string lock = dir.file("lake.lock");
  WriteFile(lock, "");
  OutputFile done(dir.file("lake.mp"));
  // A plain commit keeps an empty output, unlike commitUnlessEmpty, so lake.mp exists and is no
  // longer temporary when the removal runs.
  done.commit();
  {
    // The registration ends with this block. The file made under that name afterwards must
    // therefore stay.
    RemovedOnAbruptExit gone(dir.file("other.lock"));
  }
  WriteFile(dir.file("other.lock"), "");
  // Two temporary files, lake.lock, lake.mp and other.lock. The removal below takes the first
  // three while points and track are still open.
  ASSERT_EQ(EntriesIn(dir.path()), 5u);
  RemovedOnAbruptExit lockGoesToo(lock);
  RemoveTemporaryOutputsNow();
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"lake.mp", "other.lock"}));
}

// A batch: the outputs stand under their final names only at its end, all
// of them, or, after one could not be written, none.
TEST(OutputBatch, OutputsAreRenamedTogetherAtTheEnd) {
  TempDir dir;
  WriteFile(dir.file("lake.csv"), "old points");
  WriteFile(dir.file("lake_bad.txt"), "old report");
  // The outputs are not handed the batch; they join it because it exists when they commit, so it
  // has to be made before them.
  OutputBatch batch;
  OutputFile points(dir.file("lake.csv"));
  points.write("new points");
  points.commit();
  OutputFile report(dir.file("lake_bad.txt"));
  report.commitUnlessEmpty();
  // Commit::Now keeps the settings out of the batch: they are in place at once, while the points
  // and the removal of the old report wait for finish.
  OutputFile settings(dir.file("sondrex.ini"), {}, OutputFile::Commit::Now);
  settings.write("[Main]");
  settings.commit();
  EXPECT_EQ(ReadFile(dir.file("lake.csv")), "old points");
  EXPECT_EQ(ReadFile(dir.file("lake_bad.txt")), "old report");
  EXPECT_EQ(ReadFile(dir.file("sondrex.ini")), "[Main]");
  EXPECT_TRUE(batch.finish());
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"lake.csv", "sondrex.ini"}));
  EXPECT_EQ(ReadFile(dir.file("lake.csv")), "new points");
}

TEST(OutputBatch, AnOutputThatCannotBeWrittenDropsThemAll) {
  TempDir dir;
  WriteFile(dir.file("lake.csv"), "old points");
  WriteFile(dir.file("lake_bad.txt"), "old report");
  OutputBatch batch;
  OutputFile points(dir.file("lake.csv"));
  points.write("new points");
  points.commit();
  OutputFile report(dir.file("lake_bad.txt"));
  report.commitUnlessEmpty();
  EXPECT_THROW(OutputFile(dir.file("echo/12.bmp")), Failure);  // no such folder
  // The exception was caught above, yet the batch remembers the failed output. It drops the points
  // already committed to it and also keeps the old report, which the empty one would have removed.
  EXPECT_FALSE(batch.finish());
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"lake.csv", "lake_bad.txt"}));
  EXPECT_EQ(ReadFile(dir.file("lake.csv")), "old points");
  EXPECT_EQ(ReadFile(dir.file("lake_bad.txt")), "old report");
}

TEST(FileLock, ASecondHolderWaitsAndTheFileGoesWithTheLock) {
  TempDir dir;
  const std::string path = TargetLockPath(dir.path() + "/", "lake");
  FileLock first, second;
  ASSERT_EQ(first.tryTake(path), FileLock::Take::Taken);
  // Both locks belong to one process, so the lock has to tell holders apart and not just
  // processes. A busy answer comes back at once; the waiting is left to the caller.
  EXPECT_EQ(second.tryTake(path), FileLock::Take::Busy);
  first.release();
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(second.tryTake(path), FileLock::Take::Taken);
  // Runs with different target names must not block each other, even when one name begins with the
  // other.
  EXPECT_NE(TargetLockPath("", "lake"), TargetLockPath("", "lake2"));
}

}  // namespace
}  // namespace sondrex::test
