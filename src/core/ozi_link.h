#pragma once
// The live link to OziExplorer while `ViewOzi` is ticked: the check made when
// the link is switched on (the versions of the library and of OziExplorer on
// the status line, and whether it runs), and the track the jobs draw on its
// map, silent while the library is absent.
#include <cstdint>

#include "core/host.h"
#include "core/job_context.h"
#include "core/messages.h"

namespace sondrex {

class OziApi;

struct OziLinkCheck {
  bool on = false;      // the link stays on
  bool opened = false;  // the library was opened: closing the program ends the link
};

// `api` is nullptr when the library could not be loaded.
OziLinkCheck CheckOziLink(Host& host, const MessageTable& msg, OziApi* api);

// Track 1 on the OziExplorer map.
class OziTrack {
public:
  enum class Centre { Plain, WithMark };

  explicit OziTrack(JobContext& ctx) : ctx_(ctx) {}

  // On when the box is ticked and the library is loaded (read at each use).
  bool on() const;
  // Shows the tracks and track 1.
  void start();
  // One track point, the map centred on it; code 1 starts a segment and
  // checks that a loaded map covers the point.
  void point(int32_t code, double latDeg, double lonDeg, double altitudeFt, double oleDate,
             Centre centre);
  // A log's point: logs keep no date, so today's (asked only while the link is on).
  void logPoint(int32_t code, double latDeg, double lonDeg, double altitudeFt);

private:
  JobContext& ctx_;
};

}  // namespace sondrex
