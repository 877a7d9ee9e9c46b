/*
 * Turns a shoreline file into closed rings in grid metres and takes the depth off cells on land.
 * ReadShore collects rings in the file's own coordinates and converts them in place, so MaskLand
 * compares metres with metres. MaskLand cuts the rings with the row centres, lets the depth points
 * vote on which side is water, then blanks the cells on the other side.
 */
#include "maps/map_shore.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

namespace sondrex::maps {

namespace {

// Outer rings and holes go into one flat list: the parity test in Inside puts a hole back outside
// by itself. A null geometry adds nothing, and a line of fewer than three points encloses no area.
void AddRings(const OGRGeometry* g, std::vector<Ring>& rings) {
  if (!g) return;
  switch (wkbFlatten(g->getGeometryType())) {
    case wkbLineString:
    case wkbLinearRing: {
      const OGRLineString* ls = g->toLineString();
      if (ls->getNumPoints() < 3) return;
      Ring r;
      for (int i = 0; i < ls->getNumPoints(); ++i) r.emplace_back(ls->getX(i), ls->getY(i));
      rings.push_back(std::move(r));
      return;
    }
    case wkbPolygon:
      for (const OGRLinearRing* ring : *g->toPolygon()) AddRings(ring, rings);
      return;
    case wkbMultiPolygon:
    case wkbMultiLineString:
    case wkbGeometryCollection:
      for (const OGRGeometry* part : *g->toGeometryCollection()) AddRings(part, rings);
      return;
    default: return;  // points say nothing about the shore
  }
}

// x of the crossings of row centre `y` with the rings' edges, one vector per row.
std::vector<std::vector<double>> Crossings(const GridPlan& plan, const std::vector<Ring>& rings) {
  std::vector<std::vector<double>> rows(static_cast<size_t>(plan.height));
  for (const Ring& ring : rings)
    for (size_t i = 0; i < ring.size(); ++i) {
      const auto& [x0, y0] = ring[i];
      const auto& [x1, y1] = ring[(i + 1) % ring.size()];
      // A level edge would divide by zero below; its neighbours supply the crossings.
      if (y0 == y1) continue;
      // Rows whose centre lies in [min y, max y) of the edge.
      const double lo = std::min(y0, y1), hi = std::max(y0, y1);
      // With northM 100 and cellM 2, an edge from y 93 to 97 gives first 1 and last 3. Clamping
      // keeps the row index within the grid.
      const auto first = std::max<int64_t>(0, static_cast<int64_t>(std::ceil((plan.northM - hi) / plan.cellM - 0.5)));
      const auto last = std::min<int64_t>(plan.height - 1, static_cast<int64_t>(std::floor((plan.northM - lo) / plan.cellM - 0.5)));
      for (int64_t r = first; r <= last; ++r) {
        const double y = plan.centreY(r);
        // The half-open range counts a vertex shared by a rising pair of edges once, not twice,
        // which would flip the parity of the rest of the row.
        if (y < lo || y >= hi) continue;
        rows[static_cast<size_t>(r)].push_back(x0 + (x1 - x0) * (y - y0) / (y1 - y0));
      }
    }
  for (auto& row : rows) std::sort(row.begin(), row.end());
  return rows;
}

// Needs a sorted row. With crossings at 10 and 30, x = 20 has one at or before it and is inside; x
// = 40 has two and is outside.
bool Inside(const std::vector<double>& row, double x) {
  return (std::upper_bound(row.begin(), row.end(), x) - row.begin()) % 2 == 1;
}

}  // namespace

bool ReadShore(const std::string& path, int epsg, std::vector<Ring>& rings, std::string& error) {
  rings.clear();
  std::unique_ptr<GDALDataset, void (*)(GDALDataset*)> ds(
      GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY), [](GDALDataset* d) { GDALClose(d); });
  if (!ds) {
    error = path;
    return false;
  }
  OGRSpatialReference utm, wgs84;
  utm.importFromEPSG(epsg);
  // Keeps easting or longitude first; EPSG:4326 by itself puts latitude first, which would swap x
  // and y.
  utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  wgs84.importFromEPSG(4326);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  for (OGRLayer* layer : ds->GetLayers()) {
    // A layer without a system is taken as WGS 84 degrees, as GPS files are.
    OGRSpatialReference from = layer->GetSpatialRef() ? *layer->GetSpatialRef() : wgs84;
    from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&from, &utm));
    if (!ct) {
      error = path;
      return false;
    }
    for (auto& f : *layer) {
      // Rings before this index are already in UTM metres and must not be transformed again.
      const size_t before = rings.size();
      AddRings(f->GetGeometryRef(), rings);
      for (size_t i = before; i < rings.size(); ++i) {
        std::vector<double> x, y;
        for (const auto& [a, b] : rings[i]) x.push_back(a), y.push_back(b);
        if (!ct->Transform(x.size(), x.data(), y.data())) {
          error = path;
          return false;
        }
        for (size_t k = 0; k < x.size(); ++k) rings[i][k] = {x[k], y[k]};
      }
    }
  }
  if (rings.empty()) error = path;
  return !rings.empty();
}

size_t MaskLand(const GridPlan& plan, const std::vector<Ring>& rings, const ProjectedPoints& points,
                std::vector<float>& depths) {
  const std::vector<std::vector<double>> rows = Crossings(plan, rings);
  // Which side is water: the one where most of the points lie.
  size_t inside = 0, counted = 0;
  for (size_t i = 0; i < points.x.size(); ++i) {
    // A point is tested at its row's centre line, so the crossings serve both points and cells.
    // Points above or below the grid have no vote.
    const auto r = static_cast<int64_t>(std::floor((plan.northM - points.y[i]) / plan.cellM));
    if (r < 0 || r >= plan.height) continue;
    ++counted;
    inside += Inside(rows[static_cast<size_t>(r)], points.x[i]);
  }
  // With 3 of 10 points inside, 6 < 10 makes the outside water. A tie, or no counted point, takes
  // the inside.
  const bool waterInside = 2 * inside >= counted;
  size_t dried = 0;
  for (int64_t r = 0; r < plan.height; ++r)
    for (int64_t c = 0; c < plan.width; ++c) {
      float& d = depths[static_cast<size_t>(r * plan.width + c)];
      if (d == kNoDepth || Inside(rows[static_cast<size_t>(r)], plan.centreX(c)) == waterInside) continue;
      d = kNoDepth;
      ++dried;
    }
  return dried;
}

}  // namespace sondrex::maps
