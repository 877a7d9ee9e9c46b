#pragma once
// The echogram job: SL2/SL3 recordings to depth points.
#include <cstdint>

#include "core/job_context.h"

namespace sondrex {

class EchoConsumer;

struct SlReaderOptions {
  // Bytes of the file held in memory at once. A window that stays in the
  // processor's caches reads more than twice as fast as one of 200 MB; the
  // frames read are the same whatever its size. It is never less than 64 KiB,
  // which holds the largest frame (a 16-bit size) with its header.
  int64_t windowBytes = 1 * 1024 * 1024;
  // A consumer called at every step after the job's own (tests watch the
  // sequence through it).
  EchoConsumer* observer = nullptr;
};

// fileType 2 or 3 comes from the extension; the file header decides.
void JobSl(JobContext& ctx, int fileType, const SlReaderOptions& options = {});

}  // namespace sondrex
