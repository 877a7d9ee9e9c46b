#include "maps/trip_offsets.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sondrex::maps {

namespace {

struct Pair {
  uint32_t a, b;
  double difference;  // median[b] - median[a], metres
  double weight;      // a cell of k trips gives k(k-1)/2 pairs worth k-1 equations
};

// Solves the symmetric positive definite system m x = r in place (Cholesky);
// false when it is singular. `inverseDiagonal` gets the diagonal of m's inverse.
bool SolveSpd(std::vector<double> m, std::vector<double>& r, size_t n, std::vector<double>& inverseDiagonal) {
  for (size_t j = 0; j < n; ++j) {
    double d = m[j * n + j];
    for (size_t k = 0; k < j; ++k) d -= m[j * n + k] * m[j * n + k];
    if (!(d > 1e-12)) return false;
    m[j * n + j] = std::sqrt(d);
    for (size_t i = j + 1; i < n; ++i) {
      double s = m[i * n + j];
      for (size_t k = 0; k < j; ++k) s -= m[i * n + k] * m[j * n + k];
      m[i * n + j] = s / m[j * n + j];
    }
  }
  auto solve = [&](std::vector<double>& v) {
    for (size_t i = 0; i < n; ++i) {
      double s = v[i];
      for (size_t k = 0; k < i; ++k) s -= m[i * n + k] * v[k];
      v[i] = s / m[i * n + i];
    }
    for (size_t i = n; i-- > 0;) {
      double s = v[i];
      for (size_t k = i + 1; k < n; ++k) s -= m[k * n + i] * v[k];
      v[i] = s / m[i * n + i];
    }
  };
  solve(r);
  inverseDiagonal.assign(n, 0);
  std::vector<double> e(n);
  for (size_t i = 0; i < n; ++i) {
    std::fill(e.begin(), e.end(), 0.0);
    e[i] = 1;
    solve(e);
    inverseDiagonal[i] = e[i];
  }
  return true;
}

}  // namespace

Calibration CalibrateTrips(const std::vector<TripCell>& cells, size_t tripCount, std::optional<size_t> reference) {
  Calibration cal;
  cal.trips.resize(tripCount);
  std::vector<Pair> pairs;
  for (size_t g = 0; g < cells.size();) {
    size_t e = g;
    while (e < cells.size() && cells[e].cell == cells[g].cell) ++e;
    const size_t k = e - g;
    for (size_t i = g; i < e; ++i) {
      ++cal.trips[cells[i].trip].cells;
      if (k > 1) ++cal.trips[cells[i].trip].shared;
    }
    for (size_t i = g; i < e; ++i)
      for (size_t j = i + 1; j < e; ++j)
        pairs.push_back({cells[i].trip, cells[j].trip, cells[j].median - cells[i].median, 2.0 / static_cast<double>(k)});
    g = e;
  }
  // Groups of trips linked through shared cells.
  std::vector<size_t> group(tripCount);
  std::iota(group.begin(), group.end(), 0);
  auto root = [&](size_t t) {
    while (group[t] != t) t = group[t] = group[group[t]];
    return t;
  };
  for (const Pair& p : pairs) group[root(p.a)] = root(p.b);
  cal.reference = reference.value_or(0);
  if (!reference)
    for (size_t t = 0; t < tripCount; ++t)
      if (cal.trips[t].cells > cal.trips[cal.reference].cells) cal.reference = t;
  // Each group is held at one trip: the reference, or its trip of the most cells.
  std::vector<size_t> holder(tripCount, SIZE_MAX);
  holder[root(cal.reference)] = cal.reference;
  for (size_t t = 0; t < tripCount; ++t) {
    size_t& h = holder[root(t)];
    if (h == SIZE_MAX || (h != cal.reference && cal.trips[t].cells > cal.trips[h].cells)) h = t;
  }
  for (size_t t = 0; t < tripCount; ++t) {
    if (holder[root(t)] == t) cal.trips[t].held = true;
    if (root(t) != root(cal.reference)) cal.apart.push_back(t);
  }
  // The free unknowns: every trip not held.
  std::vector<long> column(tripCount, -1);
  size_t n = 0;
  for (size_t t = 0; t < tripCount; ++t)
    if (!cal.trips[t].held) column[t] = static_cast<long>(n++);
  if (n == 0 || pairs.empty()) return cal;

  std::vector<double> x(n, 0.0), residual(pairs.size()), robust(pairs.size(), 1.0), inverse;
  auto offsetOf = [&](uint32_t t) { return column[t] < 0 ? 0.0 : x[static_cast<size_t>(column[t])]; };
  double scale = 0;
  constexpr int kHuberIterations = 20;
  for (int iteration = 0; iteration < kHuberIterations + 30; ++iteration) {
    std::vector<double> m(n * n, 0.0), r(n, 0.0);
    for (size_t i = 0; i < pairs.size(); ++i) {
      // Residual of offset[a] - offset[b] = difference, i.e. (a) - (b) - d.
      const Pair& p = pairs[i];
      const double w = p.weight * robust[i];
      const long ca = column[p.a], cb = column[p.b];
      const double known = -p.difference;  // a held trip's offset is 0
      if (ca >= 0) {
        m[ca * n + ca] += w;
        r[ca] -= w * known;
      }
      if (cb >= 0) {
        m[cb * n + cb] += w;
        r[cb] += w * known;
      }
      if (ca >= 0 && cb >= 0) {
        m[ca * n + cb] -= w;
        m[cb * n + ca] -= w;
      }
    }
    std::vector<double> next = r;
    if (!SolveSpd(m, next, n, inverse)) return cal;
    double change = 0;
    for (size_t i = 0; i < n; ++i) change = std::max(change, std::abs(next[i] - x[i]));
    x = next;
    // Huber's weights at 1.345 robust sigmas of the residuals.
    std::vector<double> absolute(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
      residual[i] = offsetOf(pairs[i].a) - offsetOf(pairs[i].b) - pairs[i].difference;
      absolute[i] = std::abs(residual[i]);
    }
    scale = std::max(1e-3, kMadToSigma * MedianOf(absolute));
    // Huber's weights first (at 1.345 robust sigmas), which always converge;
    // then Tukey's biweight (zero beyond 4.685 sigmas) from there, so a
    // stretch of one trip that is wholly off (a bay at another level) drops
    // out instead of pulling the trip's offset.
    const bool tukey = iteration >= kHuberIterations;
    const double k = (tukey ? 4.685 : 1.345) * scale;
    for (size_t i = 0; i < pairs.size(); ++i) {
      const double a = std::abs(residual[i]);
      if (!tukey) robust[i] = a <= k ? 1.0 : k / a;
      else robust[i] = a >= k ? 0.0 : (1 - (a / k) * (a / k)) * (1 - (a / k) * (a / k));
    }
    if (iteration > kHuberIterations && change < 1e-7) break;
  }
  // sigma^2 of a unit-weight equation from the weighted residuals.
  double sum = 0, weights = 0;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const double w = pairs[i].weight * robust[i];
    sum += w * residual[i] * residual[i];
    weights += pairs[i].weight;
  }
  const double dof = std::max(1.0, weights - static_cast<double>(n));
  const double sigma2 = sum / dof;
  for (size_t t = 0; t < tripCount; ++t)
    if (column[t] >= 0) {
      const auto c = static_cast<size_t>(column[t]);
      cal.trips[t].offsetM = x[c];
      cal.trips[t].stderrM = std::sqrt(sigma2 * inverse[c]);
    }
  return cal;
}

}  // namespace sondrex::maps
