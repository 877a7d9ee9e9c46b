/*
 * Reads the fixed-length seal from a file's last bytes and compares it with the file's real length
 * and the caller's build id. The first check that fails fills `error` and ends the function. The
 * build comes last, so a file of the wrong length is reported as changed, not as one of another
 * build. On success `error` is left as it was.
 */
#include "platform/module.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace sondrex {

namespace {

// "\nSONDREX-MODULE-SEAL " id(32) " " size(20 digits) "\n", as
// cmake/module_seal.cmake writes it.
constexpr std::string_view kSealMark = "\nSONDREX-MODULE-SEAL ";
constexpr size_t kIdChars = 32, kSizeDigits = 20;
// 21 + 32 + 1 + 20 + 1 = 75 bytes.
constexpr size_t kSealBytes = kSealMark.size() + kIdChars + 1 + kSizeDigits + 1;

}  // namespace

bool CheckModuleSeal(const std::string& file, std::string_view build, std::string& error) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(FsPath(file), ec);
  if (ec) {
    error = file + ": " + ec.message();
    return false;
  }
  std::string seal(kSealBytes, '\0');
  // A file shorter than the seal is not opened, since size - kSealBytes would wrap around; it gets
  // the no-seal error below.
  std::FILE* f = size >= kSealBytes ? OpenFile(file, "rb") : nullptr;
  bool read = false;
  if (f) {
    read = SeekFile(f, static_cast<int64_t>(size - kSealBytes), SEEK_SET) == 0 &&
           std::fread(seal.data(), 1, seal.size(), f) == seal.size();
    std::fclose(f);
  }
  const std::string_view s(seal);
  if (!read || !s.starts_with(kSealMark) || s.back() != '\n') {
    error = file + ": cut short or not a module of sondrex (no seal at its end)";
    return false;
  }
  const std::string_view id = s.substr(kSealMark.size(), kIdChars);
  const std::string_view digits = s.substr(kSealMark.size() + kIdChars + 1, kSizeDigits);
  std::uintmax_t sealed = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      error = file + ": a damaged seal";
      return false;
    }
    sealed = sealed * 10 + static_cast<std::uintmax_t>(c - '0');
  }
  // The seal counts the bytes before itself: a file of 1075 bytes must say 1000.
  if (sealed != size - kSealBytes) {
    error = file + ": " + std::to_string(size - kSealBytes) + " bytes where it was built with " +
            std::to_string(sealed) + " (cut short or changed)";
    return false;
  }
  if (id != build) {
    error = file + ": a module of another build (" + std::string(id) + ", this program is " + std::string(build) + ")";
    return false;
  }
  return true;
}

}  // namespace sondrex
