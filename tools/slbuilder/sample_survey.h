#pragma once
// A made-up but believable depth survey of a small lake, frame by frame:
// the bundled sample recording and the benchmark input.
#include <cstdint>
#include <functional>
#include <string>

#include "slbuilder/sl_builder.h"

namespace sondrex::slb {

struct SurveyOptions {
  int format = 2;        // 2 = SL2, 3 = SL3
  int64_t scans = 3000;  // scans per channel
  uint64_t seed = 1;
  bool secondary = true;  // also the 83 kHz Secondary channel, as real units record
  bool threeD = false;    // also 3D scans (channel 9; SL3 only)
};

inline constexpr int kSurveyNarrowSamples = 1920;  // Primary, Secondary, Downscan
inline constexpr int kSurveySideSamples = 2800;    // Sidescan: left half, then right half
inline constexpr int kSurvey3dSamples = 512;       // 3D: 24 bottom points a side
inline constexpr int32_t kSurveyStartSeconds = 1718433000;  // 2024-06-15 06:30:00

// File bytes one scan of every channel takes.
int64_t SurveyBytesPerScan(const SurveyOptions& options);

// Calls `emit` for every frame in recording order. The same options give
// the same frames on every platform.
void GenerateSurvey(const SurveyOptions& options, const std::function<void(const FrameSpec&)>& emit);

// The same survey as the logs other sounders and loggers keep, CR LF lines:
// a sounder CSV log (a header, then a row of 14 fields for every Downscan
// scan: channel name, depth in feet at field 5, grid easting and northing at
// 11 and 12, the time offset in ms at 13) and an OpenLog NMEA log ($GPRMC,
// $GPGGA and $SDDBT once a second).
std::string SurveyCsvLog(const SurveyOptions& options);
std::string SurveyNmeaLog(const SurveyOptions& options);
// A Polish-format map of the lake's depth contours (every 2 m, type 0x23,
// Label= the depth in metres), in code page 1251 with CR LF lines.
std::string SurveyContoursMp();
// The lake's shore as a closed GPX track.
std::string SurveyShoreGpx();

}  // namespace sondrex::slb
