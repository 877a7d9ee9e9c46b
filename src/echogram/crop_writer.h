#pragma once
// Cropping: the accepted frames of the selected channel copied into a new
// SL2 recording, renumbered, with their offsets rewritten and SL3 headers
// rebuilt in the SL2 layout.
#include <cstdint>
#include <string>
#include <vector>

#include "echogram/sl_frame.h"
#include "formats/sl_layout.h"

namespace sondrex {

struct CropOptions {
  bool hideCoordinates = false;  // HideCut: easting, northing and course become 0
  bool headingAsCourse = false;  // UseRad: a heading other than 0 replaces the course
};

// Name of the crop file: TargetName & "_ch" & channel code & ".sl2".
std::string CropFilePath(const std::string& targetPath, const std::string& targetName, uint8_t channel);

class CropWriter {
public:
  // Replaces a file of that name by an empty one; throws Failure when it
  // cannot be created. The crop may grow to capacityBytes (file header
  // included).
  CropWriter(std::string path, int64_t capacityBytes);

  // Appends one scan. `source` holds the frame's bytes as recorded, of which
  // `available` exist (fewer than the frame size only when the recording ends
  // inside the frame; the rest is written as zeros). `startSeconds` is the
  // start date of the source, kept in the first frame so that the crop reads
  // back with the same dates; 0 when the source had none (the first frame's
  // own field is then kept). Throws Failure 9 when the frame does not fit.
  void add(const uint8_t* source, size_t available, int sourceFormat, const SlLayout& layout,
           const SlFrame& scan, int64_t startSeconds, const CropOptions& options);

  // Writes the crop file: the header and every frame added. Throws Failure
  // when the file cannot be written.
  void finish();

  int32_t frames() const { return frames_; }
  const std::vector<uint8_t>& bytes() const { return buffer_; }

private:
  std::string path_;
  int64_t capacity_;
  std::vector<uint8_t> buffer_;
  int32_t frames_ = 0;
  uint16_t previousSize_ = 0;
};

}  // namespace sondrex
