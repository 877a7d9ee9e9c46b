#pragma once
// A georeferenced grey picture as web map tiles: 256-pixel PNG tiles in web
// Mercator (EPSG:3857) from the zoom whose pixels match its cells down to
// the zoom where it fits one tile, as an XYZ folder ({z}/{x}/{y}.png, row 0
// north) or one MBTiles file.
#include <filesystem>
#include <string>

#include <gdal_priv.h>

#include "core/job_context.h"

namespace sondrex::maps {

enum class TileFormat { None, Xyz, MbTiles };

inline constexpr int kTilePixels = 256;
inline constexpr int kMaxTileZoom = 24;

// Metres of web Mercator per pixel of a zoom level at the equator.
double TileResolutionM(int zoom);

// The smallest zoom whose pixels on the ground at latDeg are no larger than
// cellM (metres), at most kMaxTileZoom.
int TileZoomFor(double cellM, double latDeg);

// Writes `greyAlpha` (a grey band and an alpha band, in any projected or
// geographic frame) as tiles at `out`: the folder or the .mbtiles file.
// `latDeg` and `cellM` choose the deepest zoom. Progress goes to the job as
// [progressFrom, progressFrom + progressShare]. Returns the empty text, or
// what failed.
std::string WriteWebTiles(JobContext& ctx, GDALDataset& greyAlpha, double cellM, double latDeg, TileFormat format,
                          const std::filesystem::path& out, const std::string& title, double progressFrom,
                          double progressShare);

}  // namespace sondrex::maps
