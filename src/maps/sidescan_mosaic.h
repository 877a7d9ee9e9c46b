#pragma once
// Sidescan scans of one or more recordings laid on the ground as one
// georeferenced mosaic: a GeoTIFF in the UTM zone of the data's centre, a
// preview picture and a ground overlay for Google Earth.
#include <cstdint>
#include <string>
#include <vector>

#include "core/job_context.h"
#include "maps/sidescan_gain.h"

namespace sondrex::maps {

// The echo a cell takes and the distance to its own track decide overlaps:
// 3 bytes a cell, 1.2 GB at this size.
inline constexpr int64_t kMaxMosaicCells = 400'000'000;

// Which sample a cell keeps where scans overlap: the one nearest its own
// track, or the best grazing angle with the passes blended at their seam.
enum class OverlapRule { Nearest, Rank };

struct MosaicOptions {
  double cellM = 0.1;  // raster cell
  GainMode gain = GainMode::Angle;
  OverlapRule overlap = OverlapRule::Rank;
  std::string targetPath;
  std::string targetName = "mosaic";
  int64_t maxCells = kMaxMosaicCells;  // the largest raster held in memory
};

// Writes NAME.tif (one Byte band: 0 no data, 1-255 the echo), NAME.png and
// NAME.kmz into the target folder, all of them or none. The transducer
// offset and UseHead come from the context as for the echogram points.
// Sets and returns the final status.
std::string MosaicJob(JobContext& ctx, const std::vector<std::string>& files, const MosaicOptions& options);

}  // namespace sondrex::maps
