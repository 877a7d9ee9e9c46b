#pragma once
// Sidescan scans of one or more recordings laid on the ground as one
// georeferenced mosaic: a GeoTIFF in the UTM zone of the data's centre, a
// preview picture, a ground overlay for Google Earth, the gain table and
// web map tiles.
#include <cstdint>
#include <string>
#include <vector>

#include "core/job_context.h"
#include "maps/sidescan_gain.h"
#include "maps/web_tiles.h"

namespace sondrex::maps {

// A cell keeps its echo and rank, and with the grazing rule those of the
// second best sample: 3 or 6 bytes a cell, 1.2 or 2.4 GB at this size; the
// Google Earth overlay at the cells' size takes 8 bytes a cell more while
// it is written.
inline constexpr int64_t kMaxMosaicCells = 400'000'000;

// Which sample a cell keeps where scans overlap: the one nearest its own
// track, or the best grazing angle with the passes blended at their seam.
enum class OverlapRule { Nearest, Rank };

struct MosaicOptions {
  double cellM = 0.1;  // raster cell
  GainMode gain = GainMode::Angle;
  OverlapRule overlap = OverlapRule::Rank;
  TileFormat tiles = TileFormat::None;  // web tiles beside the mosaic: NAME_tiles/ or NAME.mbtiles
  std::string targetPath;
  std::string targetName = "mosaic";
  int64_t maxCells = kMaxMosaicCells;  // the largest raster held in memory
};

// Writes NAME.tif (one Byte band: 0 no data, 1-255 the echo), NAME.png,
// NAME.kmz (a super-overlay at the GeoTIFF's resolution), NAME_gain.csv
// (unless the gain is None) and the web tiles asked for into the target
// folder, all of them or none. The transducer offset and UseHead come from
// the context as for the echogram points. Sets and returns the final status.
std::string MosaicJob(JobContext& ctx, const std::vector<std::string>& files, const MosaicOptions& options);

}  // namespace sondrex::maps
