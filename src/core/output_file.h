#pragma once
// Output files of every job. Each is written under a temporary name in its
// target folder and renamed over its final name only when complete, so a
// reader never sees half a file, two runs into one name never mix and a run
// that dies leaves the earlier file whole. Every write, flush and close is
// checked and throws Failure with the cause read where it happened ("61. Disk
// full"). No output may replace the job's source, also through another path
// or a link: that is refused before anything is written.
#include <cstdio>
#include <string>
#include <string_view>

#include "base/failure.h"

namespace sondrex {

// True when both names lead to one existing file (links and other spellings
// of the path included).
bool SameFile(const std::string& a, const std::string& b);

// Throws Failure 58 when output names the source file.
void RefuseSource(const std::string& output, const std::string& source);

// Removes a file an earlier run left under this name; nothing when there is
// none (a folder of that name is left alone). Throws Failure when the file
// stands but cannot be removed.
void RemoveOldOutput(const std::string& path);

class OutputFile {
public:
  // Opens the temporary file beside path; throws Failure (also for the source).
  explicit OutputFile(std::string path, const std::string& source = {});
  // An output never committed leaves only its earlier file.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view bytes);
  void write(char c) { write(std::string_view(&c, 1)); }
  // Flushes, closes and renames over the final name.
  void commit();
  // Reports: an empty one is no file, and an old report of that name goes
  // too, so none stands beside new results.
  void commitUnlessEmpty();
  // Drops the temporary file; the final name keeps what it held.
  void discard();

  // Appends the whole of a scratch file (see below).
  void append(class ScratchFile& scratch);

  const std::string& path() const { return path_; }
  bool empty() const { return bytes_ == 0; }
  bool open() const { return file_ != nullptr; }

private:
  void close();

  std::string path_;
  std::string temp_;
  std::FILE* file_ = nullptr;
  unsigned long long bytes_ = 0;
};

// A part of an output that must wait for its header (a count known only at
// the end): written under a temporary name beside the output, appended to it
// at the end and removed with the object.
class ScratchFile {
public:
  explicit ScratchFile(const std::string& besidePath);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  void write(std::string_view bytes);

private:
  friend class OutputFile;
  std::string temp_;
  std::FILE* file_ = nullptr;
};

}  // namespace sondrex
