#include "maps/surface_grid.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <gdal_alg.h>

#include "maps/parallel.h"

namespace sondrex::maps {

namespace {

// Points in square buckets at least `size` wide: "is any point within reach of
// here" and "which is the nearest within reach".
class Buckets {
public:
  Buckets(const std::vector<double>& x, const std::vector<double>& y, const GridPlan& plan, double size)
      : west_(plan.westM), north_(plan.northM), size_(std::max(size, plan.cellM)) {
    cols_ = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(plan.width * plan.cellM / size_)) + 1);
    rows_ = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(plan.height * plan.cellM / size_)) + 1);
    start_.assign(static_cast<size_t>(cols_ * rows_) + 1, 0);
    std::vector<size_t> bucket(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
      bucket[i] = static_cast<size_t>(rowOf(y[i]) * cols_ + colOf(x[i]));
      ++start_[bucket[i] + 1];
    }
    for (size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
    std::vector<size_t> fill(start_.begin(), start_.end() - 1);
    x_.resize(x.size());
    y_.resize(x.size());
    index_.resize(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
      const size_t at = fill[bucket[i]]++;
      x_[at] = x[i], y_[at] = y[i], index_[at] = i;
    }
  }
  // True when a point lies within `reach` (at most the bucket size) of x, y.
  bool within(double x, double y, double reach) const {
    const int64_t c = colOf(x), r = rowOf(y);
    const double reach2 = reach * reach;
    for (int64_t dr = -1; dr <= 1; ++dr)
      for (int64_t dc = -1; dc <= 1; ++dc) {
        const int64_t rr = r + dr, cc = c + dc;
        if (rr < 0 || cc < 0 || rr >= rows_ || cc >= cols_) continue;
        const size_t b = static_cast<size_t>(rr * cols_ + cc);
        for (size_t i = start_[b]; i < start_[b + 1]; ++i) {
          const double dx = x_[i] - x, dy = y_[i] - y;
          if (dx * dx + dy * dy <= reach2) return true;
        }
      }
    return false;
  }
  // The nearest point within `reach` (at most the bucket size), the lower
  // index on a tie; -1 when none.
  long nearest(double x, double y, double reach) const {
    const int64_t c = colOf(x), r = rowOf(y);
    double best = reach * reach;
    long found = -1;
    for (int64_t dr = -1; dr <= 1; ++dr)
      for (int64_t dc = -1; dc <= 1; ++dc) {
        const int64_t rr = r + dr, cc = c + dc;
        if (rr < 0 || cc < 0 || rr >= rows_ || cc >= cols_) continue;
        const size_t b = static_cast<size_t>(rr * cols_ + cc);
        for (size_t i = start_[b]; i < start_[b + 1]; ++i) {
          const double dx = x_[i] - x, dy = y_[i] - y, d2 = dx * dx + dy * dy;
          if (d2 < best || (d2 == best && found >= 0 && static_cast<long>(index_[i]) < found)) {
            best = d2;
            found = static_cast<long>(index_[i]);
          }
        }
      }
    return found;
  }

private:
  int64_t colOf(double x) const { return std::clamp<int64_t>(static_cast<int64_t>((x - west_) / size_), 0, cols_ - 1); }
  int64_t rowOf(double y) const { return std::clamp<int64_t>(static_cast<int64_t>((north_ - y) / size_), 0, rows_ - 1); }
  double west_, north_, size_;
  int64_t cols_ = 1, rows_ = 1;
  std::vector<size_t> start_;
  std::vector<double> x_, y_;
  std::vector<size_t> index_;
};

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

struct TriangulationFree {
  void operator()(GDALTriangulation* t) const { GDALTriangulationFree(t); }
};

// Rows a piece of the work covers: fixed, so the pieces never depend on the threads.
constexpr int64_t kPieceRows = 16;

}  // namespace

bool BuildSurface(const ProjectedPoints& points, const std::vector<MergedCell>& merged, const GridPlan& plan,
                  double reachM, unsigned threads, const Progress& progress, SurfaceBands& bands, GridNotes& notes,
                  std::string& error) {
  const size_t n = merged.size();
  std::vector<double> mx(n), my(n);
  for (size_t i = 0; i < n; ++i) mx[i] = merged[i].x, my[i] = merged[i].y;
  const Buckets reach(points.x, points.y, plan, reachM);
  // A merged point lies up to a cell from the points it stands for.
  const double nearestM = reachM + plan.cellM;
  const Buckets near(mx, my, plan, nearestM);
  std::unique_ptr<GDALTriangulation, TriangulationFree> dt;
  notes.onOneLine = n >= 3 && OnOneLine(mx, my);
  // The triangulation is not even tried on a line: it fails there, and its
  // library writes its precision reports straight to standard error.
  if (n >= 3 && !notes.onOneLine) {
    CPLPushErrorHandler(CPLQuietErrorHandler);
    dt.reset(GDALTriangulationCreateDelaunay(static_cast<int>(n), mx.data(), my.data()));
    if (dt && !GDALTriangulationComputeBarycentricCoefficients(dt.get(), mx.data(), my.data())) dt.reset();
    CPLPopErrorHandler();
    if (!dt) {
      error = CPLGetLastErrorMsg()[0] ? CPLGetLastErrorMsg() : "triangulation failed";
      return false;
    }
  }
  const auto cells = static_cast<size_t>(plan.cells());
  bands.value.assign(cells, kNoDepth);
  bands.spread.assign(cells, kNoDepth);
  bands.trips.assign(cells, kNoDepth);
  bands.contributor.assign(cells, kNoDepth);
  const size_t pieces = static_cast<size_t>((plan.height + kPieceRows - 1) / kPieceRows);
  auto piece = [&](size_t p) {
    int facet = 0;
    const int64_t row1 = std::min<int64_t>(plan.height, static_cast<int64_t>(p + 1) * kPieceRows);
    for (int64_t row = static_cast<int64_t>(p) * kPieceRows; row < row1; ++row)
      for (int64_t col = 0; col < plan.width; ++col) {
        const double x = plan.centreX(col), y = plan.centreY(row);
        if (!reach.within(x, y, reachM)) continue;
        const int64_t cell = row * plan.width + col;
        double value = 0, spread = 0;
        long follows = -1;
        int found = -1;
        bool inside = false;
        if (dt) {
          // The walk tries every triangle itself where it stops on a sliver.
          inside = GDALTriangulationFindFacetDirected(dt.get(), facet, x, y, &found) != 0;
        }
        if (inside) {
          facet = found;
          double l[3];
          GDALTriangulationComputeBarycentricCoordinates(dt.get(), found, x, y, &l[0], &l[1], &l[2]);
          const int* v = dt->pasFacets[found].anVertexIdx;
          int heaviest = 0;
          for (int k = 0; k < 3; ++k) {
            value += l[k] * merged[static_cast<size_t>(v[k])].value;
            spread += l[k] * merged[static_cast<size_t>(v[k])].spread;
            if (l[k] > l[heaviest]) heaviest = k;
          }
          follows = v[heaviest];
        } else {
          if (found >= 0) facet = found;
          follows = near.nearest(x, y, nearestM);
          if (follows < 0) continue;
          value = merged[static_cast<size_t>(follows)].value;
          spread = merged[static_cast<size_t>(follows)].spread;
        }
        const auto own = std::lower_bound(merged.begin(), merged.end(), cell,
                                          [](const MergedCell& m, int64_t c) { return m.cell < c; });
        const bool sounded = own != merged.end() && own->cell == cell;
        const auto c = static_cast<size_t>(cell);
        bands.value[c] = static_cast<float>(value);
        bands.spread[c] = static_cast<float>(spread);
        bands.trips[c] = sounded ? static_cast<float>(own->trips) : 0.0f;
        bands.contributor[c] = static_cast<float>(sounded ? own->contributor : merged[static_cast<size_t>(follows)].contributor);
      }
  };
  return ParallelFor(pieces, threads, piece, progress);
}

bool GridTrips(const ProjectedPoints& points, const std::vector<size_t>& tripEnds,
               const std::vector<double>& tripOffset, const GridPlan& plan, double reachM, const MergeRule& rule,
               unsigned threads, const Progress& progress, SurfaceBands& bands, GridNotes& notes,
               std::vector<size_t>& leftOutByTrip, std::string& error) {
  const std::vector<TripCell> cells = TripCells(points.x, points.y, points.depth, tripEnds, plan, threads);
  const std::vector<MergedCell> merged = MergeTrips(cells, tripOffset, rule, leftOutByTrip);
  return BuildSurface(points, merged, plan, reachM, threads, progress, bands, notes, error);
}

}  // namespace sondrex::maps
