#pragma once
// The one whole-file reader.
#include <cstddef>
#include <functional>
#include <string>

namespace sondrex {

// Reads the whole file into bytes. False when it cannot be opened or read,
// with the errno of the cause in *err.
bool ReadWholeFile(const std::string& path, std::string& bytes, int* err = nullptr);

// The same for a file that must be small: false with EFBIG when it holds more
// than maxBytes (/dev/zero ends there), and with EINTR when stop() said so.
// stop is asked after every block and after a read a signal interrupted (a
// pipe that waits for its writer).
bool ReadWholeFile(const std::string& path, std::string& bytes, int* err, size_t maxBytes,
                   const std::function<bool()>& stop);

}  // namespace sondrex
