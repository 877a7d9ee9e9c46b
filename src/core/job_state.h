#pragma once
// Settings converted once per start, and the flags the jobs poll.
#include <cstdint>
#include <string>

namespace sondrex {

struct JobSettings {
  float DepthSm = 0;    // metres
  float DepthDiff = 0;  // metres
  float DistDiff = 0;   // metres
  float MaxDiff = 0;    // metres
  float MaxSide = 0;    // metres
  int16_t MaxProc = 0;  // percent
  float MaxGrad = 0;    // radians
  float DucerX = 0;     // metres to starboard
  float DucerY = 0;     // metres ahead
  double OffsetDistance = 0;  // metres
  double OffsetAzimuth = 0;   // radians clockwise from the bow
};

// Window state shared with a running job.
struct JobFlags {
  bool PauseRequest = false;
  bool StopRequest = false;
  bool AutoTargetName = false;
  // Set by a poll that answered a stop: the job was cut short.
  bool StopServed = false;
  // Set by a job whose result is a failure although its status reads otherwise
  // (nothing could be read, an output could not be written).
  bool JobFailed = false;
  int32_t DelayMs = 0;          // the echogram job's delay, kept between jobs
  int32_t WaypointRequest = 0;  // 0, 65535 relief, 16776960 fish
  std::string UserWptText;
  // Selected echogram channel: 0 Primary, 2 Downscan, 5 Sidescan, 9 3D.
  uint8_t Channel = 2;
};

}  // namespace sondrex
