#pragma once
// Output files of every job. Each is written under a temporary name in its
// target folder and renamed over its final name only when complete, so a
// reader never sees half a file, two runs into one name never mix and a run
// that dies leaves the earlier file whole. Every write, flush and close is
// checked and throws Failure with the cause read where it happened ("61. Disk
// full"). No output may replace the job's source, also through another path
// or a link, nor a file the user may not write: that is refused before
// anything is written.
//
// Temporary names are short ("sondrex-" tag "-" process "-" six characters
// ".tmp"), so every legal final name works; the tag is made from the final
// file's name, so a later run finds the ones a dead process left of its own
// outputs and removes them.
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
// stands but cannot be removed. Inside a batch it goes when the batch's
// outputs are renamed.
void RemoveOldOutput(const std::string& path);

// The beginning of every temporary name made for this final path by this
// process (in the final file's folder).
std::string TemporaryNamePrefix(const std::string& finalPath);

// The file whose lock a job holds on its target name, in the target folder
// (which ends with its separator, or is empty for the current folder).
std::string TargetLockPath(const std::string& targetFolder, const std::string& targetName);

// Removes the temporary files (and scratch folders) of every output being
// written, at once: for the immediate exit of a second stop signal (no
// memory allocated, no lock).
void RemoveTemporaryOutputsNow() noexcept;

// A file the abrupt exit removes too while the object lives (a job's lock),
// or a folder, once what is listed in it is gone.
class RemovedOnAbruptExit {
public:
  explicit RemovedOnAbruptExit(const std::string& path);
  ~RemovedOnAbruptExit();
  RemovedOnAbruptExit(const RemovedOnAbruptExit&) = delete;
  RemovedOnAbruptExit& operator=(const RemovedOnAbruptExit&) = delete;

private:
  void* slot_;
};

// The outputs of one job as one change of their folders. While a batch is
// open on a thread, a commit of its outputs only completes the file; finish()
// then renames them all, or, when any output could not be written (a full
// disk, a write or close that failed), drops them all, so the earlier files
// stay whole. A job cut short by the user or by bad source data commits what
// it produced as usual.
class OutputBatch {
public:
  OutputBatch();
  // Drops what finish() did not rename.
  ~OutputBatch();
  OutputBatch(const OutputBatch&) = delete;
  OutputBatch& operator=(const OutputBatch&) = delete;

  // True when the outputs were renamed, false when they were dropped after a
  // failed output. Throws Failure when a rename fails (the rest are dropped).
  bool finish();

  struct State;  // what the batch holds, known to the outputs

private:
  State* state_;
  State* outer_;
};

class OutputFile {
public:
  // Now: committed at once also inside a batch (settings, help text: files
  // that are read back while a job may run).
  enum class Commit { WithJob, Now };
  // Opens the temporary file beside path; throws Failure (also for the source).
  explicit OutputFile(std::string path, const std::string& source = {}, Commit when = Commit::WithJob);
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
  [[noreturn]] void fail(int err);

  std::string path_;
  std::string temp_;
  void* tempSlot_ = nullptr;  // its entry in the list of the abrupt exit
  std::FILE* file_ = nullptr;
  unsigned long long bytes_ = 0;
  Commit when_;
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
  void* tempSlot_ = nullptr;
  std::FILE* file_ = nullptr;
};

// A folder for files a job makes only to read them back (the jobs a map runs
// on its sources): made beside an output under a temporary name, removed with
// all it holds. The next run that writes that output removes one a dead run
// left; the abrupt exit removes it when nothing but its temporary files is in it.
class ScratchFolder {
public:
  // Throws Failure when no folder can be made there.
  explicit ScratchFolder(const std::string& besidePath);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  // Removes what it holds.
  void clear();

private:
  std::string path_;
  void* slot_ = nullptr;
};

}  // namespace sondrex
