#include "maps/map_grid.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <limits>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include <gdal_alg.h>
#include <ogr_spatialref.h>

namespace sondrex::maps {

namespace {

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

namespace {

// One tile of the grid: its cells and the points that can matter to them.
struct Tile {
  int64_t col0, row0, cols, rows;
  std::vector<GUInt32> points;
};

// The points in square buckets one reach wide, to answer "is any point within
// reach of here" (exactly: GDAL's search windows are squares). A bucket is a
// cell wide at least, so a tiny reach needs no more buckets than cells.
class ReachIndex {
public:
  ReachIndex(const ProjectedPoints& pts, const GridPlan& plan, double reachM)
      : pts_(pts), west_(plan.westM), north_(plan.northM), size_(std::max(reachM, plan.cellM)),
        reach2_(reachM * reachM) {
    cols_ = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(plan.width * plan.cellM / size_)) + 1);
    rows_ = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(plan.height * plan.cellM / size_)) + 1);
    start_.assign(static_cast<size_t>(cols_ * rows_) + 1, 0);
    std::vector<size_t> bucket(pts.x.size());
    for (size_t i = 0; i < pts.x.size(); ++i) {
      bucket[i] = static_cast<size_t>(rowOf(pts.y[i]) * cols_ + colOf(pts.x[i]));
      ++start_[bucket[i] + 1];
    }
    for (size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
    std::vector<size_t> fill(start_.begin(), start_.end() - 1);
    x_.resize(pts.x.size());
    y_.resize(pts.x.size());
    for (size_t i = 0; i < pts.x.size(); ++i) {
      const size_t at = fill[bucket[i]]++;
      x_[at] = pts.x[i];
      y_[at] = pts.y[i];
    }
  }
  bool within(double x, double y) const {
    const int64_t c = colOf(x), r = rowOf(y);
    // Its own bucket first: in surveyed water the answer is found there.
    if (inBucket(r, c, x, y)) return true;
    for (int64_t dr = -1; dr <= 1; ++dr)
      for (int64_t dc = -1; dc <= 1; ++dc)
        if ((dr || dc) && inBucket(r + dr, c + dc, x, y)) return true;
    return false;
  }

private:
  int64_t colOf(double x) const { return std::clamp<int64_t>(static_cast<int64_t>((x - west_) / size_), 0, cols_ - 1); }
  int64_t rowOf(double y) const { return std::clamp<int64_t>(static_cast<int64_t>((north_ - y) / size_), 0, rows_ - 1); }
  bool inBucket(int64_t r, int64_t c, double x, double y) const {
    if (r < 0 || c < 0 || r >= rows_ || c >= cols_) return false;
    const size_t b = static_cast<size_t>(r * cols_ + c);
    for (size_t i = start_[b]; i < start_[b + 1]; ++i) {
      const double dx = x_[i] - x, dy = y_[i] - y;
      if (dx * dx + dy * dy <= reach2_) return true;
    }
    return false;
  }
  const ProjectedPoints& pts_;
  double west_, north_, size_, reach2_;
  int64_t cols_ = 1, rows_ = 1;
  std::vector<size_t> start_;
  std::vector<double> x_, y_;
};

// The points merged cell by cell: one point at the mean position and depth of
// those in a cell. More points than cells add nothing to the interpolation
// but time to the triangulation.
ProjectedPoints CellMeans(const ProjectedPoints& pts, const GridPlan& plan) {
  std::vector<std::pair<uint64_t, GUInt32>> keyed(pts.x.size());
  for (size_t i = 0; i < pts.x.size(); ++i) {
    const auto col = std::clamp<int64_t>(static_cast<int64_t>((pts.x[i] - plan.westM) / plan.cellM), 0, plan.width - 1);
    const auto row = std::clamp<int64_t>(static_cast<int64_t>((plan.northM - pts.y[i]) / plan.cellM), 0, plan.height - 1);
    keyed[i] = {static_cast<uint64_t>(row * plan.width + col), static_cast<GUInt32>(i)};
  }
  std::sort(keyed.begin(), keyed.end());
  ProjectedPoints out;
  out.epsg = pts.epsg;
  for (size_t i = 0; i < keyed.size();) {
    size_t j = i;
    double sx = 0, sy = 0, sz = 0;
    for (; j < keyed.size() && keyed[j].first == keyed[i].first; ++j) {
      sx += pts.x[keyed[j].second], sy += pts.y[keyed[j].second], sz += pts.depth[keyed[j].second];
    }
    const auto k = static_cast<double>(j - i);
    out.x.push_back(sx / k), out.y.push_back(sy / k), out.depth.push_back(sz / k);
    i = j;
  }
  return out;
}

// True when the points lie on one straight line, or so nearly that a
// triangulation would be slivers: their spread across the line's direction
// is below a thousandth of that along it.
bool OnOneLine(const std::vector<double>& x, const std::vector<double>& y) {
  const auto n = static_cast<double>(x.size());
  double mx = 0, my = 0;
  for (size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
  mx /= n, my /= n;
  double sxx = 0, syy = 0, sxy = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double dx = x[i] - mx, dy = y[i] - my;
    sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
  }
  // Eigenvalues of the 2 x 2 scatter matrix: the squared spreads along and across.
  const double mean = (sxx + syy) / 2, root = std::sqrt(((sxx - syy) / 2) * ((sxx - syy) / 2) + sxy * sxy);
  const double along = mean + root, across = std::max(0.0, mean - root);
  return across <= 1e-6 * along;
}

// Linear depths for the cells of one tile (nearest point where the points
// have no triangulation). Returns false when GDAL fails; `error` says why.
// `onLine` tells that the tile's points lie on one line and took the nearest.
bool GridTile(const ProjectedPoints& pts, const GridPlan& plan, double reachM, const Tile& tile,
              std::vector<float>& depths, bool& onLine, std::string& error) {
  CPLSetThreadLocalConfigOption("GDAL_NUM_THREADS", "1");
  CPLPushErrorHandler(CPLQuietErrorHandler);
  const auto n = static_cast<GUInt32>(tile.points.size());
  std::vector<double> x(n), y(n), z(n);
  for (GUInt32 i = 0; i < n; ++i) {
    const GUInt32 p = tile.points[i];
    x[i] = pts.x[p], y[i] = pts.y[p], z[i] = pts.depth[p];
  }
  const double west = plan.westM + static_cast<double>(tile.col0) * plan.cellM;
  const double north = plan.northM - static_cast<double>(tile.row0) * plan.cellM;
  const double east = west + static_cast<double>(tile.cols) * plan.cellM;
  const double south = north - static_cast<double>(tile.rows) * plan.cellM;
  const auto w = static_cast<GUInt32>(tile.cols), h = static_cast<GUInt32>(tile.rows);
  depths.assign(static_cast<size_t>(tile.cols * tile.rows), kNoDepth);
  bool ok = true;
  // The triangulation is not even tried on a line: it fails there, and its
  // library writes its precision reports straight to standard error.
  onLine = n >= 3 && OnOneLine(x, y);
  if (n >= 3 && !onLine) {
    GDALGridLinearOptions lin{};
    lin.nSizeOfStructure = sizeof(lin);
    // Cells outside the triangulation take the nearest point within reach;
    // a merged point lies up to a cell from the points it stands for.
    lin.dfRadius = reachM + plan.cellM;
    lin.dfNoDataValue = kNoDepth;
    // Passing the north edge as "minimum" makes row 0 the northern one.
    ok = GDALGridCreate(GGA_Linear, &lin, n, x.data(), y.data(), z.data(), west, east, north, south, w, h,
                        GDT_Float32, depths.data(), nullptr, nullptr) == CE_None;
  }
  if (n > 0 && (n < 3 || onLine || !ok)) {
    // Too few points, or all on one straight line: the nearest point holds.
    GDALGridNearestNeighborOptions nn{};
    nn.nSizeOfStructure = sizeof(nn);
    nn.dfRadius1 = reachM + plan.cellM;
    nn.dfRadius2 = reachM + plan.cellM;
    nn.dfNoDataValue = kNoDepth;
    ok = GDALGridCreate(GGA_NearestNeighbor, &nn, n, x.data(), y.data(), z.data(), west, east, north, south, w, h,
                        GDT_Float32, depths.data(), nullptr, nullptr) == CE_None;
    if (!ok) error = LastGdalError("nearest-neighbour grid failed");
  }
  CPLPopErrorHandler();
  return ok;
}

}  // namespace

bool BuildGrid(const ProjectedPoints& points, const GridPlan& plan, double reachM, const Progress& progress,
               std::vector<float>& depths, GridNotes& notes, std::string& error) {
  const ReachIndex reach(points, plan, reachM);
  const ProjectedPoints merged = CellMeans(points, plan);
  // The grid is made tile by tile on every core. A tile triangulates only the
  // points within a margin around it: three reaches, wide enough that the
  // triangles over cells within reach of a point are those of the whole set.
  const double marginM = 3 * reachM;
  const auto tileCells = static_cast<int64_t>(std::max(64.0, std::ceil(4 * marginM / plan.cellM)));
  const int64_t tilesX = (plan.width + tileCells - 1) / tileCells, tilesY = (plan.height + tileCells - 1) / tileCells;
  std::vector<Tile> tiles;
  for (int64_t ty = 0; ty < tilesY; ++ty)
    for (int64_t tx = 0; tx < tilesX; ++tx)
      tiles.push_back({tx * tileCells, ty * tileCells, std::min(tileCells, plan.width - tx * tileCells),
                       std::min(tileCells, plan.height - ty * tileCells), {}});
  const double tileM = static_cast<double>(tileCells) * plan.cellM;
  for (size_t i = 0; i < merged.x.size(); ++i) {
    const double cx = (merged.x[i] - plan.westM) / tileM, cy = (plan.northM - merged.y[i]) / tileM;
    const double m = marginM / tileM;
    const int64_t x0 = std::max<int64_t>(0, static_cast<int64_t>(std::floor(cx - m)));
    const int64_t x1 = std::min<int64_t>(tilesX - 1, static_cast<int64_t>(std::floor(cx + m)));
    const int64_t y0 = std::max<int64_t>(0, static_cast<int64_t>(std::floor(cy - m)));
    const int64_t y1 = std::min<int64_t>(tilesY - 1, static_cast<int64_t>(std::floor(cy + m)));
    for (int64_t ty = y0; ty <= y1; ++ty)
      for (int64_t tx = x0; tx <= x1; ++tx)
        tiles[static_cast<size_t>(ty * tilesX + tx)].points.push_back(static_cast<GUInt32>(i));
  }

  depths.assign(static_cast<size_t>(plan.cells()), kNoDepth);
  std::atomic<size_t> next{0}, done{0}, lineTiles{0};
  std::atomic<bool> stop{false}, failed{false};
  std::mutex errorMutex;
  auto worker = [&] {
    std::vector<float> tileDepths;
    for (size_t t; !stop && (t = next++) < tiles.size(); ++done) {
      const Tile& tile = tiles[t];
      std::string tileError;
      bool onLine = false;
      const bool ok = GridTile(merged, plan, reachM, tile, tileDepths, onLine, tileError);
      lineTiles += onLine;
      if (!ok) {
        const std::lock_guard<std::mutex> lock(errorMutex);
        error = tileError;
        failed = stop = true;
        break;
      }
      // Only cells whose centre lies within reach of a point keep a depth.
      for (int64_t r = 0; r < tile.rows; ++r)
        for (int64_t c = 0; c < tile.cols; ++c) {
          const float d = tileDepths[static_cast<size_t>(r * tile.cols + c)];
          const int64_t row = tile.row0 + r, col = tile.col0 + c;
          if (d != kNoDepth && reach.within(plan.centreX(col), plan.centreY(row)))
            depths[static_cast<size_t>(row * plan.width + col)] = d;
        }
    }
  };
  const unsigned threads = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(),
                                                           static_cast<unsigned>(tiles.size())));
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i) pool.emplace_back(worker);
  // The host is served from this thread only, once at least however fast the
  // tiles are done, so a stop pressed as the grid begins is always seen.
  for (;;) {
    if (progress && !progress(static_cast<double>(done) / static_cast<double>(tiles.size()))) stop = true;
    if (done >= tiles.size() || stop) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (std::thread& t : pool) t.join();
  notes.lineTiles = lineTiles;
  return !failed && done == tiles.size();
}

void MetresPerDegree(double latDeg, double& eastM, double& northM) {
  // The series of the meridian and parallel arcs on the WGS 84 ellipsoid.
  const double phi = latDeg * std::numbers::pi / 180;
  northM = 111132.954 - 559.822 * std::cos(2 * phi) + 1.175 * std::cos(4 * phi);
  eastM = 111412.84 * std::cos(phi) - 93.5 * std::cos(3 * phi) + 0.118 * std::cos(5 * phi);
}

}  // namespace sondrex::maps
