#pragma once
// A run-time failure with the code and description the status line shows.
#include <stdexcept>
#include <string>

namespace sondrex {

class Failure : public std::runtime_error {
public:
  Failure(int code, const std::string& description)
      : std::runtime_error(description), code_(code) {}
  int code() const { return code_; }

private:
  int code_;
};

// The codes the jobs report, numbered as the original runtime numbered them.
enum FailureCode : int {
  kFailOverflow = 6,
  kFailOutOfRange = 9,
  kFailTypeMismatch = 13,
  kFailFileNotFound = 53,
  kFailInputPastEnd = 62,
  kFailPermissionDenied = 70,
  kFailPathFileAccess = 75,
  kFailPathNotFound = 76,
};

}  // namespace sondrex
