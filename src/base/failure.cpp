/*
 * Builds failures from errno values and turns a caught exception into a Failure or a status text.
 * The errno table supplies code and description, IoError wraps them and can add a file note, and
 * the throwing helpers go through IoError, so they report the same codes.
 */
#include "base/failure.h"

#include <cerrno>
#include <cstring>
#include <exception>

namespace sondrex {

IoFailure IoFailureFromErrno(int err) {
  switch (err) {
    case ENOENT: return {kFailPathNotFound, "Path not found"};
    case EACCES:
    case EPERM:
    case EROFS: return {kFailPermissionDenied, "Permission denied"};
    case EISDIR: return {kFailPathFileAccess, "Path/File access error"};
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return {kFailDiskFull, "Disk full"};
    case ENOMEM: return {kFailOutOfMemory, "Out of memory"};
    // errno 0 would read as success, so it is described as an I/O error.
    default: return {kFailPathFileAccess, std::strerror(err ? err : EIO)};
  }
}

Failure& Failure::onFile(std::string_view path, std::string_view reason) {
  fileNote_.assign(path);
  fileNote_ += ": ";
  fileNote_ += reason;
  return *this;
}

std::string SystemReason(int err) { return std::strerror(err ? err : EIO); }

Failure IoError(int err) {
  IoFailure e = IoFailureFromErrno(err);
  return Failure(e.code, e.description);
}

// onFile returns a reference to the temporary; returning by value copies it before the temporary
// ends.
Failure IoError(int err, std::string_view path) { return IoError(err).onFile(path, SystemReason(err)); }

void ThrowIoFailure(int err) { throw IoError(err); }
void ThrowIoFailure(int err, std::string_view path) { throw IoError(err, path); }

std::string FailureText(std::string_view label, int code, std::string_view separator,
                        std::string_view description) {
  // "ошибка FolderSel: ", 76, ". " and "Path not found" give "ошибка FolderSel: 76. Path not
  // found".
  std::string s(label);
  s += std::to_string(code);
  s += separator;
  s += description;
  return s;
}

Failure CaughtFailure() {
  try {
    // Rethrows the current exception to sort it by type; with none in flight this ends the
    // program. The std::exception handler must stay last, as it would also catch the two types
    // above it.
    throw;
  } catch (const Failure& f) {
    return f;
  } catch (const std::bad_alloc&) {
    return Failure(kFailOutOfMemory, "Out of memory");
  } catch (const std::exception& e) {
    return Failure(kFailInvalidCall, e.what());
  }
}

}  // namespace sondrex
