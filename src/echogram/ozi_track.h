#pragma once
// The echogram job's live track on the OziExplorer map: track points thinned
// by speed, the map centred on each, and the check that a map covers the
// first one. Waypoints created on the map move the current waypoint number.
#include <cstdint>

#include "core/job_context.h"
#include "core/ozi_link.h"

namespace sondrex {

// A scan that gave a point, as the OziExplorer track and the waypoints see it.
struct OziPoint {
  double latDeg = 0, lonDeg = 0;  // after the transducer offset, read back from the texts
  float depthFt = 0;              // as logged
  float depthM = 0;               // as the point file writes it
  float speed = 0;                // as recorded, before the km/h factor
  int32_t elapsedMs = 0;          // recording time of the scan
};

// Track points and waypoints carry the start date plus the scan's recording
// time in whole seconds (halves to even), as 64-bit seconds so a recording
// of any length gives its dates.
int64_t OziPointSeconds(int64_t startSeconds, int32_t elapsedMs);

class EchoOziTrack {
public:
  explicit EchoOziTrack(JobContext& ctx) : track_(ctx) {}

  // At the job's start: with the link on, shows the tracks and track 1 and
  // starts a new track; the current waypoint number is -1 with it, 0 without.
  void start();
  // For each scan that gives a point; scanCount is the job's scan count
  // before this scan is counted.
  void PlotTrackPoint(int32_t scanCount, const OziPoint& p, int64_t startSeconds);

  // On when the box is ticked and the library is loaded (read at each use).
  bool on() const { return track_.on(); }
  int32_t currentWaypoint() const { return currentWaypoint_; }
  void setCurrentWaypoint(int32_t n) { currentWaypoint_ = n; }

private:
  OziTrack track_;
  int32_t newTrack_ = 0;
  float interval_ = 0;  // scans between track points; 0 counts as 200
  int32_t currentWaypoint_ = 0;
};

}  // namespace sondrex
