/*
 * Forwards selected points to track 1 in OziExplorer, testing on each call whether the link is
 * active.
 */
#include "logs/map_link.h"

#include "core/controls.h"
#include "geo/datetime.h"
#include "ozi/ozi_api.h"

namespace sondrex::logs {

bool MapLink::active() const { return ctx_.ozi != nullptr && ctx_.host.checked(ctl::ViewOzi); }

void MapLink::begin() {
  if (!active()) return;
  ctx_.ozi->showAllTracks();
  ctx_.ozi->showTrack(1);
}

void MapLink::point(int segmentCode, double lat, double lon, float depthFt) {
  if (!active()) return;
  // Cuts the local time to midnight: 90000 s becomes 86400 s.
  const int64_t today = ctx_.host.localNow() / 86400 * 86400;
  ctx_.ozi->createTrackPoint(1, segmentCode, lat, lon, depthFt, OleDate(today));
  ctx_.ozi->centerMapAtPosition(lat, lon);
  // Checked only at segment starts, which limits the message boxes.
  if (segmentCode == 1 && ctx_.ozi->isPositionOnMap(lat, lon) == 0) {
    ctx_.host.messageBox(ctx_.text(Msg::LoadRelevantMap), ctx_.text(Msg::PointNotOnMap));
    ctx_.ozi->findMapAtPosition(lat, lon);
  }
}

}  // namespace sondrex::logs
