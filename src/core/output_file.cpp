/*
 * Writes each output under a temporary name in the target's folder and renames it into place when
 * complete, so readers of the final name do not see a half-written file. OutputFile and the
 * scratch types get their files from CreateTemp(), which first removes what dead processes left
 * for the same output. A commit renames at once, or hands the file to the thread's current
 * OutputBatch, whose finish() renames everything together, or nothing if a step failed earlier.
 * Live temporary names also stand in a lock-free list that a signal handler can walk. A name
 * leaves that list only after its file was renamed or its removal was tried.
 */
#include "core/output_file.h"
#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

namespace sondrex {

namespace fs = std::filesystem;

namespace {

constexpr size_t kBufferBytes = 1 << 16;
constexpr std::string_view kTempStart = "sondrex-";
constexpr std::string_view kTempEnd = ".tmp";
// A 64-bit hash at 4 bits per hex digit gives 16 characters. StaleTemps() cuts names apart by this
// length, so it must match what Tag() writes.
constexpr size_t kTagChars = 16;
constexpr size_t kUniqueChars = 6;  // the characters the system adds

// The errno behind a filesystem error, EIO when it has none.
int ErrnoOf(const std::error_code& ec) {
  if (ec.category() == std::generic_category() || ec.category() == std::system_category())
    return ec.value() ? ec.value() : EIO;
  return EIO;
}

// ---- The temporary files an abrupt exit removes. A signal handler walks
// this list while the job may change it: entries are published complete and
// never freed, only marked dead and reused.
using NativeChar = fs::path::value_type;

// The name is rewritten only while live is false and the mutex is held; setting live is the last
// step that makes it visible to a walker.
struct TempSlot {
  std::atomic<bool> live{false};
  NativeChar* name = nullptr;
  size_t capacity = 0;  // characters, the end mark included
  TempSlot* next = nullptr;
};

std::atomic<TempSlot*> gTempSlots{nullptr};
std::mutex gTempSlotsMutex;

// Reuses a dead slot whose buffer holds the name and its end mark, else allocates one. A
// 40-character path needs a capacity of at least 41.
void* RegisterTemp(const std::string& utf8Path) {
  const fs::path::string_type native = FsPath(utf8Path).native();
  std::lock_guard<std::mutex> lock(gTempSlotsMutex);
  TempSlot* slot = nullptr;
  for (TempSlot* s = gTempSlots.load(std::memory_order_acquire); s && !slot; s = s->next)
    if (!s->live.load(std::memory_order_acquire) && s->capacity > native.size()) slot = s;
  const bool fresh = slot == nullptr;
  if (fresh) {
    slot = new TempSlot;
    slot->capacity = native.size() + 1;
    slot->name = new NativeChar[slot->capacity];
  }
  std::copy(native.begin(), native.end(), slot->name);
  slot->name[native.size()] = 0;
  slot->live.store(true, std::memory_order_release);
  // The new slot gets its successor before it becomes the head. In the other order a handler
  // arriving in between would lose the rest of the list.
  if (fresh) {
    slot->next = gTempSlots.load(std::memory_order_relaxed);
    gTempSlots.store(slot, std::memory_order_release);
  }
  return slot;
}

// Takes no lock, since it only flips the flag. Nulling the caller's pointer makes a second call
// harmless, which matters because the slot may by then belong to another file.
void UnregisterTemp(void*& slot) {
  if (slot) static_cast<TempSlot*>(slot)->live.store(false, std::memory_order_release);
  slot = nullptr;
}

// ---- Temporary names.
std::string Tag(const std::string& finalPath) {
  const std::string name = Utf8Path(FsPath(finalPath).filename());
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string tag(kTagChars, '0');
  for (size_t k = 0; k < kTagChars; ++k, h >>= 4) tag[kTagChars - 1 - k] = kHex[h & 15];
  return tag;
}

std::string FolderOf(const std::string& path) { return Utf8Path(FsPath(path).parent_path()); }

// A temporary file a process left that no longer runs: its tag and path.
struct Stale {
  std::string tag;
  fs::path path;
};

// Lists the temporary files in a folder whose owning process has ended; an unreadable folder gives
// an empty list. For sondrex-0123456789abcdef-4321-abcdef.tmp the tag is the first 16 characters
// after the start, and 4321-abcdef remains: the dash is at 4, and 11 - 4 - 1 = 6 unique
// characters.
std::vector<Stale> StaleTemps(const std::string& folder) {
  std::vector<Stale> found;
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : FsPath(folder), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = Utf8Path(it->path().filename());
    // sondrex-TAG-PID-XXXXXX.tmp
    if (!name.starts_with(kTempStart) || !name.ends_with(kTempEnd)) continue;
    const std::string_view rest = std::string_view(name).substr(kTempStart.size());
    // With the .tmp ending already checked, a '-' at index 16 means at least 21 characters, so the
    // length computed next cannot wrap below zero.
    if (rest.size() < kTagChars + 1 || rest[kTagChars] != '-') continue;
    const std::string_view pidAndUnique = rest.substr(kTagChars + 1, rest.size() - kTagChars - 1 - kTempEnd.size());
    const size_t dash = pidAndUnique.find('-');
    if (dash == 0 || dash == std::string_view::npos || pidAndUnique.size() - dash - 1 != kUniqueChars) continue;
    long long pid = 0;
    bool digits = dash <= 18;
    for (char c : pidAndUnique.substr(0, dash)) {
      digits = digits && c >= '0' && c <= '9';
      pid = pid * 10 + (c - '0');
    }
    // Files of this process are skipped as well: they may belong to an output that is still being
    // written.
    if (!digits || pid == ProcessId() || ProcessRuns(pid)) continue;
    found.push_back({std::string(rest.substr(0, kTagChars)), it->path()});
  }
  return found;
}

// An entry leaves the list even if its removal fails; a leftover that cannot be deleted does not
// stop the new output.
void RemoveStale(std::vector<Stale>& stale, const std::string& tag) {
  std::erase_if(stale, [&](const Stale& s) {
    if (s.tag != tag) return false;
    std::error_code ec;
    fs::remove_all(s.path, ec);  // a scratch folder with what it holds
    return true;
  });
}

}  // namespace

// ---- Batches.
struct OutputBatch::State {
  struct Pending {
    std::string temp;  // empty: the final file is removed
    void* slot = nullptr;
    std::string final;
  };
  bool failed = false;
  std::vector<Pending> pending;
  std::map<std::string, std::vector<Stale>> staleByFolder;  // listed once per job
};

namespace {

// Innermost batch of this thread. Outputs made on another thread do not join it and are renamed at
// their own commit.
thread_local OutputBatch::State* gBatch = nullptr;

void MarkOutputFailed() {
  if (gBatch) gBatch->failed = true;
}

// The temporary files a dead process left of this output are removed.
void RemoveStaleTempsOf(const std::string& finalPath) {
  const std::string folder = FolderOf(finalPath);
  if (!gBatch) {
    std::vector<Stale> stale = StaleTemps(folder);
    RemoveStale(stale, Tag(finalPath));
    return;
  }
  // The folder is scanned at its first output only; later outputs of the batch pick their
  // leftovers from the kept list.
  auto it = gBatch->staleByFolder.find(folder);
  if (it == gBatch->staleByFolder.end()) it = gBatch->staleByFolder.emplace(folder, StaleTemps(folder)).first;
  RemoveStale(it->second, Tag(finalPath));
}

// A new temporary file for finalPath: its handle, name and list entry.
std::FILE* CreateTemp(const std::string& finalPath, std::string& temp, void*& slot) {
  RemoveStaleTempsOf(finalPath);
  std::FILE* f = nullptr;
  {
    const StopSignalsHeld held;  // made and listed, or neither, for an abrupt exit
    errno = 0;
    f = CreateUniqueFile(FolderOf(finalPath), TemporaryNamePrefix(finalPath), std::string(kTempEnd), temp);
    if (f) slot = RegisterTemp(temp);
  }
  if (!f) {
    const int err = errno;
    MarkOutputFailed();
    ThrowIoFailure(err, finalPath);
  }
  // The buffer has to be set before the first read or write on the stream.
  std::setvbuf(f, nullptr, _IOFBF, kBufferBytes);
  return f;
}

// The file goes first and the list entry second, so an abrupt exit between the two still finds the
// name. With an empty name only the entry is released.
void RemoveTemp(std::string& temp, void*& slot) {
  if (!temp.empty()) {
    std::error_code ec;
    fs::remove(FsPath(temp), ec);
    temp.clear();
  }
  UnregisterTemp(slot);
}

void RemoveNow(const std::string& path) {
  std::error_code ec;
  // Looks at a symbolic link itself, not at its target, so a dangling link is removed too.
  const fs::file_status st = fs::symlink_status(FsPath(path), ec);
  if (ec || !fs::exists(st)) return;
  if (fs::is_directory(st)) return;  // not an output of ours
  // A false result without an error means the file vanished in the meantime, which is as good as
  // removed.
  if (!fs::remove(FsPath(path), ec) && ec) throw IoError(ErrnoOf(ec), path);
}

}  // namespace

std::string TemporaryNamePrefix(const std::string& finalPath) {
  return std::string(kTempStart) + Tag(finalPath) + "-" + std::to_string(ProcessId()) + "-";
}

// The folder is joined as it stands, so it must end in a separator. The .lock ending keeps
// StaleTemps() from collecting the file.
std::string TargetLockPath(const std::string& targetFolder, const std::string& targetName) {
  return targetFolder + std::string(kTempStart) + Tag(targetName) + ".lock";
}

// Takes no mutex: the signal may have interrupted the very thread that holds it, and waiting would
// then hang the exit.
void RemoveTemporaryOutputsNow() noexcept {
  // Again and again: a folder goes once what is listed in it is gone, and
  // scratch folders hold one level of folders.
  for (int pass = 0; pass < 3; ++pass)
    for (TempSlot* s = gTempSlots.load(std::memory_order_acquire); s; s = s->next)
      if (s->live.load(std::memory_order_acquire)) RemoveFileNow(s->name);
}

RemovedOnAbruptExit::RemovedOnAbruptExit(const std::string& path) : slot_(RegisterTemp(path)) {}

RemovedOnAbruptExit::~RemovedOnAbruptExit() { UnregisterTemp(slot_); }

// Batches nest: the previous one is kept and becomes current again in finish() or the destructor.
OutputBatch::OutputBatch() : state_(new State), outer_(gBatch) { gBatch = state_; }

// Without a finish() the pending files are dropped and the final files stay as they were.
OutputBatch::~OutputBatch() {
  if (gBatch == state_) gBatch = outer_;
  for (State::Pending& p : state_->pending) RemoveTemp(p.temp, p.slot);
  delete state_;
}

bool OutputBatch::finish() {
  if (gBatch == state_) gBatch = outer_;
  // The error itself was already thrown where the step failed, so this reports only false and
  // touches no final file.
  if (state_->failed) {
    for (State::Pending& p : state_->pending) RemoveTemp(p.temp, p.slot);
    state_->pending.clear();
    return false;
  }
  int err = 0;
  std::string failed;
  // Works in the order of the commits and stops at the first error. If the second of three renames
  // fails, the first output is new, while the second and third keep their old files and lose their
  // temporaries.
  for (State::Pending& p : state_->pending) {
    if (err) {
      RemoveTemp(p.temp, p.slot);
      continue;
    }
    if (p.temp.empty()) {
      try {
        RemoveNow(p.final);
      } catch (const Failure&) {
        err = EACCES;
        failed = p.final;
      }
      continue;
    }
    std::error_code ec;
    fs::rename(FsPath(p.temp), FsPath(p.final), ec);
    if (ec) {
      err = ErrnoOf(ec);
      failed = p.final;
      RemoveTemp(p.temp, p.slot);
      continue;
    }
    p.temp.clear();
    UnregisterTemp(p.slot);
  }
  state_->pending.clear();
  if (err) ThrowIoFailure(err, failed);
  return true;
}

// ---- Files.
bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  return fs::equivalent(FsPath(a), FsPath(b), ec) && !ec;
}

void RefuseSource(const std::string& output, const std::string& source) {
  if (SameFile(output, source))
    throw Failure(kFailFileExists, "File already exists: " + Utf8Path(FsPath(output).filename()) +
                                       " is the source");
}

void RemoveOldOutput(const std::string& path) {
  // Within a batch the removal waits for finish(), queued with an empty temporary name, so a
  // failed job keeps the old file.
  if (gBatch) {
    gBatch->pending.push_back({{}, nullptr, path});
    return;
  }
  RemoveNow(path);
}

OutputFile::OutputFile(std::string path, const std::string& source, Commit when)
    : path_(std::move(path)), when_(when) {
  RefuseSource(path_, source);
  // What would only fail the rename at the end fails now, before anything
  // is written: a folder of that name, a name no folder entry can hold, a
  // file the user may not write.
  std::error_code ec;
  if (fs::is_directory(FsPath(path_), ec)) fail(EISDIR);
  if (NameTooLong(path_)) fail(ENAMETOOLONG);
  if (!MayReplace(path_)) fail(EACCES);
  file_ = CreateTemp(path_, temp_, tempSlot_);
}

OutputFile::~OutputFile() { discard(); }

// The error comes in by value because discard() may overwrite errno. Afterwards file_ is null, and
// further writes end in EBADF.
void OutputFile::fail(int err) {
  discard();
  MarkOutputFailed();
  ThrowIoFailure(err, path_);
}

void OutputFile::write(std::string_view bytes) {
  if (!file_) throw IoError(EBADF);
  if (bytes.empty()) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail(errno);
  bytes_ += bytes.size();
}

void OutputFile::close() {
  errno = 0;
  // Flushing first brings out a write error while file_ is still held, so that fail() can close
  // it.
  if (std::fflush(file_) != 0) fail(errno);
  std::FILE* f = file_;
  // Cleared before fclose(), which ends the stream even when it reports an error; otherwise
  // discard() would close it twice.
  file_ = nullptr;
  errno = 0;
  if (std::fclose(f) != 0) fail(errno);
}

void OutputFile::commit() {
  if (!file_) throw IoError(EBADF);
  close();
  if (gBatch && when_ == Commit::WithJob) {
    // The batch takes over the file and its list entry. Clearing both here keeps the destructor
    // from deleting what finish() is to rename.
    gBatch->pending.push_back({temp_, tempSlot_, path_});
    temp_.clear();
    tempSlot_ = nullptr;
    return;
  }
  std::error_code ec;
  fs::rename(FsPath(temp_), FsPath(path_), ec);
  if (ec) fail(ErrnoOf(ec));
  temp_.clear();
  UnregisterTemp(tempSlot_);
}

// An output without content also removes the file of that name from an earlier run, so old results
// do not pass for new ones.
void OutputFile::commitUnlessEmpty() {
  if (!empty()) return commit();
  discard();
  RemoveOldOutput(path_);
}

void OutputFile::append(ScratchFile& scratch) {
  errno = 0;
  // A stream that was written must be flushed or repositioned before it is read; the copy starts
  // at the beginning of the scratch file.
  if (std::fflush(scratch.file_) != 0 || std::fseek(scratch.file_, 0, SEEK_SET) != 0) fail(errno);
  std::string block(kBufferBytes, '\0');
  size_t n;
  while ((n = std::fread(block.data(), 1, block.size(), scratch.file_)) > 0) write(std::string_view(block.data(), n));
  // A zero count from fread() means either the end or an error, and only this check tells them
  // apart.
  if (std::ferror(scratch.file_)) fail(errno);
}

// Does nothing after a successful commit, so the destructor can call it in every case.
void OutputFile::discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  RemoveTemp(temp_, tempSlot_);
}

ScratchFile::ScratchFile(const std::string& besidePath) {
  file_ = CreateTemp(besidePath, temp_, tempSlot_);
}

ScratchFile::~ScratchFile() {
  if (file_) std::fclose(file_);
  RemoveTemp(temp_, tempSlot_);
}

void ScratchFile::write(std::string_view bytes) {
  errno = 0;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    const int err = errno;
    // A failed scratch write fails the whole batch, since outputs built from it would be
    // incomplete.
    MarkOutputFailed();
    ThrowIoFailure(err);
  }
}

ScratchFolder::ScratchFolder(const std::string& besidePath) {
  // The name is made as a temporary file's, then the file becomes a folder:
  // the name stays this process's own, and a later run knows it by its form.
  std::string temp;
  std::FILE* f = CreateTemp(besidePath, temp, slot_);
  std::fclose(f);
  std::error_code ec;
  fs::remove(FsPath(temp), ec);
  // create_directory() returns false without an error if the name is taken again, hence EEXIST.
  // The entry is released by hand, as a throwing constructor gets no destructor call.
  if (ec || !fs::create_directory(FsPath(temp), ec)) {
    UnregisterTemp(slot_);
    MarkOutputFailed();
    ThrowIoFailure(ec ? ErrnoOf(ec) : EEXIST, besidePath);
  }
  path_ = temp;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  fs::remove_all(FsPath(path_), ec);
  UnregisterTemp(slot_);
}

// Empties the folder but keeps it, so its name and list entry stay valid. Each removal has its own
// error code, so one stubborn entry does not end the loop.
void ScratchFolder::clear() {
  std::error_code ec;
  for (fs::directory_iterator it(FsPath(path_), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code gone;
    fs::remove_all(it->path(), gone);
  }
}

}  // namespace sondrex
