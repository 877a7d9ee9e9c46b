/*
 * TripCells first reduces raw points to one summary per grid cell and trip, then MergeTrips joins
 * the summaries of a cell into one value with equal say for each kept trip. The two are tied by
 * order: MergeTrips finds a cell's trips as a run of neighbouring entries, so it needs the sorting
 * by cell that TripCells gives. Medians are used so that a few wild points or one wild trip hardly
 * move a result.
 */
#include "maps/trip_merge.h"

#include <algorithm>
#include <cmath>

#include "maps/parallel.h"

namespace sondrex::maps {

// v must hold at least one value, and its order is lost. nth_element leaves nothing larger before
// mid, so for an even count the lower middle is the largest of the front half: {4, 1, 3, 2} gives
// upper 3, lower 2 and 2.5.
double MedianOf(std::vector<double>& v) {
  const size_t n = v.size();
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(v.begin(), mid, v.end());
  if (n % 2) return *mid;
  const double upper = *mid;
  const double lower = *std::max_element(v.begin(), mid);
  return lower + (upper - lower) / 2;
}

namespace {

// Rows of the grid are split into this many bands, each summed up on its
// own; a fixed number, so the work's order never depends on the threads.
constexpr int64_t kBands = 256;

struct Keyed {
  int64_t cell;
  uint32_t trip;
  uint32_t index;
  double value;
  bool operator<(const Keyed& o) const {
    if (cell != o.cell) return cell < o.cell;
    if (trip != o.trip) return trip < o.trip;
    if (value != o.value) return value < o.value;
    // The index is the last tie-break, so no two points count as equal and the sorted order is
    // fixed, though std::sort is not stable.
    return index < o.index;
  }
};

int64_t CellOf(const GridPlan& plan, double x, double y) {
  const auto col = std::clamp<int64_t>(static_cast<int64_t>(std::floor((x - plan.westM) / plan.cellM)), 0, plan.width - 1);
  const auto row = std::clamp<int64_t>(static_cast<int64_t>(std::floor((plan.northM - y) / plan.cellM)), 0, plan.height - 1);
  return row * plan.width + col;
}

}  // namespace

std::vector<TripCell> TripCells(const std::vector<double>& x, const std::vector<double>& y,
                                const std::vector<double>& value, const std::vector<size_t>& tripEnds,
                                const GridPlan& plan, unsigned threads) {
  const size_t n = x.size();
  // Rounded up both times, so there are at most kBands bands: 1000 rows give 4 rows a band and 250
  // bands, 100 rows give 100 bands of one.
  const int64_t bandRows = std::max<int64_t>(1, (plan.height + kBands - 1) / kBands);
  const auto bands = static_cast<size_t>((plan.height + bandRows - 1) / bandRows);
  // The points by band, in their own order.
  std::vector<uint32_t> bandOf(n);
  std::vector<size_t> start(bands + 1, 0);
  for (size_t i = 0; i < n; ++i) {
    bandOf[i] = static_cast<uint32_t>(CellOf(plan, x[i], y[i]) / plan.width / bandRows);
    ++start[bandOf[i] + 1];
  }
  for (size_t b = 1; b <= bands; ++b) start[b] += start[b - 1];
  std::vector<uint32_t> order(n);
  {
    std::vector<size_t> fill(start.begin(), start.end() - 1);
    for (size_t i = 0; i < n; ++i) order[fill[bandOf[i]]++] = static_cast<uint32_t>(i);
  }
  bandOf = {};
  std::vector<std::vector<TripCell>> perBand(bands);
  ParallelFor(bands, threads, [&](size_t b) {
    std::vector<Keyed> keyed;
    keyed.reserve(start[b + 1] - start[b]);
    for (size_t k = start[b]; k < start[b + 1]; ++k) {
      const uint32_t i = order[k];
      // The count of ends at or below i is the trip: with ends {3, 5}, point 2 is in trip 0 and
      // point 3 in trip 1.
      const auto trip = static_cast<uint32_t>(std::upper_bound(tripEnds.begin(), tripEnds.end(), i) - tripEnds.begin());
      keyed.push_back({CellOf(plan, x[i], y[i]), trip, i, value[i]});
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<double> dev;
    std::vector<TripCell>& out = perBand[b];
    for (size_t g = 0; g < keyed.size();) {
      size_t e = g;
      TripCell c;
      c.cell = keyed[g].cell;
      c.trip = keyed[g].trip;
      for (; e < keyed.size() && keyed[e].cell == c.cell && keyed[e].trip == c.trip; ++e) {
        c.sumX += x[keyed[e].index];
        c.sumY += y[keyed[e].index];
      }
      const size_t count = e - g;
      c.points = static_cast<uint32_t>(count);
      // Sorted by value: the median is the middle.
      c.median = count % 2 ? keyed[g + count / 2].value
                           : keyed[g + count / 2 - 1].value + (keyed[g + count / 2].value - keyed[g + count / 2 - 1].value) / 2;
      if (count > 1) {
        dev.clear();
        for (size_t k = g; k < e; ++k) dev.push_back(std::abs(keyed[k].value - c.median));
        c.spread = kMadToSigma * MedianOf(dev);
      }
      out.push_back(c);
      g = e;
    }
  });
  std::vector<TripCell> all;
  size_t total = 0;
  for (const auto& v : perBand) total += v.size();
  all.reserve(total);
  // A cell lies wholly in one band and bands follow the rows, so joining them in turn keeps the
  // order by cell, then trip.
  for (auto& v : perBand) all.insert(all.end(), v.begin(), v.end());
  return all;
}

std::vector<MergedCell> MergeTrips(const std::vector<TripCell>& cells, const std::vector<double>& tripOffset,
                                   const MergeRule& rule, std::vector<size_t>& leftOutByTrip) {
  std::vector<MergedCell> out;
  std::vector<double> medians, work, own;
  std::vector<bool> kept;
  auto offsetOf = [&](uint32_t trip) { return trip < tripOffset.size() ? tripOffset[trip] : 0.0; };
  for (size_t g = 0; g < cells.size();) {
    size_t e = g;
    while (e < cells.size() && cells[e].cell == cells[g].cell) ++e;
    const size_t k = e - g;
    medians.clear();
    for (size_t i = g; i < e; ++i) medians.push_back(cells[i].median + offsetOf(cells[i].trip));
    kept.assign(k, true);
    // Two trips that disagree lie equally far from their median, so neither can be called the
    // outlier; from three on one can.
    if (k >= 3) {
      // A copy, since MedianOf reorders and medians[i] must stay matched to cells[g + i].
      work = medians;
      const double m = MedianOf(work);
      for (double& v : work) v = std::abs(v - m);
      own.clear();
      for (size_t i = g; i < e; ++i) own.push_back(cells[i].spread);
      // Medians 5.0, 5.1 and 9.0 have m 5.1 and deviations 0.1, 0 and 3.9, so the first term is
      // 0.148; if that is the largest, a factor of 3 puts the limit at 0.44 and drops the third
      // trip.
      const double spread = std::max({kMadToSigma * MedianOf(work), MedianOf(own), rule.spreadFloor});
      for (size_t i = 0; i < k; ++i)
        if (std::abs(medians[i] - m) > rule.outlierSpreads * spread) kept[i] = false;
    }
    MergedCell c;
    c.cell = cells[g].cell;
    work.clear();
    double sx = 0, sy = 0;
    size_t points = 0;
    for (size_t i = 0; i < k; ++i) {
      const TripCell& t = cells[g + i];
      if (!kept[i]) {
        ++c.leftOut;
        if (t.trip >= leftOutByTrip.size()) leftOutByTrip.resize(t.trip + 1, 0);
        ++leftOutByTrip[t.trip];
        continue;
      }
      work.push_back(medians[i]);
      // The position is weighted by points, unlike the value, where each kept trip counts once.
      sx += t.sumX, sy += t.sumY, points += t.points;
    }
    c.trips = static_cast<uint32_t>(work.size());
    c.x = sx / static_cast<double>(points);
    c.y = sy / static_cast<double>(points);
    c.value = MedianOf(work);
    double best = INFINITY;
    for (size_t i = 0; i < k; ++i)
      if (kept[i] && std::abs(medians[i] - c.value) < best) {
        best = std::abs(medians[i] - c.value);
        c.contributor = cells[g + i].trip;
      }
    // One trip has no deviation from its own median, so its spread inside the cell stands in for
    // the spread between trips.
    if (c.trips == 1) {
      for (size_t i = 0; i < k; ++i)
        if (kept[i]) c.spread = cells[g + i].spread;
    } else {
      for (double& v : work) v = std::abs(v - c.value);
      c.spread = kMadToSigma * MedianOf(work);
    }
    out.push_back(c);
    g = e;
  }
  return out;
}

}  // namespace sondrex::maps
