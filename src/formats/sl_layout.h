#pragma once
// Byte layout of SL2/SL3 recordings: the 8-byte file header, then frames.
// The one table of frame field offsets: the reader, the crop writer, the 3D
// records, the recording builder and the window all take theirs from here.
#include <algorithm>
#include <cstdint>

namespace sondrex {

inline constexpr int kSlFileHeaderBytes = 8;

// Frame field offsets of one format; -1 where the format has none.
struct SlLayout {
  int frameOffset;
  int channelOffsets;  // six 32-bit frame offsets, one per channel 0..5 (written by the crop)
  int frameSize, prevFrameSize, channel, packetSize, frameIndex;
  int upperLimit, lowerLimit;
  int flagsBlock;  // 32-bit, the frequency in its third byte
  int frequency, recordingTime, waterDepth;
  int speed, temperature, gridEasting, gridNorthing, course, altitude, heading;
  int marker1, marker2;  // constants the sounder writes before the elapsed time
  int elapsedMs;
  int headerBytes;  // H: also the offset of the samples

  // Byte past the last field the reader decodes (the 3D fields excluded).
  constexpr int fieldsEnd() const {
    return std::max({frameOffset + 4, frameSize + 2, prevFrameSize + 2, channel + 2, packetSize + 2,
                     frameIndex + 4, upperLimit + 4, lowerLimit + 4, frequency + 1, recordingTime + 4,
                     waterDepth + 4, speed + 4, temperature + 4, gridEasting + 4, gridNorthing + 4,
                     course + 4, altitude + 4, heading + 4, elapsedMs + 4});
  }
};

inline constexpr SlLayout kSl2Layout{
    .frameOffset = 0,
    .channelOffsets = 4,
    .frameSize = 28,
    .prevFrameSize = 30,
    .channel = 32,
    .packetSize = 34,
    .frameIndex = 36,
    .upperLimit = 40,
    .lowerLimit = 44,
    .flagsBlock = 48,
    .frequency = 50,
    .recordingTime = 60,
    .waterDepth = 64,
    .speed = 100,
    .temperature = 104,
    .gridEasting = 108,
    .gridNorthing = 112,
    .course = 120,
    .altitude = 124,
    .heading = 128,
    .marker1 = 132,
    .marker2 = 136,
    .elapsedMs = 140,
    .headerBytes = 144,
};

inline constexpr SlLayout kSl3Layout{
    .frameOffset = 0,
    .channelOffsets = -1,
    .frameSize = 8,
    .prevFrameSize = 10,
    .channel = 12,
    .packetSize = 44,
    .frameIndex = 16,
    .upperLimit = 20,
    .lowerLimit = 24,
    .flagsBlock = -1,
    .frequency = 52,
    .recordingTime = 40,
    .waterDepth = 48,
    .speed = 84,
    .temperature = 88,
    .gridEasting = 92,
    .gridNorthing = 96,
    .course = 104,
    .altitude = 108,
    .heading = 112,
    .marker1 = -1,
    .marker2 = -1,
    .elapsedMs = 124,
    .headerBytes = 168,
};

static_assert(kSl2Layout.fieldsEnd() == kSl2Layout.headerBytes, "SL2 fields fill the frame header");
static_assert(kSl3Layout.fieldsEnd() <= kSl3Layout.headerBytes, "SL3 fields lie inside the frame header");

// Header length of format 1; its fields are read at the SL3 offsets, some of
// them past its header.
inline constexpr int kSl1HeaderBytes = 94;

// Format 2 is SL2; any other value takes the SL3 offsets, with a header of
// 94 bytes for format 1 and 168 otherwise.
SlLayout SlLayoutForFormat(int format);

// Bytes a frame of this layout needs before its fields can be decoded.
constexpr int SlFieldsEnd(const SlLayout& l) { return std::max(l.headerBytes, l.fieldsEnd()); }

// Extra fields of 3D frames, the same offsets in every format (16-bit each).
inline constexpr int kSl3dLeftLength = 172;
inline constexpr int kSl3dRightLength = 176;
inline constexpr int kSl3dThird = 180;
inline constexpr int kSl3dFieldsEnd = kSl3dThird + 2;
// The records of a 3D frame start this far into its samples, 8 bytes each (v, w).
inline constexpr int kSl3dRecordsAt = 80;

// SL2 fields the crop fills with constants: -1.0 floats and zeros.
inline constexpr int kSl2MinusOneFields[] = {80, 84, 88, 92};
inline constexpr int kSl2ZeroFields[] = {52, 56, 68, 72, 76, 96, 116};
inline constexpr uint32_t kSl2Marker1 = 698;
inline constexpr uint32_t kSl2Marker2 = 0x01140001;

enum SlChannel : uint8_t {
  kChannelPrimary = 0,
  kChannelSecondary = 1,
  kChannelDownscan = 2,
  kChannelSidescan = 5,
  kChannel3d = 9,
};

// Value of the channel and packet-size fields together, read as one 32-bit
// number at the channel offset of an SL2 frame: the resync signature.
inline constexpr int kSlSignatureAt = kSl2Layout.channel;
static_assert(kSl2Layout.packetSize == kSlSignatureAt + 2, "the signature spans channel and packet size");
inline constexpr uint32_t SlSignature(uint8_t channel, uint16_t packetSize) {
  return (static_cast<uint32_t>(packetSize) << 16) | channel;
}

// Signature searched before any frame of the selected channel was read: a
// 1920-sample Primary frame for Primary, a 1920-sample Downscan frame else.
inline constexpr uint16_t kSlUsualPacket = 1920;
inline constexpr uint32_t SlFirstSignature(uint8_t selectedChannel) {
  return SlSignature(selectedChannel == kChannelPrimary ? kChannelPrimary : kChannelDownscan, kSlUsualPacket);
}

}  // namespace sondrex
