/*
 * Turns a pending mark request into a waypoint and writes the gathered marks when the job ends.
 * The step class passes the current point and its texts to the free function, which creates the
 * waypoint on the map if the link is on, appends a record to `UserWptText`, clears the request and
 * saves the graph. The flags in the job context carry the request and the text from one call to
 * the next. BeginEchoView has to come first, as it starts the link and prepares the snapshot
 * folder.
 */
#include "echogram/user_waypoints.h"

#include "base/failure.h"
#include "core/controls.h"
#include "core/text_file.h"
#include "echogram/point_output.h"
#include "echogram/snapshots.h"
#include "formats/wpt_writer.h"
#include "geo/datetime.h"
#include "ozi/ozi_api.h"

namespace sondrex {

namespace {

// What the map shows besides the style of the kind.
constexpr int32_t kMapDisplayFormat = 3;
constexpr int32_t kFontSize = 6;
constexpr int32_t kSymbolSize = 17;

}  // namespace

void ServeWaypointRequest(JobContext& ctx, EchoOziTrack& link, const OziPoint& p,
                          const WaypointTexts& t, int64_t startSeconds, const SaveGraphFn& saveGraph) {
  const int32_t request = ctx.flags.WaypointRequest;
  if (request == 0) return;
  WptKind kind{};
  // A code of neither kind adds no record, but the request is still cleared and the graph still
  // saved.
  if (WptKindOf(request, kind)) {
    const std::string description = std::to_string(t.scanIndex) + " " + ctx.host.control(ctl::SPD);
    if (link.on()) {
      const WptStyle style = WptStyleOf(kind);
      OziWaypoint wp;
      wp.name = t.depth;
      wp.symbol = style.symbol;
      wp.lat = p.latDeg;
      wp.lon = p.lonDeg;
      wp.altitude = p.depthM;
      wp.date = OleDate(OziPointSeconds(startSeconds, p.elapsedMs));
      wp.mapDisplayFormat = kMapDisplayFormat;
      wp.pointerDirection = style.pointerDirection;
      wp.backColour = style.backColour;
      wp.description = description;
      wp.fontSize = kFontSize;
      wp.symbolSize = kSymbolSize;
      // What createWaypoint returns becomes the current waypoint, whose number the record below
      // takes, so this step has to come before it.
      link.setCurrentWaypoint(ctx.ozi->createWaypoint(wp));
    }
    ctx.flags.UserWptText += WptRecord(link.currentWaypoint(), t.depth, t.lat, t.lon, kind, description);
  }
  // Cleared before the snapshot: a snapshot that fails ends the job, and the
  // mark it belonged to must not be made again by the next job.
  ctx.flags.WaypointRequest = 0;
  if (saveGraph) saveGraph(std::to_string(t.scanIndex));
}

bool CreateUserWpt(JobContext& ctx, IoFailure* failure) {
  if (ctx.flags.UserWptText.empty()) return true;
  // The header goes into the gathered text itself, so a second call on the same text would put a
  // second header in front.
  ctx.flags.UserWptText.insert(0, WptHeader());
  const std::string path = ctx.host.control(ctl::TargetPath) + ctx.host.control(ctl::TargetName) + "_usr.wpt";
  return WriteF(ctx.host, path, ctx.flags.UserWptText, MapCodePage(ctx.msg.langId()), failure) == 1;
}

void OziAndWaypointSteps::BeginEchoView(EchoState&) {
  link_.start();
  PrepareSnapshotFolder(ctx_);
}

void OziAndWaypointSteps::ShowSpeed(EchoState& state) {
  // The command line's marks become requests here, as a click between scans would.
  ctx_.host.scanStarting(state.scan->frameIndex);
}

// Reads the scan and the point, so both must be set in the state.
OziPoint OziAndWaypointSteps::oziPoint(const EchoState& state) const {
  OziPoint p;
  p.latDeg = state.point->latDeg;
  p.lonDeg = state.point->lonDeg;
  p.depthFt = state.scan->depthFt;
  p.depthM = state.scan->depthM;
  p.speed = state.scan->speed;
  p.elapsedMs = state.scan->elapsedMs;
  return p;
}

void OziAndWaypointSteps::PlotTrackPoint(EchoState& state) {
  link_.PlotTrackPoint(state.scanCount, oziPoint(state), state.startSeconds);
}

void OziAndWaypointSteps::ServeWaypointRequest(EchoState& state) {
  // Tested here as well, so that a scan without a request builds no texts.
  if (ctx_.flags.WaypointRequest == 0) return;
  const WaypointTexts texts{state.scan->frameIndex, state.point->depthText, state.point->latText,
                            state.point->lonText};
  Host& host = ctx_.host;
  // The qualifier is needed because the member of the same name hides the free function.
  sondrex::ServeWaypointRequest(ctx_, link_, oziPoint(state), texts, state.startSeconds,
                                [&host](const std::string& name) { SaveGraph(host, name); });
}

void OziAndWaypointSteps::CreateUserWpt(EchoState&) {
  IoFailure failure{0, {}};
  if (!sondrex::CreateUserWpt(ctx_, &failure)) throw Failure(failure.code, failure.description);
}

}  // namespace sondrex
