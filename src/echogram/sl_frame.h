#pragma once
// One decoded frame of the selected channel.
#include <cstdint>
#include <span>

namespace sondrex {

struct SlFrame {
  uint8_t channel = 0;
  int32_t frameIndex = 0;
  int16_t frameSize = 0;
  int16_t packetSize = 0;
  float upperLimitFt = 0;
  float lowerLimitFt = 0;  // 210 for the 3D channel
  float rangeM = 0;        // RoundTo(lower limit x 0.3048, 2)
  float depthFt = 0;
  float depthM = 0;        // RoundTo(depth x 0.3048, 2)
  uint8_t frequency = 0;
  float speed = 0;
  float temperature = 0;
  float altitudeFt = 0;
  int32_t gridEasting = 0;   // Lowrance grid metres
  int32_t gridNorthing = 0;
  float courseRad = 0;
  float headingRad = 0;
  int32_t elapsedMs = 0;
  // The samples where they lie in the reader's window (nothing is copied):
  // valid while the frame is the current one.
  std::span<const uint8_t> samples;
  int16_t leftLength = 0, rightLength = 0, third3d = 0;  // 3D frames only
  int64_t fileOffset = 0;   // where the frame starts in the recording
};

}  // namespace sondrex
