/*
 * Hands a thinned selection of the scans that gave a point to track_, which does the map calls.
 * The interval chosen at one plotted point decides which scan count is plotted next, and start()
 * sets it back to 0.
 */
#include "echogram/ozi_track.h"

#include <cmath>

#include "geo/datetime.h"
#include "geo/numeric.h"

namespace sondrex {

namespace {

constexpr float kSlowInterval = 200;  // scans, below speed 3
constexpr float kMidInterval = 100;   // below speed 6
constexpr float kFastInterval = 50;

}  // namespace

int64_t OziPointSeconds(int64_t startSeconds, int32_t elapsedMs) {
  return startSeconds + static_cast<int64_t>(std::nearbyint(elapsedMs / 1000.0));
}

void EchoOziTrack::start() {
  newTrack_ = 0;
  interval_ = 0;
  currentWaypoint_ = 0;
  // With the link off here newTrack_ stays 0, so points plotted after it is switched on later
  // don't begin a new track.
  if (!on()) return;
  track_.start();
  newTrack_ = 1;
  currentWaypoint_ = -1;
}

void EchoOziTrack::PlotTrackPoint(int32_t scanCount, const OziPoint& p, int64_t startSeconds) {
  if (!on()) return;
  if (interval_ == 0) interval_ = kSlowInterval;
  if (std::fmod(static_cast<double>(scanCount), static_cast<double>(interval_)) != 0) return;
  interval_ = p.speed < 3 ? kSlowInterval : p.speed < 6 ? kMidInterval : kFastInterval;

  const double altitudeFt = RoundTo(static_cast<double>(p.depthFt), 1);
  const double date = OleDate(OziPointSeconds(startSeconds, p.elapsedMs));
  track_.point(newTrack_, p.latDeg, p.lonDeg, altitudeFt, date, OziTrack::Centre::WithMark);
  newTrack_ = 0;
}

}  // namespace sondrex
