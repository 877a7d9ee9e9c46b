#pragma once
// Bitmap snapshots of the graphs: by the snapshot button (named by the time of
// day), with each user waypoint (named by its scan) and of every reviewed
// scan into the target folder's "echo" folder (named by the scan count).
#include <cstdint>
#include <string>

#include "core/job_context.h"

namespace sondrex {

// Snapshot size in pixels: the three graphs side by side.
inline constexpr int kGraphSnapshotWidth = 419;
inline constexpr int kGraphSnapshotHeight = 420;

// The time of day as the status texts write it, without its colons: "101234".
std::string TimeOfDayName(int64_t localSeconds);

// At a job's start with SaveGraf ticked: makes the "echo" folder in the target
// folder. When that fails it beeps and shows the folder message; the job goes
// on (its automatic snapshots then fail when saved).
void PrepareSnapshotFolder(JobContext& ctx);

// Saves the graphs as target folder + baseName + ".bmp"; an empty baseName is
// the time of day. Throws Failure when the file cannot be written; nothing
// is saved where the host has no pictures at all.
void SaveGraph(Host& host, const std::string& baseName);

// The automatic snapshot of a reviewed scan: target folder, "echo", the job's
// scan count, ".bmp". Throws Failure.
void SaveReviewSnapshot(Host& host, int32_t scanCount);

}  // namespace sondrex
