#pragma once
// Runs the built sondrex-cli with its standard output and error in files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "slbuilder/sl_builder.h"
#include "support/process.h"
#include "support/test_host.h"

namespace sondrex::test {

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

  // The same with a copy of the program elsewhere (beside modules of its own, or none).
  Result runCopy(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    ChildProcess child(all, dir.file("stdout"), dir.file("stderr"));
    return wait(child);
  }

  TempDir dir;
};

// The names in a folder that this program made for its work (temporary
// files and folders, locks), or only those ending in `end`; none where the
// folder is missing.
inline std::vector<std::string> WorkFiles(const std::string& dir, const std::string& end = "") {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), stop; !ec && it != stop; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("sondrex-", 0) == 0 && name.ends_with(end)) names.push_back(name);
  }
  return names;
}

// Waits (a sync with the child, no measured time) until cond holds.
template <class Cond>
bool Eventually(Cond cond) {
  for (int i = 0; i < 20000; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A small Downscan survey: one frame a scan, 2 m east and 1 m north apart.
inline void WriteDownscanSurvey(const std::string& path, int scans) {
  slb::RecordingBuilder b(2);
  for (int i = 0; i < scans; ++i) {
    slb::FrameSpec f;
    f.channel = 2;
    f.frameIndex = i;
    f.gridEasting = 4200000 + 2 * i;
    f.gridNorthing = 7500000 + i;
    f.depthFt = 20.0f;
    f.recordingTime = 1556705554;
    f.elapsedMs = i * 100;
    f.samples.assign(64, 9);
    b.add(f);
  }
  b.writeTo(path);
}

}  // namespace sondrex::test
