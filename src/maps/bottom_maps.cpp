/*
 * Turns the hardness, biovolume and canopy values carried by the depth points into georeferenced
 * rasters and legend pictures. WriteBottomLayers starts a thread for each value asked for; each
 * runs GridBottomValue, which picks out the measured points, passes them through the depth's own
 * trip merge and masks the land. The threads share the points and the plan for reading and fill a
 * grid of their own each. Files are written afterwards on the calling thread, one layer after the
 * other.
 */
#include "maps/bottom_maps.h"

#include <future>

#include <ogr_spatialref.h>

#include "base/text.h"
#include "maps/map_files.h"
#include "platform/files.h"
#include "maps/parallel.h"
#include "maps/surface_grid.h"

namespace sondrex::maps {

namespace fs = std::filesystem;

namespace {

LegendRow Row(uint8_t r, uint8_t g, uint8_t b, std::string label) {
  LegendRow row;
  row.rgb[0] = r, row.rgb[1] = g, row.rgb[2] = b;
  row.label = std::move(label);
  return row;
}

// Differences between trips smaller than these are agreement, not outliers.
constexpr double kHardnessSpreadFloor = 0.05;
constexpr double kBiovolumeSpreadFloor = 2;    // percent
constexpr double kCanopySpreadFloorM = 0.05;

// A cloud-optimised GeoTIFF of the raster, DEFLATE-compressed.
bool WriteCog(const fs::path& path, GDALDataset& raster) {
  // The lookup gives null where GDAL was built without this driver; the function then returns
  // false. The driver can only copy a finished dataset, so the raster is complete before this
  // call.
  GDALDriver* cog = GetGDALDriverManager()->GetDriverByName("COG");
  const char* options[] = {"COMPRESS=DEFLATE", nullptr};
  DatasetPtr out(cog ? cog->CreateCopy(path.string().c_str(), &raster, FALSE, const_cast<char**>(options), nullptr,
                                       nullptr)
                     : nullptr);
  // Closing counts as part of the writing, since GDAL may put data on disk as late as that.
  return out != nullptr && CloseWritten(out);
}

}  // namespace

// An empty word fails, so an empty text and a trailing comma both give false. On false, `out` may
// already hold the layers named before the bad word.
bool ParseBottomLayers(const std::string& text, BottomLayers& out) {
  out = BottomLayers{};
  size_t from = 0;
  while (from <= text.size()) {
    // Without a further comma the word runs to the text's end, and `from` then passes the size and
    // ends the loop: "hardness,vegetation" (19 characters) gives words at 0 and 9, then from = 20.
    const size_t comma = std::min(text.find(',', from), text.size());
    const std::string_view word = Trim(std::string_view(text).substr(from, comma - from));
    if (EqualsNoCase(word, "hardness")) out.hardness = true;
    else if (EqualsNoCase(word, "vegetation")) out.vegetation = true;
    else return false;
    from = comma + 1;
  }
  return out.any();
}

// These names must stay equal to those WriteBottomLayers builds from the name, the layer and the
// extension.
std::vector<std::string> BottomLayerFiles(const std::string& name, const BottomLayers& layers) {
  std::vector<std::string> files;
  if (layers.hardness) files.insert(files.end(), {name + "_hardness.tif", name + "_hardness.png"});
  if (layers.vegetation) files.insert(files.end(), {name + "_vegetation.tif", name + "_vegetation.png"});
  return files;
}

// Built at the first call and kept for the program's life, so the returned reference stays valid.
// The numbers and the rows are parallel: the fourth number, 0.6, goes with the fourth row.
const LayerLegend& HardnessLegend() {
  // Sand-coloured soft bottom to dark rock, in fifths of the index.
  static const LayerLegend legend{"hardness",
                                  {0, 0.2, 0.4, 0.6, 0.8},
                                  {Row(250, 240, 200, "0 soft"), Row(225, 200, 140, "0.2"), Row(190, 145, 85, "0.4"),
                                   Row(140, 90, 55, "0.6"), Row(80, 45, 35, "0.8 hard")}};
  return legend;
}

const LayerLegend& VegetationLegend() {
  // Bare bottom pale, then greens the darker the more of the water the weed fills.
  static const LayerLegend legend{"% biovolume",
                                  {0, 5, 20, 40, 60, 80},
                                  {Row(235, 240, 235, "0-5 bare"), Row(200, 230, 170, "5"), Row(150, 205, 110, "20"),
                                   Row(90, 170, 70, "40"), Row(40, 125, 45, "60"), Row(15, 80, 30, "80")}};
  return legend;
}

// `pts` runs parallel to `points`, index for index, and `sourceEnds` holds running totals in
// ascending order. With ends {3, 5} and the second point unmeasured, the trips end at {2, 4}.
bool GridBottomValue(const std::vector<DepthPoint>& points, const ProjectedPoints& pts,
                     const std::vector<size_t>& sourceEnds, const GridPlan& plan, double reachM,
                     const std::vector<Ring>& shore, double BottomValues::*value, double spreadFloor, unsigned threads,
                     std::vector<float>& grid, std::string& error) {
  ProjectedPoints measured;
  measured.epsg = pts.epsg;
  // Each source a trip of its measured points; a source without any makes none.
  std::vector<size_t> tripEnds;
  size_t i = 0;
  for (const size_t end : sourceEnds) {
    for (; i < end && i < points.size(); ++i) {
      const double v = points[i].bottom.*value;
      if (!Measured(v)) continue;
      measured.x.push_back(pts.x[i]);
      measured.y.push_back(pts.y[i]);
      // The value travels in the depth's place, so the depth gridder handles it as it would a
      // depth.
      measured.depth.push_back(v);
    }
    // Compares with the previous trip's end, or with zero for the first, so that a source without
    // measured points adds no empty trip. Trip numbers can therefore differ from source numbers,
    // which does no harm here as only the value band is kept.
    if (tripEnds.empty() ? !measured.x.empty() : measured.x.size() > tripEnds.back())
      tripEnds.push_back(measured.x.size());
  }
  // Nothing measured is a success with an empty grid: the layer's files are still written.
  if (measured.x.empty()) {
    grid.assign(static_cast<size_t>(plan.cells()), kNoDepth);
    return true;
  }
  // The depth's merge: the median of the trips' values per cell, a trip far
  // from the others left out. No water level applies to these values.
  SurfaceBands bands;
  GridNotes notes;
  std::vector<size_t> leftOut;
  MergeRule rule;
  rule.spreadFloor = spreadFloor;
  if (!GridTrips(measured, tripEnds, {}, plan, reachM, rule, threads, {}, bands, notes, leftOut, error))
    return false;
  grid = std::move(bands.value);
  if (!shore.empty()) MaskLand(plan, shore, pts, grid);
  return true;
}

std::string WriteBottomLayers(const std::vector<DepthPoint>& points, const ProjectedPoints& pts,
                              const std::vector<size_t>& sourceEnds, const GridPlan& plan, double reachM,
                              const std::vector<Ring>& shore, const BottomLayers& layers, unsigned threads,
                              const fs::path& work, const std::string& name) {
  OGRSpatialReference utm;
  utm.importFromEPSG(pts.epsg);
  // Keeps x as easting and y as northing, whatever axis order the EPSG definition states.
  utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  // Every band goes into the GeoTIFF, but the picture shows the first alone: for vegetation that
  // is biovolume, which its legend is made for.
  const auto write = [&](const std::string& layer, std::vector<std::vector<float>*> bands,
                         const LayerLegend& legend) -> std::string {
    const std::string tif = name + "_" + layer + ".tif", png = name + "_" + layer + ".png";
    DatasetPtr raster = GridRaster(plan, bands, utm);
    if (!raster || !WriteCog(work / tif, *raster)) return GdalError(tif.c_str());
    if (!WritePng(work / png, RenderLayerPicture(plan, *bands[0], legend, shore))) return GdalError(png.c_str());
    return {};
  };
  // The layers' grids at once: each is one small triangulation, most of
  // its time spent apart from the others'.
  struct Job {
    double BottomValues::*value;
    double spreadFloor;  // the least spread the merge takes, in the value's unit
    std::vector<float> grid;
    std::string error;
    bool ok = true;
  };
  // Filled completely before any thread starts: the threads hold references to the elements, which
  // a later push_back could move.
  std::vector<Job> jobs;
  if (layers.hardness) jobs.push_back({&BottomValues::hardness, kHardnessSpreadFloor, {}, {}, true});
  if (layers.vegetation) {
    jobs.push_back({&BottomValues::biovolume, kBiovolumeSpreadFloor, {}, {}, true});
    jobs.push_back({&BottomValues::canopyM, kCanopySpreadFloorM, {}, {}, true});
  }
  {
    // A future from std::async waits in its destructor, so the end of this block joins all the
    // threads before their results are read.
    std::vector<std::future<void>> running;
    for (Job& j : jobs) {
      const StopSignalsHeld bornHolding;  // the stop signals are the job thread's
      running.push_back(std::async(std::launch::async, [&, &j = j] {
        const StopSignalsHeld held;
        j.ok = GridBottomValue(points, pts, sourceEnds, plan, reachM, shore, j.value, j.spreadFloor, threads, j.grid,
                               j.error);
      }));
    }
  }
  // With several failures the first in job order is reported, not the first in time. No file has
  // been written by then.
  for (const Job& j : jobs)
    if (!j.ok) return j.error;
  // Follows the order in which the jobs were added: with both layers hardness is 0, biovolume 1
  // and canopy 2; with vegetation alone biovolume is 0 and canopy 1.
  size_t next = 0;
  if (layers.hardness)
    if (std::string e = write("hardness", {&jobs[next++].grid}, HardnessLegend()); !e.empty()) return e;
  if (layers.vegetation)
    if (std::string e = write("vegetation", {&jobs[next].grid, &jobs[next + 1].grid}, VegetationLegend()); !e.empty())
      return e;
  return {};
}

}  // namespace sondrex::maps
