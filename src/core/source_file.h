#pragma once
// The source of a job, opened before any output is begun, so a source that
// is missing, a folder or unreadable leaves nothing behind.
#include <cstdio>
#include <string>

#include "base/failure.h"

namespace sondrex {

// The failure of a source that cannot be opened for reading (errno err):
// 53 "File not found" when it is not there, 75 "Path/File access error" for a
// folder, 70 "Permission denied", else as IoError; its file note names the
// path and the system's reason ("lake.sl2: No such file or directory").
Failure SourceFailure(int err, const std::string& path);

// Opens the source for reading; throws SourceFailure.
std::FILE* OpenSource(const std::string& path);

// 0 when the source opens for reading, else the errno why not (EISDIR for a
// folder, which POSIX opens and fails only at the first read). A pipe (see
// SourceIsPipe) is not opened here: only that it is there is checked.
int SourceOpenError(const std::string& path);

// A FIFO or a socket: read once as it comes, never counted first nor opened
// twice (a second open of a FIFO waits for a writer that has gone). A device
// (/dev/zero) opens again as it was and is not one.
bool SourceIsPipe(const std::string& path);

// Throws SourceFailure when the source does not open (a job that opens it later).
void CheckSource(const std::string& path);

}  // namespace sondrex
