// Golden runs of sondrex-cli on small recordings: every file a case writes,
// and its final status and exit code, byte for byte as stored. A case is a
// folder of tests/data/echogram with `args` (the recording, then one
// argument per line) and `expected/` (the files, and `status`).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cli_runner.h"

namespace sondrex::test {
namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(SONDREX_TEST_DATA_DIR) / "echogram";

std::vector<std::string> Lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) lines.push_back(l);
  return lines;
}

std::vector<std::string> Cases() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kCases))
    if (fs::exists(e.path() / "args")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class EchogramGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(EchogramGolden, OutputsAsStored) {
  const fs::path c = kCases / GetParam();
  std::vector<std::string> args = Lines(c / "args");
  ASSERT_FALSE(args.empty());
  const std::string source = (kCases / args.front()).string();
  args.erase(args.begin());
  TempDir out;
  Cli cli;
  args.insert(args.begin(), {"--lang", "ENG"});
  args.insert(args.end(), {"--target-path", out.path() + "/", "--target-name", "out", source});
  const Result r = cli.run(args);
  EXPECT_EQ(r.lastLine() + "\n" + std::to_string(r.exit) + "\n", ReadFile((c / "expected" / "status").string()));

  std::vector<std::string> expected = FilesIn(c / "expected");
  expected.erase(std::remove(expected.begin(), expected.end(), "status"), expected.end());
  ASSERT_EQ(FilesIn(out.path()), expected);
  for (const std::string& name : expected)
    EXPECT_EQ(ReadFile(out.file(name)), ReadFile((c / "expected" / name).string())) << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, EchogramGolden, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace sondrex::test
