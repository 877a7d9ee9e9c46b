#pragma once
// The season map's grid as a Cloud Optimized GeoTIFF: depth, its
// uncertainty, the trips that sounded each cell and the trip each cell
// follows, with the datum and the trips in its metadata.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <ogr_spatialref.h>

#include "maps/map_grid.h"
#include "maps/surface_grid.h"

namespace sondrex::maps {

// Name and value pairs written as the file's metadata (GDAL's default domain).
using Metadata = std::vector<std::pair<std::string, std::string>>;

// Writes `path`: four Float32 bands, no data kNoDepth on each, DEFLATE with
// the floating-point predictor, 512-cell tiles, internal overviews (average;
// nearest for the contributor, whose values are indexes). False with GDAL's
// reason in `error`.
bool WriteDepthCog(const std::filesystem::path& path, const GridPlan& plan, SurfaceBands& bands,
                   const OGRSpatialReference& srs, const Metadata& metadata, std::string& error);

}  // namespace sondrex::maps
