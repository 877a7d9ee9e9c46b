/*
 * Reports the state of the link on the host's status line and passes a job's track points on to
 * the library. The check stops at the first step that fails, and its two flags record how far it
 * came. The track methods ask on() first and do nothing while the link is off, so jobs can call
 * them unconditionally; logPoint() only works out a date and hands over to point().
 */
#include "core/ozi_link.h"

#include <string_view>

#include "core/controls.h"
#include "geo/datetime.h"
#include "ozi/ozi_api.h"

namespace sondrex {

OziLinkCheck CheckOziLink(Host& host, const MessageTable& msg, OziApi* api) {
  OziLinkCheck result;
  try {
    if (!api) {
      host.beep();
      const bool only32Bit = OnlyA32BitOziApiFound();
      host.setStatus(msg[only32Bit ? Msg::OziApi32Bit : Msg::CopyOziApi]);
      // The message names the library as Windows does; here it has another name.
      if (!only32Bit && std::string_view(kOziLibraryName) != "OziAPI.dll")
        host.note(std::string("ViewOzi: no ") + kOziLibraryName +
                  " in the program's folder or on the library path (oziapi.dll is its Windows name)");
      return result;
    }
    // The opened flag is set after the first call into the library has returned; an exception from
    // that call leaves both flags false.
    host.setStatus(msg[Msg::ApiVersion] + api->getApiVersion());
    result.opened = true;
    host.setStatus(host.status() + msg[Msg::OziVersion] + api->getVersion());
    if (api->findOzi() != 0) {
      host.beep();
      host.setStatus(msg[Msg::RunOzi]);
      return result;
    }
    result.on = true;
  } catch (...) {
    // Any other failure of the check switches the link off without a message.
    result.on = false;
  }
  return result;
}

bool OziTrack::on() const { return ctx_.ozi != nullptr && ctx_.host.checked(ctl::ViewOzi); }

void OziTrack::start() {
  if (!on()) return;
  ctx_.ozi->showAllTracks();
  ctx_.ozi->showTrack(1);
}

void OziTrack::point(int32_t code, double latDeg, double lonDeg, double altitudeFt, double oleDate,
                     Centre centre) {
  if (!on()) return;
  OziApi& ozi = *ctx_.ozi;
  ozi.createTrackPoint(1, code, latDeg, lonDeg, altitudeFt, oleDate);
  if (centre == Centre::WithMark) ozi.centerMapAtPositionWithMark(latDeg, lonDeg);
  else ozi.centerMapAtPosition(latDeg, lonDeg);
  // Coverage is asked only for code 1, so a segment that runs off the map brings up at most one
  // message box, not one for each of its points.
  if (code == 1 && ozi.isPositionOnMap(latDeg, lonDeg) == 0) {
    ctx_.host.messageBox(ctx_.text(Msg::LoadRelevantMap), ctx_.text(Msg::PointNotOnMap));
    ozi.findMapAtPosition(latDeg, lonDeg);
  }
}

void OziTrack::logPoint(int32_t code, double latDeg, double lonDeg, double altitudeFt) {
  if (!on()) return;
  // Dividing and multiplying again drops the time of day: 90000 s becomes 86400, the midnight
  // before it.
  point(code, latDeg, lonDeg, altitudeFt, OleDate(ctx_.host.localNow() / 86400 * 86400), Centre::Plain);
}

}  // namespace sondrex
