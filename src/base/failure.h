#pragma once
// The one failure type of the program: a code and description as the status
// line shows them, the failure of a file operation from errno, and the one
// ladder that turns whatever a job threw into its status text.
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace sondrex {

class Failure : public std::runtime_error {
public:
  Failure(int code, const std::string& description)
      : std::runtime_error(description), code_(code) {}
  int code() const { return code_; }

  // The file it concerns and the reason, for the user beside the status:
  // "lake.sl2: No such file or directory". Empty when it concerns no file.
  const std::string& fileNote() const { return fileNote_; }
  Failure& onFile(std::string_view path, std::string_view reason);

private:
  int code_;
  std::string fileNote_;
};

// Every code the program reports, in the numbering its status texts use.
enum FailureCode : int {
  kFailInvalidCall = 5,       // "Invalid procedure call or argument"
  kFailOverflow = 6,          // "Overflow"
  kFailOutOfMemory = 7,       // "Out of memory"
  kFailOutOfRange = 9,        // "Subscript out of range"
  kFailTypeMismatch = 13,     // "Type mismatch"
  kFailFileNotFound = 53,     // "File not found"
  kFailFileExists = 58,       // "File already exists"
  kFailDiskFull = 61,         // "Disk full"
  kFailInputPastEnd = 62,     // "Input past end of file"
  kFailPermissionDenied = 70, // "Permission denied"
  kFailPathFileAccess = 75,   // "Path/File access error"
  kFailPathNotFound = 76,     // "Path not found"
  kFailInvalidPropertyValue = 380,  // "Invalid property value"
};

// The failure code and description of an errno value.
struct IoFailure {
  int code;
  std::string description;
};
IoFailure IoFailureFromErrno(int err);
// The same as a Failure to throw; err 0 counts as an I/O error. With a path,
// its file note names the path and the system's reason for err.
Failure IoError(int err);
Failure IoError(int err, std::string_view path);
[[noreturn]] void ThrowIoFailure(int err);
[[noreturn]] void ThrowIoFailure(int err, std::string_view path);
// The system's own words for err ("No such file or directory").
std::string SystemReason(int err);

// label + code + separator + description, the form of every failure status.
std::string FailureText(std::string_view label, int code, std::string_view separator,
                        std::string_view description);

// The exception in flight as a Failure: a Failure as it is, bad_alloc as 7,
// any other std::exception as 5 with its text. Call only inside a catch block;
// anything that is no std::exception is thrown on.
Failure CaughtFailure();

// Runs work() and returns the empty text, or the status text of what it threw
// (see CaughtFailure). Exceptions of other types pass through, so a job can
// catch its own signals around it.
// `seen` gets the failure first (the jobs tell the user its file note).
template <class Work, class Seen>
std::string CatchFailure(std::string_view label, std::string_view separator, Work&& work, Seen&& seen) {
  try {
    work();
    return {};
  } catch (const std::exception&) {
    const Failure f = CaughtFailure();
    seen(f);
    return FailureText(label, f.code(), separator, f.what());
  }
}
template <class Work>
std::string CatchFailure(std::string_view label, std::string_view separator, Work&& work) {
  return CatchFailure(label, separator, std::forward<Work>(work), [](const Failure&) {});
}

}  // namespace sondrex
