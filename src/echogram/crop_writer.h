#pragma once
// Cropping: the accepted frames of the selected channel copied into a new
// SL2 recording, renumbered, with their offsets rewritten and SL3 headers
// rebuilt in the SL2 layout.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/output_file.h"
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
  // Starts the crop under a temporary name beside path (the final name keeps
  // an earlier crop until finish); throws Failure when it cannot be created,
  // when a folder stands at path or when path is the source.
  CropWriter(std::string path, const std::string& source);
  ~CropWriter();
  CropWriter(const CropWriter&) = delete;
  CropWriter& operator=(const CropWriter&) = delete;

  // Appends one scan, written at once. `source` holds the frame's bytes as
  // recorded, of which `available` exist (fewer than the frame size only when
  // the recording ends inside the frame; the rest is written as zeros).
  // `startSeconds` is the start date of the source, kept in the first frame so
  // that the crop reads back with the same dates; 0 when the source had none
  // (the first frame's own field is then kept). Throws Failure when the frame
  // cannot be written.
  void add(const uint8_t* source, size_t available, int sourceFormat, const SlLayout& layout,
           const SlFrame& scan, int64_t startSeconds, const CropOptions& options);

  // Completes the crop file under its final name. Throws Failure.
  void finish();

  int32_t frames() const { return frames_; }

private:
  void write(const uint8_t* bytes, size_t size);

  std::string path_;
  std::unique_ptr<OutputFile> out_;
  int64_t written_ = 0;          // bytes so far: the next frame's offset
  std::vector<uint8_t> frame_;   // the frame being built, reused
  int32_t frames_ = 0;
  uint16_t previousSize_ = 0;
};

}  // namespace sondrex
