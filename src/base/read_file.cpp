/*
 * Copies a file into a string in 64 KiB pieces; after a read error, bytes keeps what came before
 * it.
 */
#include "base/read_file.h"
#include "platform/files.h"

#include <cerrno>
#include <cstdio>

namespace sondrex {

bool ReadWholeFile(const std::string& path, std::string& bytes, int* err) {
  bytes.clear();
  errno = 0;
  std::FILE* f = OpenFile(path, "rb");
  if (!f) {
    if (err) *err = errno;
    return false;
  }
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  const bool bad = std::ferror(f) != 0;
  // Saved before fclose, which may change errno.
  const int readErr = errno;
  std::fclose(f);
  if (bad && err) *err = readErr ? readErr : EIO;
  return !bad;
}

}  // namespace sondrex
