/*
 * Opens a job's source for binary reading and turns an errno into a Failure. The throwing open and
 * the check without a throw share one helper, so both refuse a folder in the same way.
 */
#include "core/source_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace sondrex {

Failure SourceFailure(int err, const std::string& path) {
  if (err == ENOENT) return Failure(kFailFileNotFound, "File not found").onFile(path, SystemReason(err));
  return IoError(err, path);
}

namespace {

std::FILE* Open(const std::string& path, int& err) {
  std::error_code ec;
  if (std::filesystem::is_directory(FsPath(path), ec)) {
    err = EISDIR;
    return nullptr;
  }
  // Cleared first so that an old errno is not taken for this open's cause; an open that fails
  // without setting one counts as ENOENT.
  errno = 0;
  std::FILE* f = OpenFile(path, "rb");
  err = f ? 0 : (errno ? errno : ENOENT);
  return f;
}

}  // namespace

std::FILE* OpenSource(const std::string& path) {
  int err = 0;
  std::FILE* f = Open(path, err);
  if (!f) throw SourceFailure(err, path);
  return f;
}

bool SourceIsPipe(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_type type = std::filesystem::status(FsPath(path), ec).type();
  // A status that cannot be read counts as "not a pipe", so SourceOpenError goes on to the open,
  // which finds the cause.
  if (ec) return false;
  return type == std::filesystem::file_type::fifo || type == std::filesystem::file_type::socket;
}

int SourceOpenError(const std::string& path) {
  if (SourceIsPipe(path)) return 0;
  int err = 0;
  if (std::FILE* f = Open(path, err)) std::fclose(f);
  return err;
}

void CheckSource(const std::string& path) {
  if (const int err = SourceOpenError(path)) throw SourceFailure(err, path);
}

}  // namespace sondrex
