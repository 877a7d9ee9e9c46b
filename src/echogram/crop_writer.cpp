#include "echogram/crop_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/text_file.h"
#include "formats/bytes.h"
#include "base/failure.h"
#include "platform/files.h"

namespace sondrex {

namespace {

constexpr uint16_t kCropFormat = 2;
constexpr uint32_t kCropBlockSize = 1973;
constexpr int kChannelOffsetFields = 6;  // channels 0 to 5
constexpr int kOutHeader = kSl2Layout.headerBytes;  // also the sample offset
constexpr int kMaxFrameSize = 32767;     // the frame size field is 16-bit signed

// The SL2 header of a frame from an SL3 recording, from the decoded scan.
void RebuildSl2Header(uint8_t* f, const SlFrame& s, int32_t recordingTime) {
  const SlLayout& o = kSl2Layout;
  le::PutU16(f + o.channel, s.channel);
  le::PutU16(f + o.packetSize, static_cast<uint16_t>(s.packetSize));
  le::PutF32(f + o.upperLimit, s.upperLimitFt);
  le::PutF32(f + o.lowerLimit, s.lowerLimitFt);
  le::PutU32(f + o.flagsBlock, 0);
  f[o.frequency] = s.frequency;
  for (int off : kSl2ZeroFields) le::PutU32(f + off, 0);
  le::PutI32(f + o.recordingTime, recordingTime);
  le::PutF32(f + o.waterDepth, s.depthFt);
  for (int off : kSl2MinusOneFields) le::PutF32(f + off, -1.0f);
  le::PutF32(f + o.speed, s.speed);
  le::PutF32(f + o.temperature, s.temperature);
  le::PutI32(f + o.gridEasting, s.gridEasting);
  le::PutI32(f + o.gridNorthing, s.gridNorthing);
  le::PutF32(f + o.course, s.courseRad);
  le::PutF32(f + o.altitude, s.altitudeFt);
  le::PutF32(f + o.heading, s.headingRad);
  le::PutU32(f + o.marker1, kSl2Marker1);
  le::PutU32(f + o.marker2, kSl2Marker2);
  le::PutI32(f + o.elapsedMs, s.elapsedMs);
  std::copy(s.samples.begin(), s.samples.end(), f + kOutHeader);
}

}  // namespace

std::string CropFilePath(const std::string& targetPath, const std::string& targetName, uint8_t channel) {
  return targetPath + targetName + "_ch" + std::to_string(channel) + ".sl2";
}

CropWriter::CropWriter(std::string path, const std::string& source) : path_(std::move(path)) {
  // A folder of that name would only fail the rename at the end: fail now,
  // before a single scan is read.
  std::error_code ec;
  if (std::filesystem::is_directory(FsPath(path_), ec)) ThrowIoFailure(EISDIR);
  out_ = std::make_unique<OutputFile>(path_, source);
  uint8_t header[kSlFileHeaderBytes] = {};
  le::PutU16(header, kCropFormat);
  le::PutU16(header + 2, 0);
  le::PutU32(header + 4, kCropBlockSize);
  write(header, sizeof header);
}

CropWriter::~CropWriter() = default;

void CropWriter::write(const uint8_t* bytes, size_t size) {
  out_->write(std::string_view(reinterpret_cast<const char*>(bytes), size));
  written_ += static_cast<int64_t>(size);
}

void CropWriter::add(const uint8_t* source, size_t available, int sourceFormat, const SlLayout& layout,
                     const SlFrame& scan, int64_t startSeconds, const CropOptions& options) {
  const int32_t sourceSize = scan.frameSize;
  const int32_t packet = scan.packetSize;
  if (sourceSize <= 0 || packet < 0) return;
  // A frame too short for its samples after an SL2 header is lengthened so
  // that the crop stays a readable recording.
  const int32_t size = std::max(sourceSize, kOutHeader + packet);
  if (size > kMaxFrameSize) return;  // no frame size field could describe it

  frame_.assign(static_cast<size_t>(size), 0);
  uint8_t* f = frame_.data();
  std::memcpy(f, source, std::min(available, static_cast<size_t>(sourceSize)));

  // Frames follow one another; for frames of one length this is F x k + 8.
  // The field is 32-bit: beyond 4 GiB it holds the offset's low 32 bits.
  const uint32_t offset = static_cast<uint32_t>(written_);
  le::PutU32(f + kSl2Layout.frameOffset, offset);
  for (int c = 0; c < kChannelOffsetFields; ++c) le::PutU32(f + kSl2Layout.channelOffsets + 4 * c, c == scan.channel ? offset : 0);
  le::PutU16(f + kSl2Layout.frameSize, static_cast<uint16_t>(size));
  le::PutU16(f + kSl2Layout.prevFrameSize, frames_ == 0 ? 0 : previousSize_);
  le::PutI32(f + kSl2Layout.frameIndex, frames_);

  // The reader takes the start date from the first frame; keep the source's.
  int32_t recordingTime = 0;
  if (available >= static_cast<size_t>(layout.recordingTime) + 4)
    recordingTime = le::I32(source + layout.recordingTime);
  if (frames_ == 0 && startSeconds > 0 && startSeconds <= INT32_MAX)
    recordingTime = static_cast<int32_t>(startSeconds);

  if (sourceFormat != kCropFormat) {
    RebuildSl2Header(f, scan, recordingTime);
  } else {
    le::PutI32(f + kSl2Layout.recordingTime, recordingTime);
    std::copy(scan.samples.begin(), scan.samples.end(), f + kOutHeader);  // also past a short frame
  }

  if (options.headingAsCourse && scan.headingRad != 0) le::PutF32(f + kSl2Layout.course, scan.headingRad);
  if (options.hideCoordinates) {
    le::PutI32(f + kSl2Layout.gridEasting, 0);
    le::PutI32(f + kSl2Layout.gridNorthing, 0);
    le::PutF32(f + kSl2Layout.course, 0);
  }
  write(f, frame_.size());
  previousSize_ = static_cast<uint16_t>(size);
  ++frames_;
}

void CropWriter::finish() {
  // After a failed write the crop was dropped; the failure is already reported.
  if (out_->open()) out_->commit();
}

}  // namespace sondrex
