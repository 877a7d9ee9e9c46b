/*
 * Prepares a depth grid for contouring and cleans up the lines drawn from it. SmoothedDepths blurs
 * the grid without letting empty cells pull on their neighbours, and DropShortRings removes the
 * small closed lines that remain. Both scale with the cell size, so lengths in metres must use the
 * unit of the plan's cellM.
 */
#include "maps/map_contours.h"

#include <algorithm>
#include <cmath>

namespace sondrex::maps {

std::vector<float> SmoothedDepths(const GridPlan& plan, const std::vector<float>& depths, double sigmaM,
                                  const Progress& progress) {
  // Returning here also keeps a sigma of 0 out of the divisions below.
  if (sigmaM <= 0) return depths;
  const double sigmaCells = sigmaM / plan.cellM;
  // The kernel is cut at two sigmas but reaches at least one cell: 4 m on 2 m cells is a sigma of
  // 2 cells, a radius of 4 and 9 weights. They are not normalised, as the final division does
  // that.
  const int radius = std::max(1, static_cast<int>(std::ceil(2 * sigmaCells)));
  std::vector<double> kernel(static_cast<size_t>(2 * radius + 1));
  for (int i = -radius; i <= radius; ++i) kernel[static_cast<size_t>(i + radius)] = std::exp(-0.5 * i * i / (sigmaCells * sigmaCells));
  const int64_t w = plan.width, h = plan.height;
  // Weighted sums and weights, along the rows and then down the columns: a
  // separable filter that counts only the cells with a depth. Floats: at the
  // largest grid the two take 320 MB.
  constexpr int64_t kRowsAPoll = 64;
  // Each pass is half of the progress: row 64 of 128 in the second pass reports 0.75. Without a
  // callback nothing is polled.
  const auto stopped = [&](int64_t r, int pass) {
    return progress && r % kRowsAPoll == 0 && !progress((static_cast<double>(r) / h + pass) / 2);
  };
  std::vector<float> sum(depths.size()), weight(depths.size());
  for (int64_t r = 0; r < h; ++r) {
    if (stopped(r, 0)) return {};
    for (int64_t c = 0; c < w; ++c) {
      double s = 0, k = 0;
      for (int i = -radius; i <= radius; ++i) {
        const int64_t cc = c + i;
        if (cc < 0 || cc >= w) continue;
        const float d = depths[static_cast<size_t>(r * w + cc)];
        // An empty cell adds neither depth nor weight, so kNoDepth does not leak into the average.
        if (d == kNoDepth) continue;
        const double g = kernel[static_cast<size_t>(i + radius)];
        s += g * d, k += g;
      }
      sum[static_cast<size_t>(r * w + c)] = static_cast<float>(s), weight[static_cast<size_t>(r * w + c)] = static_cast<float>(k);
    }
  }
  std::vector<float> out(depths.size(), kNoDepth);
  for (int64_t r = 0; r < h; ++r) {
    if (stopped(r, 1)) return {};
    for (int64_t c = 0; c < w; ++c) {
      // Cells without a depth stay empty, so smoothing does not spread the map over land or beyond
      // its reach.
      if (depths[static_cast<size_t>(r * w + c)] == kNoDepth) continue;
      double s = 0, k = 0;
      for (int i = -radius; i <= radius; ++i) {
        const int64_t rr = r + i;
        if (rr < 0 || rr >= h) continue;
        const double g = kernel[static_cast<size_t>(i + radius)];
        s += g * sum[static_cast<size_t>(rr * w + c)], k += g * weight[static_cast<size_t>(rr * w + c)];
      }
      // The weight cannot be 0: this cell has a depth, and its own share in both passes is 1.
      out[static_cast<size_t>(r * w + c)] = static_cast<float>(s / k);
    }
  }
  return out;
}

void DropShortRings(std::vector<Polyline>& lines, double cellM) {
  const double shortestM = kShortestRingCells * cellM;
  std::erase_if(lines, [&](const Polyline& l) {
    // Lines whose ends do not meet exactly are kept however short, since they may run off the edge
    // of the grid.
    if (l.x.size() < 2 || l.x.front() != l.x.back() || l.y.front() != l.y.back()) return false;
    double lengthM = 0;
    // Adding stops once the line is long enough. On 2 m cells the limit is 10 m, so a ring of 8 m
    // goes and one of exactly 10 m stays.
    for (size_t i = 1; i < l.x.size() && lengthM < shortestM; ++i) lengthM += std::hypot(l.x[i] - l.x[i - 1], l.y[i] - l.y[i - 1]);
    return lengthM < shortestM;
  });
}

}  // namespace sondrex::maps
