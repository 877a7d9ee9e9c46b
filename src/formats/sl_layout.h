#pragma once
// Byte layout of SL2/SL3 recordings: the 8-byte file header, then frames.
#include <cstdint>

namespace sondrex {

inline constexpr int kSlFileHeaderBytes = 8;

// Frame field offsets of one format; -1 where the format has none.
struct SlLayout {
  int frameOffset, frameSize, prevFrameSize, channel, packetSize, frameIndex;
  int upperLimit, lowerLimit, frequency, recordingTime, waterDepth, speed, temperature;
  int gridEasting, gridNorthing, course, altitude, heading, elapsedMs;
  int headerBytes;  // H: also the offset of the samples
};

inline constexpr SlLayout kSl2Layout{0,   28,  30,  32,  34,  36,  40,  44,  50,  60,
                                     64,  100, 104, 108, 112, 120, 124, 128, 140, 144};
inline constexpr SlLayout kSl3Layout{0,  8,  10, 12, 44,  16,  20,  24,  52,  40,
                                     48, 84, 88, 92, 96, 104, 108, 112, 124, 168};

// Format 2 is SL2; any other value takes the SL3 offsets, with a header of
// 94 bytes for format 1 and 168 otherwise.
SlLayout SlLayoutForFormat(int format);

// Extra fields of 3D frames, the same offsets in every format.
inline constexpr int kSl3dLeftLength = 172;
inline constexpr int kSl3dRightLength = 176;
inline constexpr int kSl3dThird = 180;

enum SlChannel : uint8_t {
  kChannelPrimary = 0,
  kChannelSecondary = 1,
  kChannelDownscan = 2,
  kChannelSidescan = 5,
  kChannel3d = 9,
};

// Value of the channel and packet-size fields together at offset 32 of an
// SL2 frame: the resync signature.
inline constexpr uint32_t SlSignature(uint8_t channel, uint16_t packetSize) {
  return (static_cast<uint32_t>(packetSize) << 16) | channel;
}

}  // namespace sondrex
