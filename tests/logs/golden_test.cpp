// Golden files: each folder of tests/data/logs holds a source (in/), the
// command-line arguments (args) and every file the run must leave (expected/,
// byte for byte, with the final status and exit code in expected/status).
// The CSV job dates its points by the clock: where a track line of an
// expected PLT ends in ",*,*,*" its three date fields are checked to agree
// with each other instead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "formats/plt_writer.h"
#include "support/process.h"
#include "support/test_host.h"

namespace sondrex::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

// The three date fields of a PLT point line agree: OLE days, dd-Mmm-yy, hh:mm:ss.
bool DateFieldsAgree(const std::string& fields) {
  double ole = 0;
  char date[16] = {}, time[16] = {};
  if (std::sscanf(fields.c_str(), "%lf,%15[^,],%15s", &ole, date, time) != 3) return false;
  const int64_t seconds = static_cast<int64_t>(std::llround((ole - 25569) * 86400));
  return PltOleDateText(seconds) == fields.substr(0, fields.find(',')) && PltDateText(seconds) == date &&
         PltTimeText(seconds) == time;
}

void ExpectSameFile(const std::string& name, const std::string& expected, const std::string& actual) {
  if (expected.find(",*,*,*\r\n") == std::string::npos) {
    EXPECT_EQ(actual, expected) << name;
    return;
  }
  const auto want = SplitCrLf(expected), got = SplitCrLf(actual);
  ASSERT_EQ(got.size(), want.size()) << name << "\n" << actual;
  for (size_t k = 0; k < want.size(); ++k) {
    const size_t mask = want[k].rfind(",*,*,*");
    if (mask == std::string::npos || mask + 6 != want[k].size()) {
      EXPECT_EQ(got[k], want[k]) << name << " line " << k + 1;
      continue;
    }
    EXPECT_EQ(got[k].substr(0, mask + 1), want[k].substr(0, mask + 1)) << name << " line " << k + 1;
    EXPECT_TRUE(DateFieldsAgree(got[k].substr(std::min(got[k].size(), mask + 1)))) << name << ": " << got[k];
  }
}

std::set<std::string> FilesUnder(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files.insert(fs::relative(e.path(), root).generic_string());
  return files;
}

TEST(GoldenFiles, EveryCaseThroughTheCommandLine) {
  const fs::path data = fs::path(SONDREX_TEST_DATA_DIR) / "logs";
  int cases = 0;
  for (const auto& entry : fs::directory_iterator(data)) {
    if (!entry.is_directory()) continue;
    ++cases;
    const fs::path caseDir = entry.path();
    const std::string name = caseDir.filename().string();
    TempDir work;
    fs::create_directories(work.file("in"));
    fs::create_directories(work.file("out"));
    std::string source;
    for (const auto& f : fs::directory_iterator(caseDir / "in")) {
      source = f.path().filename().string();
      fs::copy_file(f.path(), work.file("in/" + source));
    }
    std::string args = ReadFile((caseDir / "args").string());
    while (!args.empty() && (args.back() == '\n' || args.back() == '\r')) args.pop_back();

    const CliRun run = RunCli(args + " --target-path " + ShellQuoted(work.file("out/")) + " --target-name out " +
                              ShellQuoted(work.file("in/" + source)));
    std::string output = run.output;
    while (!output.empty() && output.back() == '\n') output.pop_back();
    const std::string last = output.substr(output.rfind('\n') == std::string::npos ? 0 : output.rfind('\n') + 1);
    const int exitCode = run.exitCode;
    EXPECT_EQ(last + "\nexit " + std::to_string(exitCode) + "\n", ReadFile((caseDir / "expected/status").string()))
        << name;

    std::set<std::string> expected = FilesUnder(caseDir / "expected");
    expected.erase("status");
    std::set<std::string> actual = FilesUnder(work.path());
    actual.erase("in/" + source);
    EXPECT_EQ(actual, expected) << name;
    for (const std::string& file : expected)
      if (actual.count(file))
        ExpectSameFile(name + "/" + file, ReadFile((caseDir / "expected" / file).string()), ReadFile(work.file(file)));
  }
  EXPECT_GE(cases, 4);
}

}  // namespace
}  // namespace sondrex::test
