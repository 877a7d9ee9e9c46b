#pragma once
// The bottom layers of a recording's depth points: every scan of its
// Primary or Downscan channel measured (bottom_echo), the hardness index
// ranked over the whole recording, and the values averaged over the scans
// that share a position, so each point carries one value of each.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/job_context.h"
#include "maps/bottom_echo.h"
#include "maps/map_sources.h"

namespace sondrex::maps {

// The channel the layers measure: Primary or Downscan as chosen, Primary
// for any other choice (the Sidescan and 3D scans hold no vertical echo).
uint8_t BottomChannel(uint8_t chosen);

// One position of the recording: where the point job puts a scan that lies
// there, and the mean of its scans' values.
struct PositionBottom {
  double latDeg = 0, lonDeg = 0;
  BottomValues values;
};

// Walks `channel` of the recording on a thread of its own, beside the point
// job that reads the same recording: the positions in recording order,
// their places as the point job (with the host's transducer offset) gives
// them. It reports to no host, so nothing it does reaches the window or the
// terminal. finish() waits for it.
class BackgroundBottom {
public:
  BackgroundBottom(JobContext& ctx, std::string path, uint8_t channel);
  ~BackgroundBottom();
  BackgroundBottom(const BackgroundBottom&) = delete;
  BackgroundBottom& operator=(const BackgroundBottom&) = delete;
  // Stops the walk early; finish() then reports a stop.
  void cancel() { cancel_ = true; }
  // The positions, or the failure status.
  std::string finish(std::vector<PositionBottom>& out);

private:
  struct Quiet;
  std::unique_ptr<Quiet> quiet_;
  std::atomic<bool> cancel_{false};
  std::vector<PositionBottom> positions_;
  std::string failure_;
  std::thread thread_;
};

// Gives every point of one recording (in the point file's order) the values
// of its position: the nearest position within `toleranceM` among those
// that follow the previous point's. Points without one keep no values.
void AttachBottom(const std::vector<PositionBottom>& positions, std::vector<DepthPoint>::iterator begin,
                  std::vector<DepthPoint>::iterator end, double toleranceM = 0.3);

}  // namespace sondrex::maps
