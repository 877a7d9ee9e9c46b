#include "maps/map_grid.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <memory>

#include <ogr_spatialref.h>

namespace sondrex::maps {

int UtmZoneOf(double lonDeg) {
  const int zone = static_cast<int>(std::floor((lonDeg + 180.0) / 6.0)) + 1;
  return std::clamp(zone, 1, 60);
}

int UtmEpsgFor(double centreLatDeg, double centreLonDeg) {
  return (centreLatDeg < 0 ? 32700 : 32600) + UtmZoneOf(centreLonDeg);
}

void CentreOf(const std::vector<DepthPoint>& points, double& latDeg, double& lonDeg) {
  double minLat = 90, maxLat = -90;
  // Longitudes as given (-180..180) and moved to 0..360: the narrower box wins.
  double min1 = 360, max1 = -360, min2 = 360, max2 = -360;
  for (const DepthPoint& p : points) {
    minLat = std::min(minLat, p.latDeg);
    maxLat = std::max(maxLat, p.latDeg);
    const double shifted = p.lonDeg < 0 ? p.lonDeg + 360 : p.lonDeg;
    min1 = std::min(min1, p.lonDeg), max1 = std::max(max1, p.lonDeg);
    min2 = std::min(min2, shifted), max2 = std::max(max2, shifted);
  }
  latDeg = (minLat + maxLat) / 2;
  lonDeg = max2 - min2 < max1 - min1 ? (min2 + max2) / 2 : (min1 + max1) / 2;
  if (lonDeg >= 180) lonDeg -= 360;
}

bool ProjectPoints(const std::vector<DepthPoint>& points, ProjectedPoints& out) {
  if (points.empty()) return false;
  double centreLat = 0, centreLon = 0;
  CentreOf(points, centreLat, centreLon);
  out.epsg = UtmEpsgFor(centreLat, centreLon);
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
    // Longitudes continue across the 180° meridian (179.9 and 180.1, not
    // -179.9), so the zone's series runs one way over the whole water.
    double lon = points[i].lonDeg;
    if (lon - centreLon > 180) lon -= 360;
    else if (centreLon - lon > 180) lon += 360;
    out.x[i] = lon;
    out.y[i] = points[i].latDeg;
    out.depth[i] = points[i].depthM;
  }
  std::vector<int> ok(n);
  if (!ct->Transform(n, out.x.data(), out.y.data(), nullptr, ok.data())) return false;
  return std::all_of(ok.begin(), ok.end(), [](int v) { return v != 0; });
}

bool GridPlan::fits() const {
  return width > 0 && height > 0 && std::isfinite(cellCount) && cellCount <= static_cast<double>(maxCells);
}

GridPlan PlanGrid(const ProjectedPoints& points, double cellM, double reachM, int64_t maxCells) {
  GridPlan plan;
  plan.cellM = cellM;
  plan.maxCells = maxCells;
  const auto [minX, maxX] = std::minmax_element(points.x.begin(), points.x.end());
  const auto [minY, maxY] = std::minmax_element(points.y.begin(), points.y.end());
  // Corners on whole multiples of the cell, so maps of one water line up.
  // In doubles first: a tiny cell or a huge reach gives counts no integer holds.
  plan.westM = std::floor((*minX - reachM) / cellM) * cellM;
  plan.northM = std::ceil((*maxY + reachM) / cellM) * cellM;
  const double east = std::ceil((*maxX + reachM) / cellM) * cellM;
  const double south = std::floor((*minY - reachM) / cellM) * cellM;
  const double cols = std::max(1.0, std::round((east - plan.westM) / cellM));
  const double rows = std::max(1.0, std::round((plan.northM - south) / cellM));
  plan.cellCount = cols * rows;
  if (!std::isfinite(plan.cellCount) || plan.cellCount > static_cast<double>(maxCells)) {
    if (std::isnan(plan.cellCount)) plan.cellCount = INFINITY;
    return plan;
  }
  plan.width = static_cast<int64_t>(cols);
  plan.height = static_cast<int64_t>(rows);
  return plan;
}

double CellThatFitsM(const ProjectedPoints& points, double cellM, double reachM, int64_t maxCells) {
  const GridPlan plan = PlanGrid(points, cellM, reachM, maxCells);
  if (!std::isfinite(plan.cellCount)) return 0;
  // The count falls with the square of the cell; the rounding of the corners
  // to whole cells may want a step more.
  double cell = cellM * std::sqrt(plan.cellCount / static_cast<double>(maxCells));
  for (int attempt = 0; attempt < 200; ++attempt) {
    const double p = std::pow(10.0, std::floor(std::log10(cell)) - 1);
    const double round = std::ceil(cell / p - 1e-9) * p;
    if (!std::isfinite(round) || round <= 0) return 0;
    if (PlanGrid(points, round, reachM, maxCells).fits()) return round;
    cell = round + p;
  }
  return 0;
}

void MetresPerDegree(double latDeg, double& eastM, double& northM) {
  // The series of the meridian and parallel arcs on the WGS 84 ellipsoid.
  const double phi = latDeg * std::numbers::pi / 180;
  northM = 111132.954 - 559.822 * std::cos(2 * phi) + 1.175 * std::cos(4 * phi);
  eastM = 111412.84 * std::cos(phi) - 93.5 * std::cos(3 * phi) + 0.118 * std::cos(5 * phi);
}

}  // namespace sondrex::maps
