#include "maps/map_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <gdal_alg.h>
#include <ogr_spatialref.h>

namespace sondrex::maps {

namespace {

struct ProgressSlice {
  const Progress* progress;
  double start, share;
  bool stopped = false;
};

int CPL_STDCALL SliceProgress(double complete, const char*, void* arg) {
  auto* s = static_cast<ProgressSlice*>(arg);
  if (!*s->progress) return TRUE;
  if ((*s->progress)(s->start + complete * s->share)) return TRUE;
  s->stopped = true;
  return FALSE;
}

std::string LastGdalError(const char* fallback) {
  const char* m = CPLGetLastErrorMsg();
  return m && *m ? m : fallback;
}

}  // namespace

int UtmZoneOf(double lonDeg) {
  const int zone = static_cast<int>(std::floor((lonDeg + 180.0) / 6.0)) + 1;
  return std::clamp(zone, 1, 60);
}

int UtmEpsgFor(double centreLatDeg, double centreLonDeg) {
  return (centreLatDeg < 0 ? 32700 : 32600) + UtmZoneOf(centreLonDeg);
}

bool ProjectPoints(const std::vector<DepthPoint>& points, ProjectedPoints& out) {
  if (points.empty()) return false;
  double minLat = 90, maxLat = -90, minLon = 180, maxLon = -180;
  for (const DepthPoint& p : points) {
    minLat = std::min(minLat, p.latDeg);
    maxLat = std::max(maxLat, p.latDeg);
    minLon = std::min(minLon, p.lonDeg);
    maxLon = std::max(maxLon, p.lonDeg);
  }
  out.epsg = UtmEpsgFor((minLat + maxLat) / 2, (minLon + maxLon) / 2);
  OGRSpatialReference wgs84, utm;
  wgs84.importFromEPSG(4326);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  if (utm.importFromEPSG(out.epsg) != OGRERR_NONE) return false;
  utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&wgs84, &utm));
  if (!ct) return false;
  const size_t n = points.size();
  out.x.resize(n);
  out.y.resize(n);
  out.depth.resize(n);
  for (size_t i = 0; i < n; ++i) {
    out.x[i] = points[i].lonDeg;
    out.y[i] = points[i].latDeg;
    out.depth[i] = points[i].depthM;
  }
  std::vector<int> ok(n);
  if (!ct->Transform(n, out.x.data(), out.y.data(), nullptr, ok.data())) return false;
  return std::all_of(ok.begin(), ok.end(), [](int v) { return v != 0; });
}

GridPlan PlanGrid(const ProjectedPoints& points, double cellM, double reachM) {
  GridPlan plan;
  plan.cellM = cellM;
  const auto [minX, maxX] = std::minmax_element(points.x.begin(), points.x.end());
  const auto [minY, maxY] = std::minmax_element(points.y.begin(), points.y.end());
  // Corners on whole multiples of the cell, so maps of one water line up.
  plan.westM = std::floor((*minX - reachM) / cellM) * cellM;
  plan.northM = std::ceil((*maxY + reachM) / cellM) * cellM;
  const double east = std::ceil((*maxX + reachM) / cellM) * cellM;
  const double south = std::floor((*minY - reachM) / cellM) * cellM;
  plan.width = std::max<int64_t>(1, std::llround((east - plan.westM) / cellM));
  plan.height = std::max<int64_t>(1, std::llround((plan.northM - south) / cellM));
  return plan;
}

bool BuildGrid(const ProjectedPoints& points, const GridPlan& plan, double reachM, const Progress& progress,
               std::vector<float>& depths, std::string& error) {
  const auto n = static_cast<GUInt32>(points.x.size());
  const auto w = static_cast<GUInt32>(plan.width), h = static_cast<GUInt32>(plan.height);
  const double east = plan.westM + plan.width * plan.cellM;
  const double south = plan.northM - plan.height * plan.cellM;
  CPLSetThreadLocalConfigOption("GDAL_NUM_THREADS", "ALL_CPUS");

  // Reach: which point lies nearest to each cell's centre (its index as the
  // value), then the exact distance to it. The search window alone is a square.
  std::vector<double> index(n);
  for (GUInt32 i = 0; i < n; ++i) index[i] = i;
  std::vector<double> nearest(static_cast<size_t>(plan.cells()));
  GDALGridNearestNeighborOptions nn{};
  nn.nSizeOfStructure = sizeof(nn);
  nn.dfRadius1 = reachM;
  nn.dfRadius2 = reachM;
  nn.dfNoDataValue = -1;
  ProgressSlice first{&progress, 0.0, 0.3};
  // Passing the north edge as "minimum" makes row 0 the northern one.
  if (GDALGridCreate(GGA_NearestNeighbor, &nn, n, points.x.data(), points.y.data(), index.data(), plan.westM, east,
                     plan.northM, south, w, h, GDT_Float64, nearest.data(), SliceProgress, &first) != CE_None) {
    if (!first.stopped) error = LastGdalError("nearest-neighbour grid failed");
    return false;
  }
  std::vector<bool> within(nearest.size());
  for (int64_t row = 0; row < plan.height; ++row)
    for (int64_t col = 0; col < plan.width; ++col) {
      const size_t cell = static_cast<size_t>(row * plan.width + col);
      const double i = nearest[cell];
      if (i < 0) continue;
      const auto p = static_cast<size_t>(i);
      within[cell] = std::hypot(points.x[p] - plan.centreX(col), points.y[p] - plan.centreY(row)) <= reachM;
    }

  depths.assign(static_cast<size_t>(plan.cells()), kNoDepth);
  GDALGridLinearOptions lin{};
  lin.nSizeOfStructure = sizeof(lin);
  lin.dfRadius = reachM;  // cells outside the triangulation take the nearest point within reach
  lin.dfNoDataValue = kNoDepth;
  ProgressSlice second{&progress, 0.3, 0.7};
  CPLErrorReset();
  CPLPushErrorHandler(CPLQuietErrorHandler);
  const CPLErr linear = GDALGridCreate(GGA_Linear, &lin, n, points.x.data(), points.y.data(), points.depth.data(),
                                       plan.westM, east, plan.northM, south, w, h, GDT_Float32, depths.data(),
                                       SliceProgress, &second);
  CPLPopErrorHandler();
  if (linear != CE_None) {
    if (second.stopped) return false;
    // Points on one straight line have no triangulation: the nearest point holds.
    for (size_t i = 0; i < depths.size(); ++i)
      depths[i] = nearest[i] < 0 ? kNoDepth : static_cast<float>(points.depth[static_cast<size_t>(nearest[i])]);
  }
  for (size_t i = 0; i < depths.size(); ++i)
    if (!within[i]) depths[i] = kNoDepth;
  return true;
}

}  // namespace sondrex::maps
