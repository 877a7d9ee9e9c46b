#pragma once
// The inputs of a depth map: recordings, logs and point files, each with a
// water-level offset, read into depth points.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/job_context.h"
#include "maps/bottom_echo.h"

namespace sondrex::maps {

struct MapSource {
  std::string path;
  double offsetM = 0;  // metres added to every depth of the file
  bool offsetGiven = false;  // FILE@OFFSET: the level set by hand, not from a gauge series
};

// "FILE" or "FILE@+0.35" / "FILE@-0,2"; nullopt when the offset is no number.
// An existing file whose name holds "@" is taken whole.
std::optional<MapSource> ParseMapSource(std::string_view text);

struct DepthPoint {
  DepthPoint() = default;
  DepthPoint(double lat, double lon, double depth) : latDeg(lat), lonDeg(lon), depthM(depth) {}
  double latDeg = 0;
  double lonDeg = 0;
  double depthM = 0;  // positive down, the file's offset included
  BottomValues bottom;  // recordings' points, where the layers were asked for
  double timeS = NAN;   // seconds since 1970-01-01 UTC where the source dates its points
};

// How a source is read: a point file of ours is read as it stands, anything
// else goes through the job its extension selects.
enum class SourceKind { LatLonPoints, NmeaPoints, RunJob };
// `text` is the file itself (only read for files that may be point files).
SourceKind SourceKindOf(const std::string& path, std::string_view text);

// Reads one source's points (running its job into workDir when needed) and
// appends them to `out`. Returns the empty text, or the failure status.
// The job's progress goes to ctx's host; a stop there stops the job.
// bottomChannel 0 or 2: a recording's points get the bottom layers of that
// channel (bottom_layers); below 0: none. A work folder that cannot be
// written fails with `writeFailed`'s text: the command's outputs, not the source;
// `reading` is the command's progress word for it.
std::string ReadSourcePoints(JobContext& ctx, const MapSource& source, const std::string& workDir,
                             std::vector<DepthPoint>& out, int bottomChannel = -1,
                             Msg writeFailed = Msg::MapWriteFailed, Msg reading = Msg::MapReading);

// Lines of a point file: "lat,lon,depth[,...]" or, for NMEA depth points after
// their header, "lon;lat;depth;...". Returns false with the 1-based line
// number of the first line that holds no usable point (empty lines skipped);
// `badDepth` tells that its coordinates were usable but not its depth.
bool ParsePointText(std::string_view text, SourceKind kind, double offsetM, std::vector<DepthPoint>& out,
                    long& badLine, bool* badDepth = nullptr);

}  // namespace sondrex::maps
