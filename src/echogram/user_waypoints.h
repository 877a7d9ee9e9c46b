#pragma once
// The user's relief and fish marks: served at the next scan that gives a
// point, shown on the map when the link is on, gathered in `UserWptText`
// and written as NAME_usr.wpt at the end of the job.
#include <cstdint>
#include <functional>
#include <string>

#include "core/job_context.h"
#include "core/text_file.h"
#include "echogram/echo_consumers.h"
#include "echogram/ozi_track.h"

namespace sondrex {

// The texts of the point as the point file has them.
struct WaypointTexts {
  int32_t scanIndex = 0;  // the scan's recorded index
  std::string depth, lat, lon;  // degrees, also when the point file is UTM
};

// Saves the graphs as NAME.bmp in the target folder; throws Failure when the
// file cannot be written.
using SaveGraphFn = std::function<void(const std::string& baseName)>;

// Serves a pending `WaypointRequest` (0: nothing to do).
void ServeWaypointRequest(JobContext& ctx, EchoOziTrack& link, const OziPoint& p,
                          const WaypointTexts& t, int64_t startSeconds, const SaveGraphFn& saveGraph);

// Writes the gathered records with their header; nothing when there are none.
// False (with the reason) when the file could not be written.
bool CreateUserWpt(JobContext& ctx, IoFailure* failure = nullptr);

// The echogram job's steps of the OziExplorer link, the waypoints and the snapshot
// folder: the start steps, the track point and the pending request of each
// scan that gives a point, the waypoint file at the end.
class OziAndWaypointSteps : public EchoConsumer {
public:
  explicit OziAndWaypointSteps(JobContext& ctx) : ctx_(ctx), link_(ctx) {}

  void BeginEchoView(EchoState&) override;
  void ShowSpeed(EchoState& state) override;
  void PlotTrackPoint(EchoState& state) override;
  void ServeWaypointRequest(EchoState& state) override;
  // Throws Failure when the file cannot be written.
  void CreateUserWpt(EchoState&) override;

private:
  OziPoint oziPoint(const EchoState& state) const;

  JobContext& ctx_;
  EchoOziTrack link_;
};

}  // namespace sondrex
