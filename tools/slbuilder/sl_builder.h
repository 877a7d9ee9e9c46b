#pragma once
// Writes SL2 and SL3 recordings frame by frame for tests, samples and
// benchmarks, and can damage stretches of them on purpose.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace sondrex::slb {

// One record of a 3D half: vertical value v and horizontal distance w, feet.
struct Record3d {
  float vFt = 0;
  float wFt = 0;
};

struct FrameSpec {
  uint8_t channel = 2;
  int32_t frameIndex = 0;
  float upperLimitFt = 0;
  float lowerLimitFt = 60;
  uint8_t frequency = 0;
  int32_t recordingTime = 0;  // seconds since 1970-01-01
  float depthFt = 10;
  float speed = 0;
  float temperature = 15;
  int32_t gridEasting = 0;
  int32_t gridNorthing = 0;
  float courseRad = 0;
  float altitudeFt = 0;
  float headingRad = 0;
  int32_t elapsedMs = 0;
  std::vector<uint8_t> samples;  // the packet; its size is the packet size
  // Written instead of the true values, to build damaged frames.
  std::optional<int16_t> frameSizeField;
  std::optional<int16_t> packetSizeField;
  // Header length of this frame; default: that of the file's format (SL3
  // channels 7 and 8 of real files use 128).
  std::optional<int> headerBytes;

  // 3D (channel 9) frames: the records of the left and right halves, put
  // into the samples from sample offset 80, 8 bytes each (v, w); each half
  // is 8 x (records + 1) bytes long, so its width (sample offset length + 68)
  // is the w of its last record. The samples grow to hold them (and never
  // end up 256 bytes long, which the reader would pass over). The length
  // fields at frame offsets 172 and 176 can be overridden to damage a frame.
  std::vector<Record3d> left3d, right3d;
  std::optional<int16_t> leftLengthField, rightLengthField;
  int16_t third3d = 0;
};

// A longitude and a latitude (radians) to the Lowrance grid, whole metres:
// the inverse of the reader's MercX2Lon / MercY2Lat.
int32_t GridEasting(double lonRad);
int32_t GridNorthing(double latRad);

// Byte length of a 3D half with n records (0 for none).
int16_t HalfLength3d(size_t records);

// Frame header length of a format: 144 for SL2, 168 for SL3.
int HeaderBytes(int format);

// The bytes of one frame at file offset `fileOffset` in a file of `format`.
std::vector<uint8_t> EncodeFrame(int format, const FrameSpec& frame, uint32_t fileOffset);

class RecordingBuilder {
public:
  explicit RecordingBuilder(int format = 2);
  RecordingBuilder& add(const FrameSpec& frame);
  // Bytes written as they are (garbage, a cut frame, stray bytes at the end).
  RecordingBuilder& addRaw(const std::vector<uint8_t>& bytes);
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Overwrites a stretch with pseudo-random bytes (the same for the same seed).
  RecordingBuilder& damage(size_t offset, size_t length, uint32_t seed = 1);
  size_t size() const { return bytes_.size(); }
  void writeTo(const std::string& path) const;

private:
  int format_;
  std::vector<uint8_t> bytes_;
};

// The same, straight to a file, for recordings too large for memory.
class RecordingWriter {
public:
  RecordingWriter(const std::string& path, int format);
  ~RecordingWriter();
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;
  void add(const FrameSpec& frame);
  void addRaw(const std::vector<uint8_t>& bytes);
  uint64_t size() const { return offset_; }
  void close();

private:
  int format_;
  std::FILE* file_ = nullptr;
  uint64_t offset_ = 0;
};

}  // namespace sondrex::slb
