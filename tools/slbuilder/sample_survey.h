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

// What lies on the sample lake's bottom, in metres east and north of the
// south-west end of its first leg: weed beds of known height and patches of
// hard and soft bottom (the second echo's peak as a share of the first's).
// The rest of the bottom is bare, its second echo kSurveyMiddlingSecondEcho.
struct SurveyPatch {
  const char* what;
  double eastM, northM, radiusM;
  double weedM;       // 0: no weed
  double secondEcho;  // 0: the middling one
};
inline constexpr double kSurveyMiddlingSecondEcho = 0.35;
inline constexpr SurveyPatch kSurveyPatches[] = {
    {"weed bed, 1.2 m", 60, 2, 8, 1.2, 0},
    {"weed bed, 0.6 m", 2, 2, 7, 0.6, 0},
    {"hard bottom", 45, 20, 11, 0, 0.8},
    {"soft bottom", 22, 20, 11, 0, 0.1},
};

// Degrees of a place in the lake's metres (as the recording's grid holds it).
void SurveyPlaceDeg(double eastM, double northM, double& latDeg, double& lonDeg);

// File bytes one scan of every channel takes.
int64_t SurveyBytesPerScan(const SurveyOptions& options);

// Calls `emit` for every frame in recording order. The same options give
// the same frames on every platform.
void GenerateSurvey(const SurveyOptions& options, const std::function<void(const FrameSpec&)>& emit);
// The survey written as the recording its options name (SL2 or SL3).
void WriteSurveyRecording(const SurveyOptions& options, const std::string& path);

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
