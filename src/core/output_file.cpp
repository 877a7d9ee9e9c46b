#include "core/output_file.h"
#include "platform/files.h"

#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

namespace sondrex {

namespace fs = std::filesystem;

namespace {

constexpr size_t kBufferBytes = 1 << 16;

// The errno behind a filesystem error, EIO when it has none.
int ErrnoOf(const std::error_code& ec) {
  if (ec.category() == std::generic_category() || ec.category() == std::system_category())
    return ec.value() ? ec.value() : EIO;
  return EIO;
}

std::string TempNameFor(const std::string& path) {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint64_t r = random();
    std::string name = path + ".";
    for (int k = 0; k < 8; ++k, r >>= 4) name += kHex[r & 15];
    name += ".tmp";
    std::error_code ec;
    if (!fs::exists(FsPath(name), ec)) return name;
  }
  throw Failure(kFailFileExists, "File already exists");
}

}  // namespace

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
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(FsPath(path), ec);
  if (ec || !fs::exists(st)) return;
  if (fs::is_directory(st)) return;  // not an output of ours
  if (!fs::remove(FsPath(path), ec) && ec) throw IoError(ErrnoOf(ec), path);
}

OutputFile::OutputFile(std::string path, const std::string& source) : path_(std::move(path)) {
  RefuseSource(path_, source);
  temp_ = TempNameFor(path_);
  errno = 0;
  file_ = OpenFile(temp_, "wb");
  if (!file_) ThrowIoFailure(errno, path_);
  std::setvbuf(file_, nullptr, _IOFBF, kBufferBytes);
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::write(std::string_view bytes) {
  if (!file_) throw IoError(EBADF);
  if (bytes.empty()) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    const int err = errno;
    discard();
    ThrowIoFailure(err, path_);
  }
  bytes_ += bytes.size();
}

void OutputFile::close() {
  errno = 0;
  if (std::fflush(file_) != 0) {
    const int err = errno;
    discard();
    ThrowIoFailure(err, path_);
  }
  std::FILE* f = file_;
  file_ = nullptr;
  errno = 0;
  if (std::fclose(f) != 0) {
    const int err = errno;
    discard();
    ThrowIoFailure(err, path_);
  }
}

void OutputFile::commit() {
  if (!file_) throw IoError(EBADF);
  close();
  std::error_code ec;
  fs::rename(FsPath(temp_), FsPath(path_), ec);
  if (ec) {
    discard();
    ThrowIoFailure(ErrnoOf(ec), path_);
  }
  temp_.clear();
}

void OutputFile::commitUnlessEmpty() {
  if (!empty()) return commit();
  discard();
  RemoveOldOutput(path_);
}

void OutputFile::append(ScratchFile& scratch) {
  errno = 0;
  if (std::fflush(scratch.file_) != 0 || std::fseek(scratch.file_, 0, SEEK_SET) != 0) ThrowIoFailure(errno);
  std::string block(kBufferBytes, '\0');
  size_t n;
  while ((n = std::fread(block.data(), 1, block.size(), scratch.file_)) > 0) write(std::string_view(block.data(), n));
  if (std::ferror(scratch.file_)) ThrowIoFailure(errno);
}

ScratchFile::ScratchFile(const std::string& besidePath) : temp_(TempNameFor(besidePath)) {
  errno = 0;
  file_ = OpenFile(temp_, "w+b");
  if (!file_) {
    temp_.clear();
    ThrowIoFailure(errno);
  }
  std::setvbuf(file_, nullptr, _IOFBF, kBufferBytes);
}

ScratchFile::~ScratchFile() {
  if (file_) std::fclose(file_);
  std::error_code ec;
  if (!temp_.empty()) fs::remove(FsPath(temp_), ec);
}

void ScratchFile::write(std::string_view bytes) {
  errno = 0;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) ThrowIoFailure(errno);
}

void OutputFile::discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    std::error_code ec;
    fs::remove(FsPath(temp_), ec);
    temp_.clear();
  }
}

}  // namespace sondrex
