#pragma once
// A whole recording's echogram of one channel as PNG pictures: Primary and
// Downscan one column per scan on one depth scale, Sidescan one row per scan
// with port on the left; split into pictures an image viewer opens.
#include <cstdint>
#include <string>
#include <vector>

#include "core/job_context.h"

namespace sondrex::maps {

struct ImageOptions {
  uint8_t channel = 2;
  std::string targetPath;
  std::string targetName;  // empty: the source's name
  // Primary and Downscan: the bottom measures' canopy top (green) and
  // second-echo window (orange) drawn on every scan (bottom_echo).
  bool marks = false;
};

// Longest side of a picture, pixels.
inline constexpr int kImageMaxSide = 8192;
// Margins for the scales: the depth scale left of a 2D picture, the time
// marks left of a Sidescan one, and the strip above either.
inline constexpr int kDepthScaleWidth = 48;
inline constexpr int kTimeScaleWidth = 110;
inline constexpr int kTopStrip = 22;

// NAME_001.png, NAME_002.png, ... in the order of the scans; all or none.
// The grey of every pixel is the window's echogram grey at the contrast
// EhoSens of the host. Sets and returns the final status.
std::string ImageJob(JobContext& ctx, const std::string& file, const ImageOptions& options);

// The name of picture `index` (0-based) of `count`: NAME_001.png; more
// digits when the count needs them.
std::string PictureName(const std::string& targetName, size_t index, size_t count);

}  // namespace sondrex::maps
