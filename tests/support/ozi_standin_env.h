#pragma once
// Points the stand-in map library's call log at a fresh file and sets its
// answers, for the life of the object.
#include <cstdlib>
#include <string>
#include <vector>

#include "ozi/ozi_api.h"
#include "support/process.h"
#include "support/test_host.h"

namespace sondrex::test {

inline std::string StandInPath(const char* dir) { return std::string(dir) + "/" + kOziLibraryName; }

struct StandInEnv {
  TempDir dir;
  std::string log = dir.file("calls.txt");
  explicit StandInEnv(const char* running = "1", const char* onMap = "1", const char* nextWp = "1") {
    SetEnv("OZI_STANDIN_LOG", log);
    SetEnv("OZI_STANDIN_RUNNING", running);
    SetEnv("OZI_STANDIN_ON_MAP", onMap);
    SetEnv("OZI_STANDIN_NEXT_WP", nextWp);
  }
  ~StandInEnv() {
    UnsetEnv("OZI_STANDIN_LOG");
    UnsetEnv("OZI_STANDIN_RUNNING");
    UnsetEnv("OZI_STANDIN_ON_MAP");
    UnsetEnv("OZI_STANDIN_NEXT_WP");
  }
  StandInEnv(const StandInEnv&) = delete;
  StandInEnv& operator=(const StandInEnv&) = delete;
  std::vector<std::string> calls() const { return NonEmptyLines(FileExists(log) ? ReadFile(log) : ""); }
};

}  // namespace sondrex::test
