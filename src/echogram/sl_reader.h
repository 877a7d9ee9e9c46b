#pragma once
// Reading SL2/SL3 recordings: the frame decoder over a byte span, the window
// of the file held in memory, the frame walk and the search for the next
// frame after a damaged one.
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "echogram/sl_frame.h"
#include "formats/sl_layout.h"
#include "platform/files.h"

namespace sondrex {

// The fields the walk needs before it decides whether to decode a frame.
struct SlFrameHead {
  uint8_t channel = 0;      // low byte of the channel field
  int32_t packetSize = 0;   // as recorded (signed 16-bit)
  int32_t frameIndex = 0;
  int32_t frameSize = 0;    // as recorded (signed 16-bit)
  int32_t recordingTime = 0;
};

// Reads the head of the frame at the start of `bytes`; nullopt when the span
// is shorter than the layout's header.
std::optional<SlFrameHead> ReadSlFrameHead(std::span<const uint8_t> bytes, const SlLayout& layout);

// Decodes the frame at the start of `bytes` with `packetSize` samples into
// `out` (its fileOffset is left as it is); its samples refer into `bytes`. The 3D channel's lower limit is
// the fixed 210 ft, and its three extra fields are read when the frame and
// the span hold them. Depth and range also come in metres, 2 decimals.
// False, with `out` unchanged, when the span is shorter than the layout's
// fields or the samples.
bool DecodeSlFrame(std::span<const uint8_t> bytes, const SlLayout& layout, int32_t packetSize, SlFrame& out);

// The recording in memory: a window of the file, moved forward as the
// frames are read. Offsets into the file are 64-bit. The window is read, not
// mapped: another program may cut the file short while it is read.
class SlWindow {
public:
  // The window holds at least the largest frame (16-bit size) with its header.
  static constexpr int64_t kMinWindowBytes = 64 * 1024;

  // Throws Failure when the file cannot be opened.
  SlWindow(const std::string& path, int64_t windowBytes);
  ~SlWindow();
  SlWindow(const SlWindow&) = delete;
  SlWindow& operator=(const SlWindow&) = delete;

  const std::string& path() const { return path_; }
  int64_t length() const { return length_; }
  int64_t base() const { return base_; }
  int64_t filled() const { return filled_; }
  const uint8_t* at(int64_t pos) const { return data_ + pos; }
  // The bytes from window offset `pos` to the end of what is filled.
  std::span<const uint8_t> from(int64_t pos) const {
    return {data_ + pos, static_cast<size_t>(filled_ - pos)};
  }

  // Fills the window from a file offset; throws Failure on a short read.
  void fill(int64_t fileOffset);

  // Makes `need` bytes from window offset `pos` available, moving the window
  // to start at `pos` when they cross its end. Returns the new offset of the
  // same byte, or -1 when the file ends first.
  int64_t ensure(int64_t pos, int64_t need);

  // Closes the file; the bytes of the window stay readable.
  void close();

private:
  std::string path_;
  std::FILE* file_ = nullptr;
  int64_t windowBytes_;
  int64_t length_ = 0;
  int64_t base_ = 0;
  int64_t filled_ = 0;
  const uint8_t* data_ = nullptr;
  std::unique_ptr<uint8_t[]> buffer_;  // made at the first window
};

// What the walk asks of the job at each step.
class SlWalkEvents {
public:
  enum class Verdict { Go, Skip, End };
  virtual ~SlWalkEvents() = default;

  // Polled before every frame and at every search step; true ends the walk
  // (the job has set its status text).
  virtual bool stopRequested(bool searching) = 0;
  // The first frame's recording time, before anything else is decided.
  virtual void firstFrame(int32_t recordingTime) = 0;
  // A frame of another channel; End stops the walk.
  virtual Verdict otherChannel(int32_t frameIndex, int64_t fileOffset) = 0;
  // A damaged frame at a file offset; the search for the next frame follows.
  virtual void damaged(int64_t fileOffset) = 0;
  // The first frame of the selected channel fixed the view height.
  virtual void viewHeightKnown(int16_t viewHeight) = 0;
  // A frame of the selected channel with its sample count, before it is
  // decoded: Skip passes over it (crop start), End stops the walk (crop end).
  virtual Verdict beforeScan(int32_t frameIndex) = 0;
  // An accepted frame of the selected channel.
  virtual void scan(const SlFrame& frame) = 0;
  // Every 100 steps of the search, at the file offset reached.
  virtual void searching(int64_t fileOffset) = 0;
  // After every frame the reader moved over.
  virtual void advanced() = 0;
};

class SlReader {
public:
  // Opens the file; throws Failure when it cannot be opened.
  SlReader(const std::string& path, int64_t windowBytes, uint8_t selectedChannel);

  // Reads the file's first window; throws Failure on a short read.
  void fillFirstWindow();
  // Reads the file header from the first window; throws Failure when it is short or its format
  // does not fit a byte.
  void readFileHeader();

  // Walks every frame to the end of the file, a stop or the crop end.
  void walk(SlWalkEvents& events);

  // The whole current frame (its recorded size), moving the window when its
  // tail crosses the window's end; fewer bytes only where the file ends.
  std::span<const uint8_t> currentFrameBytes();

  int format() const { return format_; }
  const SlLayout& layout() const { return layout_; }
  int16_t viewHeight() const { return viewHeight_; }
  // Frames of any channel whose header could be walked over.
  int64_t framesWalked() const { return framesWalked_; }
  // Channel codes are the low byte of the channel field.
  static constexpr int kChannelCodes = 256;
  // True when a walked frame of this channel logged a depth (above 0, within
  // the depths the reader accepts).
  bool channelLogsDepth(uint8_t channel) const { return channelsWithDepth_[channel]; }
  // True when a frame of this channel was walked over.
  bool channelFound(uint8_t channel) const { return channelsFound_[channel]; }
  int64_t length() const { return window_.length(); }
  // File offset the reader has reached.
  int64_t position() const { return window_.base() + pos_; }
  void close() { window_.close(); }

private:
  enum class Next { Advance, Resync, End, Frame };
  Next readFrame(SlWalkEvents& events);
  Next damaged(SlWalkEvents& events);
  void noteDepth(uint8_t channel);
  Next resync(SlWalkEvents& events, int64_t c);

  SlWindow window_;
  uint8_t channel_;
  int format_ = 2;
  SlLayout layout_ = kSl2Layout;
  int64_t fieldsEnd_ = 0;  // bytes of a frame that its fields occupy
  int64_t pos_ = 0;
  int32_t frameSize_ = 0;
  int16_t viewHeight_ = 0;
  bool firstSeen_ = false;
  int64_t searchSteps_ = 0;
  int64_t framesWalked_ = 0;
  std::bitset<kChannelCodes> channelsWithDepth_;
  std::bitset<kChannelCodes> channelsFound_;
  SlFrame frame_;
};

}  // namespace sondrex
