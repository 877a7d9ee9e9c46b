#pragma once
// A made-up but believable depth survey of a small lake, frame by frame:
// the bundled sample recording and the benchmark input.
#include <cstdint>
#include <functional>

#include "slbuilder/sl_builder.h"

namespace sondrex::slb {

struct SurveyOptions {
  int format = 2;        // 2 = SL2, 3 = SL3
  int64_t scans = 3000;  // scans per channel
  uint64_t seed = 1;
  bool secondary = true;  // also the 83 kHz Secondary channel, as real units record
};

inline constexpr int kSurveyNarrowSamples = 1920;  // Primary, Secondary, Downscan
inline constexpr int kSurveySideSamples = 2800;    // Sidescan: left half, then right half
inline constexpr int32_t kSurveyStartSeconds = 1718433000;  // 2024-06-15 06:30:00

// File bytes one scan of every channel takes.
int64_t SurveyBytesPerScan(const SurveyOptions& options);

// Calls `emit` for every frame in recording order. The same options give
// the same frames on every platform.
void GenerateSurvey(const SurveyOptions& options, const std::function<void(const FrameSpec&)>& emit);

}  // namespace sondrex::slb
