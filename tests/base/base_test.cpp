// The failure type, its status texts and catch ladder, and the text helpers.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "base/failure.h"
#include "base/read_file.h"
#include "base/text.h"
#include "support/test_host.h"

namespace sondrex::test {
namespace {

// The parts are joined exactly as given, so the caller supplies the spaces and the separator.
TEST(Failure, StatusTextJoinsLabelCodeSeparatorAndDescription) {
  EXPECT_EQ(FailureText(" ! error JobCsv: ", 13, ": ", "Type mismatch"), " ! error JobCsv: 13: Type mismatch");
  EXPECT_EQ(FailureText("ошибка IRead ", 61, ": ", "Disk full"), "ошибка IRead 61: Disk full");
}

TEST(Failure, LadderMapsWhatWasThrown) {
  struct Case {
    std::function<void()> work;
    std::string expected;
  } cases[] = {
      {[] {}, ""},
      {[] { throw Failure(kFailOverflow, "Overflow"); }, " ! error GO: 6. Overflow"},
      {[] { throw std::bad_alloc(); }, " ! error GO: 7. Out of memory"},
      {[] { (void)std::vector<int>().at(3); }, " ! error GO: 5. "},
      {[] { throw IoError(ENOSPC); }, " ! error GO: 61. Disk full"},
  };
  for (const Case& c : cases) {
    const std::string text = CatchFailure(" ! error GO: ", ". ", c.work);
    // The description after code 5 is the standard library's own wording, which differs between
    // libraries, so only the start is compared.
    if (c.expected == " ! error GO: 5. ") EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
    else EXPECT_EQ(text, c.expected);
  }
}

TEST(Failure, LadderLetsAJobsOwnSignalsThrough) {
  // Derives from nothing, so a catch-all in the ladder would turn it into a failure text; it has
  // to reach the job's own handler instead.
  struct Stop {};
  EXPECT_THROW(CatchFailure("x", ". ", [] { throw Stop{}; }), Stop);
}

TEST(Failure, ErrnoCauses) {
  // Two causes may share a code: a refused access and a read-only file system both report 70.
  const struct {
    int err;
    int code;
    const char* description;
  } cases[] = {
      {ENOSPC, 61, "Disk full"},           {ENOENT, 76, "Path not found"},
      {EACCES, 70, "Permission denied"},   {EROFS, 70, "Permission denied"},
      {EISDIR, 75, "Path/File access error"},
  };
  for (const auto& c : cases) {
    const IoFailure e = IoFailureFromErrno(c.err);
    EXPECT_EQ(e.code, c.code) << c.err;
    EXPECT_EQ(e.description, c.description) << c.err;
  }
}

TEST(Text, TrimAndCaseFreeCompare) {
  EXPECT_EQ(Trim(" \tkey = 1\t "), "key = 1");
  EXPECT_EQ(Trim("  "), "");
  // The second argument replaces the default set of characters, so with a space alone the leading
  // tab stays.
  EXPECT_EQ(Trim("\tx ", " "), "\tx");
  EXPECT_TRUE(EqualsNoCase("DistDiff", "distdiff"));
  EXPECT_FALSE(EqualsNoCase("DistDiff", "distdif"));
  EXPECT_FALSE(EqualsNoCase("Ä", "ä"));  // ASCII rules only
  EXPECT_TRUE(StartsWithNoCase("[POLYLINE]", "[polyline"));
  // A prefix longer than the text is simply no match.
  EXPECT_FALSE(StartsWithNoCase("[PO", "[polyline"));
  EXPECT_TRUE(EndsWithNoCase("lake.SL2", ".sl2"));
}

TEST(Text, CutsCountCharactersNotBytes) {
  // first and rest together give back the whole text. Three Cyrillic letters take six bytes, so a
  // cut by bytes would split a letter. A count beyond the end takes everything and leaves an empty
  // rest.
  const struct {
    const char* text;
    size_t count;
    const char* first;
    const char* rest;
  } cases[] = {
      {" 97%  scan 3", 3, " 97", "%  scan 3"},
      {"ошибка WriteF: 75", 3, "оши", "бка WriteF: 75"},
      {" пропуск снимка 4", 3, " пр", "опуск снимка 4"},
      {"€uro", 1, "€", "uro"},   // three bytes
      {"a😀b", 2, "a😀", "b"},   // four bytes
      {"ab", 3, "ab", ""},
      {"", 3, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstCharacters(c.text, c.count), c.first) << c.text;
    EXPECT_EQ(AfterCharacters(c.text, c.count), c.rest) << c.text;
  }
}

TEST(ReadWholeFile, ReadsBytesAndSaysWhyNot) {
  TempDir dir;
  // The length is given because the embedded zero would otherwise end the string after one byte.
  WriteFile(dir.file("a.bin"), std::string("a\0b\r\n", 5));
  std::string bytes;
  int err = 0;
  ASSERT_TRUE(ReadWholeFile(dir.file("a.bin"), bytes, &err));
  EXPECT_EQ(bytes, std::string("a\0b\r\n", 5));
  EXPECT_FALSE(ReadWholeFile(dir.file("missing"), bytes, &err));
  EXPECT_EQ(err, ENOENT);
  // On Linux a folder can be opened for reading and fails only at the read, so this error must not
  // pass for an empty file.
  EXPECT_FALSE(ReadWholeFile(dir.path(), bytes, &err));
  EXPECT_EQ(err, EISDIR);
}

}  // namespace
}  // namespace sondrex::test
