#pragma once
// The map job: depth points of one water into a grid, contours and the GIS,
// GPS and picture files anglers load.
#include <optional>
#include <string>
#include <vector>

#include "core/job_context.h"
#include "maps/bottom_maps.h"
#include "maps/map_sources.h"

namespace sondrex::maps {

struct MapOptions {
  double cellM = 2;      // grid cell
  double reachM = 20;    // farthest a cell may lie from a point and still get a depth
  double intervalM = 1;  // contour interval
  double smoothM = -1;   // contours' smoothing (Gaussian sigma); 0 none, below 0 two cells
  std::string shorePath;  // polygons or lines OGR reads; empty: no shoreline
  std::string targetPath;
  std::string targetName = "map";
  BottomLayers layers;         // also NAME_hardness.tif / NAME_vegetation.tif and their pictures
  uint8_t bottomChannel = 0;   // the recordings' channel the layers measure (Primary unless Downscan)
  // Water levels: a gauge series (time, level in m) reduces every source
  // without FILE@OFFSET to the datum level; the datum is the series' lowest
  // level unless given.
  std::string levelPath;
  std::optional<double> datumM;
  // Per-trip offsets solved from the cells trips share; the reference trip
  // (the one of the most cells unless named) keeps its own level.
  bool calibrate = false;
  std::string referencePath;
  unsigned threads = 0;   // 0: every core
  std::string title;      // the picture's title line; empty: the target name
};

// Writes NAME.tif (COG: depth, uncertainty, trips, contributor), NAME.gpkg
// (points, contours, areas), NAME_contours.geojson, NAME_areas.geojson,
// NAME.gpx, NAME.mp, NAME.png, NAME_uncertainty.png and NAME_levels.csv
// (and the bottom layers asked for) into the target folder, all of them or
// none. Sets and returns the final status (" ! ..." on a failure,
// " * processing aborted by user" on a stop).
std::string MapJob(JobContext& ctx, const std::vector<MapSource>& sources, const MapOptions& options);

// The sources' points as NAME.gpkg (layer "points") and NAME.geojson, in
// WGS 84 with the attributes "depth" and the bottom layers' "hardness",
// "e1", "e2", "canopy_m" and "biovolume" (NULL where not measured, as in
// every log source), measured on the recordings' channel bottomChannel
// (Primary unless Downscan, bottom_layers).
std::string PointsJob(JobContext& ctx, const std::vector<MapSource>& sources, const std::string& targetPath,
                      const std::string& targetName, uint8_t bottomChannel = 0);

// Label of a contour line: its depth in metres, shortest form ("2", "2.5").
std::string DepthLabel(double depthM);

// The uncertainty picture's legend: bands of the depth's spread.
const LayerLegend& UncertaintyLegend();

}  // namespace sondrex::maps
