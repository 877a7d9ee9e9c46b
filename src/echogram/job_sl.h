#pragma once
// The echogram job: SL2/SL3 recordings to depth points.
#include <cstdint>

#include "core/job_context.h"

namespace sondrex {

struct SlReaderOptions {
  // Bytes of the file held in memory at once.
  int64_t windowBytes = 200'000'000;
};

// fileType 2 or 3 comes from the extension; the file header decides.
void JobSl(JobContext& ctx, int fileType, const SlReaderOptions& options = {});

}  // namespace sondrex
