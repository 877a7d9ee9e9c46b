/*
 * Feeds a live OziExplorer track from scans that gave a point. start() resets the state, then
 * PlotTrackPoint lets only some scans through, each plotted point choosing by its speed the
 * spacing to the next.
 */
#include "echogram/map_link.h"

#include <cmath>

#include "core/controls.h"
#include "geo/datetime.h"
#include "geo/numeric.h"
#include "ozi/ozi_api.h"

namespace sondrex {

namespace {

constexpr float kSlowInterval = 200;  // scans, below speed 3
constexpr float kMidInterval = 100;   // below speed 6
constexpr float kFastInterval = 50;

}  // namespace

int64_t MapPointSeconds(int64_t startSeconds, int32_t elapsedMs) {
  // Halves go to the even second: 2500 ms adds 2, 3500 ms adds 4.
  return startSeconds + static_cast<int64_t>(std::nearbyint(elapsedMs / 1000.0));
}

bool EchoMapLink::on() const { return ctx_.ozi != nullptr && ctx_.host.checked(ctl::ViewOzi); }

void EchoMapLink::start() {
  newTrack_ = 0;
  interval_ = 0;
  currentWaypoint_ = 0;
  if (!on()) return;
  ctx_.ozi->showAllTracks();
  ctx_.ozi->showTrack(1);
  newTrack_ = 1;
  currentWaypoint_ = -1;
}

void EchoMapLink::PlotTrackPoint(int32_t scanCount, const MapPoint& p, int64_t startSeconds) {
  if (!on()) return;
  if (interval_ == 0) interval_ = kSlowInterval;
  // Tests for multiples of the interval, not for scans since the last point: after a point at 250,
  // an interval of 200 next matches at 400.
  if (std::fmod(static_cast<double>(scanCount), static_cast<double>(interval_)) != 0) return;
  interval_ = p.speed < 3 ? kSlowInterval : p.speed < 6 ? kMidInterval : kFastInterval;

  const double altitudeFt = RoundTo(static_cast<double>(p.depthFt), 1);
  const double date = OleDate(MapPointSeconds(startSeconds, p.elapsedMs));
  OziApi& ozi = *ctx_.ozi;
  ozi.createTrackPoint(1, newTrack_, p.latDeg, p.lonDeg, altitudeFt, date);
  ozi.centerMapAtPositionWithMark(p.latDeg, p.lonDeg);
  // Cleared at the first plotted point, so the map check runs at most once per start().
  if (newTrack_ == 1) {
    newTrack_ = 0;
    if (ozi.isPositionOnMap(p.latDeg, p.lonDeg) == 0) {
      ctx_.host.messageBox(ctx_.text(Msg::LoadRelevantMap), ctx_.text(Msg::PointNotOnMap));
      ozi.findMapAtPosition(p.latDeg, p.lonDeg);
    }
  }
}

}  // namespace sondrex
