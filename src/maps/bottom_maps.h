#pragma once
// The bottom layers gridded like the depth: NAME_hardness.tif and
// NAME_vegetation.tif (cloud-optimised GeoTIFF) on the depth map's grid,
// land masked by the same shore, and a picture of each with its legend.
#include <filesystem>
#include <string>
#include <vector>

#include "maps/map_grid.h"
#include "maps/map_picture.h"
#include "maps/map_shore.h"
#include "maps/map_sources.h"

namespace sondrex::maps {

struct BottomLayers {
  bool hardness = false;
  bool vegetation = false;
  bool any() const { return hardness || vegetation; }
};

// "hardness", "vegetation" or both, comma-separated; false for anything else.
bool ParseBottomLayers(const std::string& text, BottomLayers& out);

// NAME_hardness.tif, NAME_hardness.png, NAME_vegetation.tif, NAME_vegetation.png as asked.
std::vector<std::string> BottomLayerFiles(const std::string& name, const BottomLayers& layers);

// The legends: hardness soft to hard in fifths, vegetation percent biovolume in bands.
const LayerLegend& HardnessLegend();
const LayerLegend& VegetationLegend();

// One value of the points gridded on `plan` as the depth is: each source
// (sourceEnds: where its points end) a trip, the trips merged per cell
// (spreadFloor: the least spread of the value, in its unit), linear over the
// triangulation within the reach, land masked; kNoDepth where none. False
// when the triangulation fails (error).
bool GridBottomValue(const std::vector<DepthPoint>& points, const ProjectedPoints& pts,
                     const std::vector<size_t>& sourceEnds, const GridPlan& plan, double reachM,
                     const std::vector<Ring>& shore, double BottomValues::*value, double spreadFloor, unsigned threads,
                     std::vector<float>& grid, std::string& error);

// Writes the asked layers' files into `work`: the empty text, or what failed.
// Hardness: one band, 0 soft .. 1 hard. Vegetation: band 1 percent
// biovolume, band 2 canopy height in metres.
std::string WriteBottomLayers(const std::vector<DepthPoint>& points, const ProjectedPoints& pts,
                              const std::vector<size_t>& sourceEnds, const GridPlan& plan, double reachM,
                              const std::vector<Ring>& shore, const BottomLayers& layers, unsigned threads,
                              const std::filesystem::path& work, const std::string& name);

}  // namespace sondrex::maps
