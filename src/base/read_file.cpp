/*
 * Reads a file in 64 KiB blocks into the caller's string; the short overload forwards with the
 * largest size_t as its limit and no stop function.
 */
#include "base/read_file.h"
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace sondrex {

bool ReadWholeFile(const std::string& path, std::string& bytes, int* err) {
  return ReadWholeFile(path, bytes, err, static_cast<size_t>(-1), {});
}

bool ReadWholeFile(const std::string& path, std::string& bytes, int* err, size_t maxBytes,
                   const std::function<bool()>& stop) {
  bytes.clear();
  errno = 0;
  std::FILE* f = OpenFile(path, "rb");
  if (!f) {
    if (err) *err = errno;
    return false;
  }
  int failure = 0;
  char buf[1 << 16];
  while (true) {
    errno = 0;
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    // The difference never drops below zero, so it cannot wrap: with maxBytes 100 and 90 bytes
    // held, a block of 10 is appended and one of 11 ends in EFBIG.
    if (n > maxBytes - std::min(maxBytes, bytes.size())) {
      failure = EFBIG;
      break;
    }
    bytes.append(buf, n);
    if (std::ferror(f)) {
      if (errno != EINTR) {
        failure = errno ? errno : EIO;
        break;
      }
      // Bytes got before the signal are kept; with the error flag cleared, the loop can read on
      // once stop has been asked.
      std::clearerr(f);
    } else if (n == 0) {
      break;
    }
    if (stop && stop()) {
      failure = EINTR;
      break;
    }
  }
  std::fclose(f);
  if (failure) {
    bytes.clear();
    if (err) *err = failure;
  }
  return failure == 0;
}

}  // namespace sondrex
