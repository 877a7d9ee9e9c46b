#include "echogram/user_waypoints.h"

#include "core/controls.h"
#include "core/text_file.h"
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

void ServeWaypointRequest(JobContext& ctx, EchoMapLink& link, const MapPoint& p,
                          const WaypointTexts& t, int64_t startSeconds, const SaveGraphFn& saveGraph) {
  const int32_t request = ctx.flags.WaypointRequest;
  if (request == 0) return;
  WptKind kind{};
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
      wp.date = OleDate(MapPointSeconds(startSeconds, p.elapsedMs));
      wp.mapDisplayFormat = kMapDisplayFormat;
      wp.pointerDirection = style.pointerDirection;
      wp.backColour = style.backColour;
      wp.description = description;
      wp.fontSize = kFontSize;
      wp.symbolSize = kSymbolSize;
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
  ctx.flags.UserWptText.insert(0, WptHeader());
  const std::string path = ctx.host.control(ctl::TargetPath) + ctx.host.control(ctl::TargetName) + "_usr.wpt";
  return WriteF(ctx.host, path, ctx.flags.UserWptText, MapCodePage(ctx.msg.langId()), failure) == 1;
}

}  // namespace sondrex
