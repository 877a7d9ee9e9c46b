// Outputs written under a temporary name and renamed when complete, never
// over the source, reports removed when a run has none.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/output_file.h"
#include "support/test_host.h"

namespace sondrex::test {
namespace {

namespace fs = std::filesystem;

size_t EntriesIn(const std::string& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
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
      ADD_FAILURE() << c.output;
    } catch (const Failure& f) {
      EXPECT_EQ(f.code(), kFailFileExists);
      EXPECT_STREQ(f.what(), c.text);
    }
  }
  EXPECT_EQ(ReadFile(source), "Latitude,Longitude,Depth\r\n");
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
      {dir.file(std::string(300, 'n')), kFailPathFileAccess},  // name too long
  };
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

}  // namespace
}  // namespace sondrex::test
