#pragma once
// The per-scan steps of the echogram job as consumers: the display and its
// review, the OziExplorer link, the user waypoints. The job calls every consumer at
// each step, in the order they were added; a consumer overrides the steps it
// takes part in.
#include <cstdint>
#include <string>

#include "echogram/point_output.h"
#include "echogram/sl_frame.h"
#include "echogram/swath3d.h"

namespace sondrex {

class Host;
struct JobContext;

// Whole percent of the recording read at a file offset, as the status texts show it.
inline int PercentOfRecording(int64_t fileOffset, int64_t recordingBytes) {
  return static_cast<int>(static_cast<double>(fileOffset) / recordingBytes * 100);
}

// What the job knows at a step; consumers read it and add report lines.
struct EchoState {
  JobContext* ctx = nullptr;
  Host* host = nullptr;
  uint8_t channel = 2;       // the selected channel
  int16_t viewHeight = 0;    // 0 until the first scan of the channel
  const SlFrame* scan = nullptr;  // the current scan
  bool displayOn = false;  // MakeGraf as the current scan began: the display draws and reviews it
  // Scans counted so far: the crop start, then +1 for every accepted scan
  // (counted after its point and crop steps).
  int32_t scanCount = 0;
  int64_t startSeconds = 0;    // the recording's start date (or today's), seconds
  std::string timeText;        // the current scan's date-time text
  const EchoPoint* point = nullptr;  // the last point that passed the filters
  const Swath3dScan* swath = nullptr;  // the current 3D scan's records, channel 9 only
  int64_t recordingBytes = 0;
  std::string* report = nullptr;  // lines of the report file "_bad.txt"
};

class EchoConsumer {
public:
  virtual ~EchoConsumer() = default;

  // Job start, before the first frame is read.
  virtual void BeginEchoView(EchoState&) {}
  // The first scan of the selected channel fixed ViewHeight.
  virtual void SetupEchoView(EchoState&) {}
  // Every accepted scan, before the point filters.
  virtual void ShowSpeed(EchoState&) {}
  // Every scan that passes the distance filter whose course (heading) is not
  // 0 and differs from the last one, before the turn state takes it.
  virtual void ShowCourse(EchoState&) {}
  virtual void ShowHeading(EchoState&) {}
  // Every scan that yields a point, in this order; the OziExplorer link reads
  // ViewOzi itself. The window's events are served between the two.
  virtual void PlotTrackPoint(EchoState&) {}
  virtual void ServeWaypointRequest(EchoState&) {}
  // Every accepted scan after its point and crop steps.
  virtual void DrawDepthScale(EchoState&) {}
  virtual void DrawScanColumn(EchoState&) {}
  // 2D scans after their column.
  virtual void ReviewScan(EchoState&) {}
  // Job end, also after a stop or a failure, in this order.
  virtual void CreateUserWpt(EchoState&) {}
  virtual void EndEchoView(EchoState&) {}
};

}  // namespace sondrex
