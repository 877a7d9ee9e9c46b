#pragma once
// The track on the OziExplorer map while `ViewOzi` is ticked; silent while
// the library is absent.
#include "core/job_context.h"

namespace sondrex::logs {

class MapLink {
public:
  explicit MapLink(JobContext& ctx) : ctx_(ctx) {}
  // Before the first line.
  void begin();
  // A selected point; segmentCode 1 also checks that a map covers it.
  void point(int segmentCode, double lat, double lon, float depthFt);

private:
  bool active() const;
  JobContext& ctx_;
};

}  // namespace sondrex::logs
