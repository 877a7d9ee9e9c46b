/*
 * Turns frame descriptions into the bytes of a recording, held in memory or written straight to
 * disk. Both ways start with the same file header and then pass their current byte count to
 * EncodeFrame, which stores it in the frame as its file offset. Frames must therefore be added in
 * their final order, and raw bytes put between them shift the offsets of later frames correctly.
 * With the file writer, nothing may be added once it is closed.
 */
#include "slbuilder/sl_builder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "formats/bytes.h"
#include "formats/sl_layout.h"
#include "platform/files.h"

namespace sondrex::slb {

namespace {
constexpr double kGridRadiusM = 6356752.31424518;  // sphere of the Lowrance grid
constexpr double kPi = 3.14159265358979323846;
}  // namespace

int32_t GridEasting(double lonRad) { return static_cast<int32_t>(std::lround(lonRad * kGridRadiusM)); }

// Spherical Mercator: latitude 0 gives tan(pi/4) = 1, whose logarithm is 0. The latitude must lie
// strictly between the poles, since the logarithm runs off to infinity there.
int32_t GridNorthing(double latRad) {
  return static_cast<int32_t>(std::lround(kGridRadiusM * std::log(std::tan(kPi / 4 + latRad / 2))));
}

int HeaderBytes(int format) { return SlLayoutForFormat(format).headerBytes; }

// The result fits int16_t up to 4094 records (8 x 4095 = 32760).
int16_t HalfLength3d(size_t records) { return static_cast<int16_t>(records == 0 ? 0 : 8 * (records + 1)); }

namespace {

constexpr size_t k3dRecordsAt = kSl3dRecordsAt;
constexpr int k3dFieldsEnd = kSl3dFieldsEnd;

bool Is3d(const FrameSpec& f) { return f.channel == kChannel3d || !f.left3d.empty() || !f.right3d.empty(); }

// The packet of a 3D frame: the given samples with the records written in.
std::vector<uint8_t> Samples3d(const FrameSpec& f, int header) {
  std::vector<uint8_t> s = f.samples;
  const size_t leftLength = static_cast<size_t>(HalfLength3d(f.left3d.size()));
  const size_t rightAt = k3dRecordsAt + leftLength;
  // With two left records and one right, the left length is 24, the right half starts at 80 + 24 =
  // 104 and 112 bytes are needed. The 8 bytes at 96 to 103 belong to no record.
  size_t need = std::max(k3dRecordsAt + 8 * f.left3d.size(), rightAt + 8 * f.right3d.size());
  // The 3D fields sit at fixed frame offsets, so with a short header the samples must reach far
  // enough to cover them.
  need = std::max(need, static_cast<size_t>(std::max(0, k3dFieldsEnd - header)));
  if (s.size() < need) s.resize(need, 0);
  // For example, no left records and 22 right ones need 80 + 176 = 256 bytes, which becomes 264.
  if (s.size() == 256) s.resize(264, 0);
  auto put = [&](size_t at, const std::vector<Record3d>& records) {
    for (const Record3d& r : records) {
      le::PutF32(s.data() + at, r.vFt);
      le::PutF32(s.data() + at + 4, r.wFt);
      at += 8;
    }
  };
  put(k3dRecordsAt, f.left3d);
  put(rightAt, f.right3d);
  return s;
}

}  // namespace

std::vector<uint8_t> EncodeFrame(int format, const FrameSpec& wanted, uint32_t fileOffset) {
  const SlLayout l = SlLayoutForFormat(format);
  const int header = wanted.headerBytes.value_or(l.headerBytes);
  FrameSpec f3d;
  if (Is3d(wanted)) {
    f3d = wanted;
    f3d.samples = Samples3d(wanted, header);
  }
  const FrameSpec& f = Is3d(wanted) ? f3d : wanted;
  const size_t total = static_cast<size_t>(header) + f.samples.size();
  // Frame and packet sizes pass through int16_t below, so this check must come before those casts.
  if (total > 32767) throw std::invalid_argument("frame longer than 32767 bytes");
  // Room for the fixed fields (and the 3D ones) even when a short header or
  // a short frame is asked for; the frame is cut to its length at the end.
  constexpr size_t kFieldRoom = 256;
  std::vector<uint8_t> b(std::max<size_t>(total, kFieldRoom), 0);
  uint8_t* p = b.data();
  le::PutU32(p + l.frameOffset, fileOffset);
  // An override changes only the stored number; the frame keeps its true length, so the offsets of
  // later frames stay right.
  le::PutU16(p + l.frameSize, static_cast<uint16_t>(f.frameSizeField.value_or(static_cast<int16_t>(total))));
  le::PutU16(p + l.prevFrameSize, static_cast<uint16_t>(total));
  le::PutU16(p + l.channel, f.channel);
  le::PutU16(p + l.packetSize,
             static_cast<uint16_t>(f.packetSizeField.value_or(static_cast<int16_t>(f.samples.size()))));
  le::PutI32(p + l.frameIndex, f.frameIndex);
  le::PutF32(p + l.upperLimit, f.upperLimitFt);
  le::PutF32(p + l.lowerLimit, f.lowerLimitFt);
  p[l.frequency] = f.frequency;
  le::PutI32(p + l.recordingTime, f.recordingTime);
  le::PutF32(p + l.waterDepth, f.depthFt);
  le::PutF32(p + l.speed, f.speed);
  le::PutF32(p + l.temperature, f.temperature);
  le::PutI32(p + l.gridEasting, f.gridEasting);
  le::PutI32(p + l.gridNorthing, f.gridNorthing);
  le::PutF32(p + l.course, f.courseRad);
  le::PutF32(p + l.altitude, f.altitudeFt);
  le::PutF32(p + l.heading, f.headingRad);
  le::PutI32(p + l.elapsedMs, f.elapsedMs);
  // Copied after the header fields: with a shortened header, the samples replace any field that
  // lies beyond it.
  std::copy(f.samples.begin(), f.samples.end(), b.begin() + header);
  // Must follow the sample copy. With a 168-byte header, the length field at frame offset 172
  // falls 4 bytes into the samples and would otherwise be overwritten.
  if (Is3d(f)) {
    le::PutU16(p + kSl3dLeftLength,
               static_cast<uint16_t>(f.leftLengthField.value_or(HalfLength3d(f.left3d.size()))));
    le::PutU16(p + kSl3dRightLength,
               static_cast<uint16_t>(f.rightLengthField.value_or(HalfLength3d(f.right3d.size()))));
    le::PutU16(p + kSl3dThird, static_cast<uint16_t>(f.third3d));
  }
  b.resize(total);
  return b;
}

namespace {

std::vector<uint8_t> FileHeader(int format) {
  std::vector<uint8_t> h(kSlFileHeaderBytes, 0);
  le::PutU16(h.data(), static_cast<uint16_t>(format));
  le::PutU16(h.data() + 2, 0);
  le::PutU16(h.data() + 4, format == 2 ? 3200 : 1970);
  return h;
}

}  // namespace

RecordingBuilder::RecordingBuilder(int format) : format_(format), bytes_(FileHeader(format)) {}

RecordingBuilder& RecordingBuilder::add(const FrameSpec& frame) {
  const std::vector<uint8_t> b = EncodeFrame(format_, frame, static_cast<uint32_t>(bytes_.size()));
  bytes_.insert(bytes_.end(), b.begin(), b.end());
  return *this;
}

RecordingBuilder& RecordingBuilder::addRaw(const std::vector<uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

RecordingBuilder& RecordingBuilder::damage(size_t offset, size_t length, uint32_t seed) {
  // Zero would stay zero through every shift and xor, so seed 0 gives the same bytes as seed 1.
  // From 1, the first state is 270369 (0x42021), so the first byte written is 0x21.
  uint32_t x = seed ? seed : 1;
  // Stops at the end of the data, so damage never makes the recording longer.
  for (size_t i = offset; i < offset + length && i < bytes_.size(); ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes_[i] = static_cast<uint8_t>(x);
  }
  return *this;
}

void RecordingBuilder::writeTo(const std::string& path) const {
  std::FILE* f = OpenFile(path, "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  const bool ok = std::fwrite(bytes_.data(), 1, bytes_.size(), f) == bytes_.size();
  // fclose comes first in the test so that the file is closed even after a short write; it can
  // also fail itself while flushing buffered data.
  if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

RecordingWriter::RecordingWriter(const std::string& path, int format) : format_(format) {
  file_ = OpenFile(path, "wb");
  if (!file_) throw std::runtime_error("cannot write " + path);
  // Going through addRaw counts the header in offset_, so the first frame gets its true position.
  addRaw(FileHeader(format));
}

RecordingWriter::~RecordingWriter() {
  // A failed close goes unreported here; call close() first to learn of it.
  if (file_) std::fclose(file_);
}

void RecordingWriter::add(const FrameSpec& frame) {
  addRaw(EncodeFrame(format_, frame, static_cast<uint32_t>(offset_)));
}

void RecordingWriter::addRaw(const std::vector<uint8_t>& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    throw std::runtime_error("write failed");
  offset_ += bytes.size();
}

void RecordingWriter::close() {
  if (file_ && std::fclose(file_) != 0) {
    // Cleared before throwing so that the destructor does not close the file a second time.
    file_ = nullptr;
    throw std::runtime_error("close failed");
  }
  file_ = nullptr;
}

}  // namespace sondrex::slb
