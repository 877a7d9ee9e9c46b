#pragma once
// A log job run in a temporary folder: source written in code, outputs read back.
#include <string>

#include "support/test_host.h"

namespace sondrex::test {

struct LogRun {
  TestJob job;
  TempDir dir;

  LogRun() {
    job.host.setControl("TargetPath", dir.path() + "/");
    job.host.setControl("TargetName", "t");
    job.host.setControl("DepthMP", "0x1000");
    job.host.setControl("UseDcm", "0");
  }
  void source(const std::string& name, const std::string& bytes) {
    WriteFile(dir.file(name), bytes);
    job.host.setControl("Source", dir.file(name));
  }
  std::string out(const std::string& suffix) const { return ReadFile(dir.file("t" + suffix)); }
  bool has(const std::string& suffix) const { return FileExists(dir.file("t" + suffix)); }
};

// Lines joined with CR LF, each one ended.
inline std::string CrLf(std::initializer_list<std::string> lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

inline const std::string kPltHead =
    "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
    "0,2,65535,t,0,0,2,8421376\r\n";

}  // namespace sondrex::test
