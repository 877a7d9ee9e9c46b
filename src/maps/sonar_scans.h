#pragma once
// The scans of one channel of a recording, walked for the sonar pictures and
// the sidescan mosaic: what each scan logged, and its samples on a second walk.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/channels.h"
#include "core/job_context.h"
#include "echogram/sl_frame.h"

namespace sondrex::maps {

// What the pictures and the mosaic keep of a scan between the two walks.
struct ScanInfo {
  int32_t elapsedMs = 0;
  float upperM = 0, lowerM = 0;  // the sonar range, metres (Sidescan: upper < 0 is port;
                                 // without a port limit, -lower)
  float depthM = 0;              // logged depth, or another channel's at that time; 0: none
  bool depthBorrowed = false;    // depthM is the other channel's
  int16_t sampleCount = 0;
};

struct ScanWalk {
  std::vector<ScanInfo> scans;
  int32_t recordingTime = 0;  // seconds since 1970 of the first frame; 0 or less: unknown
  bool stopped = false;
};

// Calls `scan` for every accepted scan of `channel` in the recording, in
// order; the walk's progress goes to the host as progressFrom + share x the
// part of the file read. Returns the empty text, or the failure status: the
// file unreadable, a stop, no scan of the channel (naming those it has).
std::string WalkScans(JobContext& ctx, const std::string& path, uint8_t channel, double progressFrom,
                      double progressShare, const std::function<void(const SlFrame&)>& scan, int32_t* recordingTime = nullptr);

// The first walk: every scan's ScanInfo, and for scans that log no depth
// (the Sidescan of SL3 recordings logs 0) the depth of the Primary, else the
// Downscan channel nearest in time. `each` sees every frame as well.
std::string CollectScans(JobContext& ctx, const std::string& path, uint8_t channel, double progressFrom,
                         double progressShare, ScanWalk& out,
                         const std::function<void(const SlFrame&)>& each = nullptr,
                         ChannelNaming naming = ChannelNaming::Option);

// hh:mm:ss of a scan: the recording's start plus its elapsed time; the
// elapsed time alone when the start is unknown.
std::string ScanClockText(int32_t recordingTime, int32_t elapsedMs);

}  // namespace sondrex::maps
