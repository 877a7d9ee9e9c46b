#include "maps/bottom_maps.h"

#include <ogr_spatialref.h>

#include "base/text.h"
#include "maps/map_files.h"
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

// A cloud-optimised GeoTIFF of the raster, DEFLATE-compressed.
bool WriteCog(const fs::path& path, GDALDataset& raster) {
  GDALDriver* cog = GetGDALDriverManager()->GetDriverByName("COG");
  const char* options[] = {"COMPRESS=DEFLATE", nullptr};
  DatasetPtr out(cog ? cog->CreateCopy(path.string().c_str(), &raster, FALSE, const_cast<char**>(options), nullptr,
                                       nullptr)
                     : nullptr);
  return out != nullptr && CloseWritten(out);
}

}  // namespace

bool ParseBottomLayers(const std::string& text, BottomLayers& out) {
  out = BottomLayers{};
  size_t from = 0;
  while (from <= text.size()) {
    const size_t comma = std::min(text.find(',', from), text.size());
    const std::string_view word = Trim(std::string_view(text).substr(from, comma - from));
    if (EqualsNoCase(word, "hardness")) out.hardness = true;
    else if (EqualsNoCase(word, "vegetation")) out.vegetation = true;
    else return false;
    from = comma + 1;
  }
  return out.any();
}

std::vector<std::string> BottomLayerFiles(const std::string& name, const BottomLayers& layers) {
  std::vector<std::string> files;
  if (layers.hardness) files.insert(files.end(), {name + "_hardness.tif", name + "_hardness.png"});
  if (layers.vegetation) files.insert(files.end(), {name + "_vegetation.tif", name + "_vegetation.png"});
  return files;
}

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

bool GridBottomValue(const std::vector<DepthPoint>& points, const ProjectedPoints& pts, const GridPlan& plan,
                     double reachM, const std::vector<Ring>& shore, double BottomValues::*value,
                     std::vector<float>& grid, std::string& error) {
  ProjectedPoints measured;
  measured.epsg = pts.epsg;
  for (size_t i = 0; i < points.size(); ++i) {
    const double v = points[i].bottom.*value;
    if (!Measured(v)) continue;
    measured.x.push_back(pts.x[i]);
    measured.y.push_back(pts.y[i]);
    measured.depth.push_back(v);
  }
  if (measured.x.empty()) {
    grid.assign(static_cast<size_t>(plan.cells()), kNoDepth);
    return true;
  }
  // One trip for now: the points of every source merged as the depth's were before trips.
  SurfaceBands bands;
  GridNotes notes;
  std::vector<size_t> leftOut;
  if (!GridTrips(measured, {measured.x.size()}, {}, plan, reachM, MergeRule{}, ThreadsToUse(0), {}, bands, notes,
                 leftOut, error))
    return false;
  grid = std::move(bands.value);
  if (!shore.empty()) MaskLand(plan, shore, pts, grid);
  return true;
}

std::string WriteBottomLayers(const std::vector<DepthPoint>& points, const ProjectedPoints& pts, const GridPlan& plan,
                              double reachM, const std::vector<Ring>& shore, const BottomLayers& layers,
                              const fs::path& work, const std::string& name) {
  OGRSpatialReference utm;
  utm.importFromEPSG(pts.epsg);
  utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::string error;
  const auto write = [&](const std::string& layer, std::vector<std::vector<float>*> bands,
                         const LayerLegend& legend) -> std::string {
    const std::string tif = name + "_" + layer + ".tif", png = name + "_" + layer + ".png";
    DatasetPtr raster = GridRaster(plan, bands, utm);
    if (!raster || !WriteCog(work / tif, *raster)) return GdalError(tif.c_str());
    if (!WritePng(work / png, RenderLayerPicture(plan, *bands[0], legend, shore))) return GdalError(png.c_str());
    return {};
  };
  if (layers.hardness) {
    std::vector<float> hardness;
    if (!GridBottomValue(points, pts, plan, reachM, shore, &BottomValues::hardness, hardness, error)) return error;
    if (std::string e = write("hardness", {&hardness}, HardnessLegend()); !e.empty()) return e;
  }
  if (layers.vegetation) {
    std::vector<float> biovolume, canopy;
    if (!GridBottomValue(points, pts, plan, reachM, shore, &BottomValues::biovolume, biovolume, error) ||
        !GridBottomValue(points, pts, plan, reachM, shore, &BottomValues::canopyM, canopy, error))
      return error;
    if (std::string e = write("vegetation", {&biovolume, &canopy}, VegetationLegend()); !e.empty()) return e;
  }
  return {};
}

}  // namespace sondrex::maps
