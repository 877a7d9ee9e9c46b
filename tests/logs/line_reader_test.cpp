// Log sources read line by line through a small window: every CR LF, CR or LF
// ends a line, also mixed and across the window's edge; overlong lines are cut.
// Lines split into their fields.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "base/failure.h"
#include "logs/line_reader.h"
#include "logs/log_fields.h"
#include "support/test_host.h"

namespace sondrex::test {
namespace {

using logs::LineReader;

std::vector<std::string> ReadAll(const std::string& path, size_t maxLine) {
  LineReader reader(path, maxLine);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  return lines;
}

TEST(LineReader, EveryKindOfLineEndAlsoMixed) {
  using Lines = std::vector<std::string>;
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b", ""}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b", ""}},
      {"h\r\nCRLF\r\nLF\nLF2\nCR\rend", {"h", "CRLF", "LF", "LF2", "CR", "end"}},
      {"\n\r\n\r\r", {"", "", "", "", ""}},
      {"\n\r", {"", "", ""}},
      {"x\r\r\ny", {"x", "", "y"}},
      {"123456789\r\n12345678\r\n", {"123456789", "12345678", ""}},  // CR LF across the window's edge
  };
  TempDir dir;
  for (size_t maxLine : {size_t{4}, size_t{9}, size_t{10}, LineReader::kLogLineBytes}) {
    for (const auto& c : cases) {
      WriteFile(dir.file("l.txt"), c.bytes);
      Lines expected;
      for (const std::string& l : c.lines) expected.push_back(l.substr(0, maxLine));
      EXPECT_EQ(ReadAll(dir.file("l.txt"), maxLine), expected) << c.bytes << " / " << maxLine;
      int64_t elements = 0;
      ASSERT_TRUE(LineReader::CountElements(dir.file("l.txt"), nullptr, elements));
      EXPECT_EQ(elements, static_cast<int64_t>(c.lines.size())) << c.bytes;
    }
  }
}

TEST(LineReader, FirstLineEndIsRemembered) {
  TempDir dir;
  const struct {
    const char* bytes;
    char end;
  } cases[] = {{"a\r\nb\n", '\r'}, {"a\rb\r\n", '\r'}, {"a\nb\r\n", '\n'}, {"ab", 0}};
  for (const auto& c : cases) {
    WriteFile(dir.file("l.txt"), c.bytes);
    LineReader reader(dir.file("l.txt"));
    std::string_view line;
    reader.next(line);
    EXPECT_EQ(reader.firstLineEnd(), c.end) << c.bytes;
  }
}

TEST(LineReader, MemoryStaysInTheWindowWithoutLineEnds) {
  // /dev/zero never ends a line: the line is cut, the rest dropped, and a
  // count asked to stop stops.
  LineReader reader("/dev/zero", 1 << 12);
  std::string_view line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line.size(), 4096u);
  int blocks = 0;
  int64_t elements = 0;
  EXPECT_FALSE(LineReader::CountElements("/dev/zero", [&] { return ++blocks == 20; }, elements));
  EXPECT_EQ(blocks, 20);
  EXPECT_EQ(elements, 1);
}

TEST(LineReader, SourceFailuresCarryTheirCause) {
  TempDir dir;
  try {
    LineReader reader(dir.file("missing.csv"));
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.code(), kFailFileNotFound);
  }
  std::filesystem::create_directory(dir.file("d.csv"));
  try {
    // A folder opens on POSIX and fails at the first read; Windows refuses it at once.
    LineReader reader(dir.file("d.csv"));
    std::string_view line;
    reader.next(line);
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.code(), kFailPathFileAccess);
    EXPECT_STREQ(f.what(), "Path/File access error");
  }
}

}  // namespace
}  // namespace sondrex::test

namespace sondrex::test {
namespace {

// The fields of a line, cut at every delimiter wherever it lies among the
// bytes (any byte value besides), empty fields and line ends included.
TEST(SplitFields, EveryDelimiterWhereverItLies) {
  const auto reference = [](std::string_view line, char d) {
    std::vector<std::string> out(1);
    for (char c : line) {
      if (c == d) out.emplace_back();
      else out.back() += c;
    }
    return out;
  };
  // Besides the delimiters: the bytes one bit away from them, high bytes, NUL.
  const char alphabet[] = {';', ',', ':', '-', 'a', '7', '.', '\xFF', '\x80', '\xBB', ' ', '\0'};
  uint64_t state = 1469598103934665603ull;
  std::vector<std::string_view> fields;
  for (int k = 0; k < 5000; ++k) {
    std::string line;
    const size_t length = k % 41;
    for (size_t i = 0; i < length; ++i) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      line += alphabet[(state >> 33) % sizeof alphabet];
    }
    for (const char d : {';', ','}) {
      logs::SplitFields(line, d, fields);
      const std::vector<std::string> expected = reference(line, d);
      ASSERT_EQ(fields.size(), expected.size()) << line;
      for (size_t f = 0; f < fields.size(); ++f) ASSERT_EQ(fields[f], expected[f]) << line;
    }
  }
}

}  // namespace
}  // namespace sondrex::test
