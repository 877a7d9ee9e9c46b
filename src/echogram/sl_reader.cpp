/*
 * Walks a sonar recording frame by frame through a sliding buffer and hands the accepted frames of
 * one channel to a callback object. The order of calls is fillFirstWindow, readFileHeader, then
 * walk, since the header comes from the first window and sets the layout. pos_ is an offset into
 * the window, so it has to be replaced whenever ensure or fill moves the window. readFrame answers
 * with the next move: step on by frameSize_, search for a signature, or stop. Decoded samples
 * point into the window and go stale when it moves.
 */
#include "echogram/sl_reader.h"

#include <algorithm>
#include <cerrno>

#include "core/source_file.h"
#include "core/text_file.h"
#include "formats/bytes.h"
#include "base/failure.h"
#include "geo/numeric.h"
#include "platform/files.h"

namespace sondrex {

namespace {

constexpr float kMaxDepthFt = 1500;
constexpr int kResyncStatusSteps = 100;
constexpr int kResyncFrom = 34;  // the search starts this far into a bad frame
constexpr float k3dLowerLimitFt = 210;
constexpr int16_t k3dViewHeight = 256;

}  // namespace

std::optional<SlFrameHead> ReadSlFrameHead(std::span<const uint8_t> bytes, const SlLayout& l) {
  if (bytes.size() < static_cast<size_t>(l.headerBytes)) return std::nullopt;
  const uint8_t* f = bytes.data();
  SlFrameHead h;
  h.channel = static_cast<uint8_t>(le::U16(f + l.channel) & 0xFF);
  h.packetSize = le::I16(f + l.packetSize);
  h.frameIndex = le::I32(f + l.frameIndex);
  h.frameSize = le::I16(f + l.frameSize);
  h.recordingTime = le::I32(f + l.recordingTime);
  return h;
}

bool DecodeSlFrame(std::span<const uint8_t> bytes, const SlLayout& l, int32_t packet, SlFrame& s) {
  if (packet < 0) return false;
  const size_t need = std::max<size_t>(static_cast<size_t>(SlFieldsEnd(l)), static_cast<size_t>(l.headerBytes) + packet);
  if (bytes.size() < need) return false;
  const uint8_t* f = bytes.data();
  s.channel = static_cast<uint8_t>(le::U16(f + l.channel) & 0xFF);
  s.frameIndex = le::I32(f + l.frameIndex);
  s.frameSize = le::I16(f + l.frameSize);
  s.packetSize = static_cast<int16_t>(packet);
  s.upperLimitFt = le::F32(f + l.upperLimit);
  s.lowerLimitFt = s.channel == kChannel3d ? k3dLowerLimitFt : le::F32(f + l.lowerLimit);
  s.frequency = f[l.frequency];
  s.depthFt = le::F32(f + l.waterDepth);
  s.speed = le::F32(f + l.speed);
  s.temperature = le::F32(f + l.temperature);
  s.gridEasting = le::I32(f + l.gridEasting);
  s.gridNorthing = le::I32(f + l.gridNorthing);
  s.courseRad = le::F32(f + l.course);
  s.altitudeFt = le::F32(f + l.altitude);
  s.headingRad = le::F32(f + l.heading);
  s.elapsedMs = le::I32(f + l.elapsedMs);
  s.depthM = static_cast<float>(RoundTo(static_cast<double>(s.depthFt) * kFeetToMetres, 2));
  s.rangeM = static_cast<float>(RoundTo(static_cast<double>(s.lowerLimitFt) * kFeetToMetres, 2));
  s.samples = bytes.subspan(static_cast<size_t>(l.headerBytes), static_cast<size_t>(packet));
  if (s.channel == kChannel3d && s.frameSize >= kSl3dFieldsEnd && bytes.size() >= kSl3dFieldsEnd) {
    s.leftLength = le::I16(f + kSl3dLeftLength);
    s.rightLength = le::I16(f + kSl3dRightLength);
    s.third3d = le::I16(f + kSl3dThird);
  } else {
    // The reader decodes into one SlFrame over and over, so lengths left from an earlier 3D frame
    // have to be cleared.
    s.leftLength = s.rightLength = s.third3d = 0;
  }
  return true;
}

SlWindow::SlWindow(const std::string& path, int64_t windowBytes)
    : path_(path), file_(OpenSource(path)), windowBytes_(std::max(windowBytes, kMinWindowBytes)) {
  length_ = SeekFile(file_, 0, SEEK_END) == 0 ? TellFile(file_) : -1;
  if (length_ < 0) {
    // The destructor does not run for an object whose constructor throws, so the file is closed
    // here.
    std::fclose(file_);
    file_ = nullptr;
    throw Failure(kFailPathFileAccess, "Path/File access error").onFile(path, "cannot tell its size");
  }
}

SlWindow::~SlWindow() { close(); }

void SlWindow::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void SlWindow::fill(int64_t fileOffset) {
  base_ = fileOffset;
  // Measured against the length taken at opening. At the exact end want is 0 and an empty window
  // is accepted; past the end it is negative, cannot equal filled_, and the call throws.
  const int64_t want = std::min<int64_t>(windowBytes_, length_ - fileOffset);
  // L + 1 bytes for short files, the window plus one otherwise. Not zeroed:
  // every byte the reader looks at comes from the file first.
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(std::min(length_, windowBytes_) + 1));
  data_ = buffer_.get();
  filled_ = 0;
  if (want > 0 && file_ && SeekFile(file_, fileOffset, SEEK_SET) == 0)
    filled_ = static_cast<int64_t>(std::fread(buffer_.get(), 1, static_cast<size_t>(want), file_));
  if (filled_ == want) return;
  // Read, never mapped: a file another program cuts short while it is read
  // ends here with a message, where a mapped page past its end would fault.
  const bool shorter = file_ && !std::ferror(file_);
  throw Failure(kFailPathFileAccess, "Path/File access error")
      .onFile(path_, shorter ? "cut short while it was read (" + std::to_string(base_ + filled_) + " of " +
                                   std::to_string(length_) + " bytes)"
                             : "read failed");
}

int64_t SlWindow::ensure(int64_t pos, int64_t need) {
  // With 65536 bytes filled from base 0 of a longer file, pos 65000 and need 1000 reach 66000, so
  // the window is refilled from file offset 65000 and 0 is returned. Callers must go on with the
  // returned offset and drop earlier pointers.
  if (pos + need <= filled_) return pos;
  if (base_ + pos + need > length_ || need > windowBytes_) return -1;
  fill(base_ + pos);
  return 0;
}

SlReader::SlReader(const std::string& path, int64_t windowBytes, uint8_t selectedChannel)
    : window_(path, windowBytes), channel_(selectedChannel) {}

void SlReader::fillFirstWindow() { window_.fill(0); }

void SlReader::readFileHeader() {
  if (window_.length() < kSlFileHeaderBytes)
    throw Failure(kFailInputPastEnd, "Input past end of file").onFile(window_.path(), "shorter than a file header");
  const uint16_t format = le::U16(window_.at(0));
  // Text or another file named .sl2: no format of a recording starts so.
  if (format > 255)
    throw Failure(kFailOverflow, "Overflow")
        .onFile(window_.path(), "not an SL2/SL3 recording (its first bytes are no SL2/SL3 file header)");
  format_ = format;
  layout_ = SlLayoutForFormat(format_);
  fieldsEnd_ = SlFieldsEnd(layout_);
  pos_ = kSlFileHeaderBytes;
}

void SlReader::walk(SlWalkEvents& events) {
  bool testEnd = true;
  while (!testEnd || window_.base() + pos_ < window_.length()) {
    testEnd = true;
    Next next = readFrame(events);
    if (next == Next::Resync) next = resync(events, pos_ + kResyncFrom);
    if (next == Next::End) return;
    if (next == Next::Frame) {
      testEnd = false;  // a frame found by the search is read at once
      continue;
    }
    // readFrame returns Advance only after frameSize_ was found above 0, so this step moves
    // forward. A size that runs past the file's end stops the walk without calling advanced().
    pos_ += frameSize_;
    if (window_.base() + pos_ > window_.length()) return;
    events.advanced();
  }
}

SlReader::Next SlReader::readFrame(SlWalkEvents& events) {
  if (events.stopRequested(false)) return Next::End;

  const int64_t headerAt = window_.ensure(pos_, layout_.headerBytes);
  if (headerAt < 0) return Next::End;  // stray bytes after the last frame
  pos_ = headerAt;
  const std::optional<SlFrameHead> head = ReadSlFrameHead(window_.from(pos_), layout_);
  if (!head) return Next::End;
  int32_t packet = head->packetSize;
  frameSize_ = head->frameSize;

  if (!firstSeen_) {
    firstSeen_ = true;
    events.firstFrame(head->recordingTime);
  }
  // In these cases the samples are taken as the rest of the frame: 3216 bytes with a 144-byte
  // header would give 3072. A frame shorter than its header gives a negative count, caught below
  // for the selected channel.
  if (channel_ == kChannel3d || (head->frameIndex == 0 && packet == 0)) packet = frameSize_ - layout_.headerBytes;
  // A frame that does not move the reader forward cannot be walked over.
  if (packet == 0 || frameSize_ <= 0) return damaged(events);
  ++framesWalked_;
  noteDepth(head->channel);

  // Other channels are passed over by frame size alone, so a negative sample count in them does
  // not start a search.
  if (head->channel != channel_) {
    return events.otherChannel(head->frameIndex, position()) == SlWalkEvents::Verdict::End ? Next::End
                                                                                           : Next::Advance;
  }
  if (packet < 0) return damaged(events);

  // The first frame of the selected channel to get here sets the height for the whole walk, even
  // if beforeScan then skips it. Channels below 7 must repeat it exactly: after a first count of
  // 3072, a frame with 1400 is treated as damaged.
  if (viewHeight_ == 0) {
    viewHeight_ = static_cast<int16_t>(channel_ == kChannel3d ? k3dViewHeight : packet);
    events.viewHeightKnown(viewHeight_);
  }
  if (head->channel < 7) {
    if (packet != viewHeight_) return damaged(events);
  } else if (packet == viewHeight_) {
    // For the 3D channel the height is 256, so a frame with exactly 256 samples is passed over
    // undecoded.
    return Next::Advance;
  }

  switch (events.beforeScan(head->frameIndex)) {
    case SlWalkEvents::Verdict::Skip: return Next::Advance;
    case SlWalkEvents::Verdict::End: return Next::End;
    case SlWalkEvents::Verdict::Go: break;
  }

  // A recording cut inside its last frame ends here; what was read stands.
  const int64_t frameAt = window_.ensure(pos_, std::max<int64_t>(layout_.headerBytes + static_cast<int64_t>(packet), fieldsEnd_));
  if (frameAt < 0) return Next::End;
  pos_ = frameAt;
  if (!DecodeSlFrame(window_.from(pos_), layout_, packet, frame_)) return Next::End;
  frame_.fileOffset = position();

  // Written as a negated range so that a NaN depth fails too. This test and the next start a
  // search without calling events.damaged().
  if (!(frame_.depthFt >= 0 && frame_.depthFt <= kMaxDepthFt)) return Next::Resync;
  if (frame_.rangeM == 0) return Next::Resync;

  events.scan(frame_);
  return Next::Advance;
}

// Runs before it is known whether the frame will be decoded, when only its header is sure to be in
// the window; a depth field beyond the filled bytes is left unread. One usable depth marks the
// channel for good.
void SlReader::noteDepth(uint8_t channel) {
  channelsFound_[channel] = true;
  if (channelsWithDepth_[channel]) return;
  const std::span<const uint8_t> bytes = window_.from(pos_);
  if (bytes.size() < static_cast<size_t>(layout_.waterDepth) + 4) return;
  const float depthFt = le::F32(bytes.data() + layout_.waterDepth);
  if (depthFt > 0 && depthFt <= kMaxDepthFt) channelsWithDepth_[channel] = true;
}

SlReader::Next SlReader::damaged(SlWalkEvents& events) {
  events.damaged(position());
  return Next::Resync;
}

// Looks for the next frame start at every byte from window offset c on.
SlReader::Next SlReader::resync(SlWalkEvents& events, int64_t c) {
  // Once the height is known the signature includes it, which makes a chance match inside sample
  // data less likely. Before that, and for 3D, where the count follows from each frame's size,
  // only the channel is given.
  const uint32_t signature = viewHeight_ != 0 && channel_ != kChannel3d
                                 ? SlSignature(channel_, static_cast<uint16_t>(viewHeight_))
                                 : SlFirstSignature(channel_);
  for (;;) {
    if (c + 4 > window_.filled()) {
      if (window_.base() + c + 4 > window_.length()) return Next::End;
      // The refill starts kSlSignatureAt bytes before c, so that the frame start belonging to a
      // match at c is still in the window, at offset 0.
      window_.fill(window_.base() + c - kSlSignatureAt);
      c = kSlSignatureAt;
    }
    if (le::U32(window_.at(c)) == signature) {
      pos_ = c - kSlSignatureAt;
      return Next::Frame;
    }
    ++c;
    pos_ = c;
    // Counted over the whole walk, not per search, so the 100-step beat carries on from one
    // damaged frame to the next.
    ++searchSteps_;
    if (searchSteps_ % kResyncStatusSteps == 0) events.searching(window_.base() + c);
    if (events.stopRequested(true)) return Next::End;
  }
}

// pos_ must still be at the frame's start, as it is during events.scan(). When the file ends
// inside the frame, ensure gives -1, the window stays where it is and the bytes at hand are
// returned.
std::span<const uint8_t> SlReader::currentFrameBytes() {
  const int64_t whole = window_.ensure(pos_, frameSize_);  // the tail may cross the window's end
  if (whole >= 0) {
    // Where the window moved, the current frame's samples lie at a new place.
    frame_.samples = window_.from(whole).subspan(static_cast<size_t>(layout_.headerBytes), frame_.samples.size());
    pos_ = whole;
  }
  const auto available = static_cast<size_t>(std::min<int64_t>(frameSize_, window_.filled() - pos_));
  return {window_.at(pos_), available};
}

}  // namespace sondrex
