#pragma once
// The one whole-file reader.
#include <string>

namespace sondrex {

// Reads the whole file into bytes. False when it cannot be opened or read,
// with the errno of the cause in *err.
bool ReadWholeFile(const std::string& path, std::string& bytes, int* err = nullptr);

}  // namespace sondrex
