#include "maps/sidescan_track.h"

#include <algorithm>
#include <cmath>

#include "geo/constants.h"

namespace sondrex::maps {

namespace {

// A compass's heading wanders by more than this even on a straight line;
// a unit without one logs the same number at every scan.
constexpr double kConstantHeadingRad = 0.01 * kPi / 180;
// A course that turns by more than this is a boat changing its way, beyond
// the wander of a GPS course on a straight line.
constexpr double kCourseChangesRad = 5 * kPi / 180;

double WrapRad(double a) { return std::remainder(a, 2 * kPi); }

double Seconds(int32_t elapsedMs) { return static_cast<double>(elapsedMs) / 1000; }

}  // namespace

Bearing ChooseBearing(const std::vector<ScanNav>& scans, size_t begin, size_t end, bool useHeading) {
  if (!useHeading) return Bearing::Course;
  // A unit without a compass logs no heading, or 0 at every scan.
  bool logged = false, constant = true;
  double first = 0;
  for (size_t i = begin; i < end; ++i) {
    const double h = scans[i].headingRad;
    if (!scans[i].fix || !std::isfinite(h)) continue;
    if (!logged) first = h, logged = true;
    if (std::abs(WrapRad(h - first)) > kConstantHeadingRad) constant = false;
  }
  if (!logged || (constant && first == 0)) return Bearing::Course;
  if (!constant) return Bearing::Heading;
  // Another constant is a compass only while the boat keeps one course.
  bool course = false;
  double firstCourse = 0;
  for (size_t i = begin; i < end; ++i) {
    const double c = scans[i].courseRad;
    if (!scans[i].fix || !std::isfinite(c)) continue;
    if (!course) firstCourse = c, course = true;
    if (std::abs(WrapRad(c - firstCourse)) > kCourseChangesRad) return Bearing::Course;
  }
  return Bearing::Heading;
}

std::vector<std::pair<size_t, size_t>> TrackStretches(const std::vector<ScanNav>& scans, size_t begin, size_t end) {
  std::vector<std::pair<size_t, size_t>> out;
  const int64_t gapMs = static_cast<int64_t>(kTrackGapS * 1000);
  size_t from = begin;
  for (size_t i = begin; i <= end; ++i) {
    const bool breaks = i == end || !scans[i].fix ||
                        (i > from && static_cast<int64_t>(scans[i].elapsedMs) - scans[i - 1].elapsedMs > gapMs);
    if (!breaks) continue;
    if (i > from) out.emplace_back(from, i);
    from = i < end && scans[i].fix ? i : i + 1;
  }
  return out;
}

void SmoothBearings(const std::vector<ScanNav>& scans, std::pair<size_t, size_t> stretch, Bearing bearing,
                    std::vector<double>& out) {
  const auto [a, b] = stretch;
  const size_t n = b - a;
  // Running sums of the unit vectors, so every window is two look-ups.
  std::vector<double> east(n + 1, 0), north(n + 1, 0);
  for (size_t k = 0; k < n; ++k) {
    const double angle = bearing == Bearing::Heading ? scans[a + k].headingRad : scans[a + k].courseRad;
    const bool usable = std::isfinite(angle);
    east[k + 1] = east[k] + (usable ? std::sin(angle) : 0);
    north[k + 1] = north[k] + (usable ? std::cos(angle) : 0);
  }
  const int64_t halfMs = static_cast<int64_t>(kTrackSmoothS * 500);
  size_t lo = 0, hi = 0;
  for (size_t k = 0; k < n; ++k) {
    const int64_t t = scans[a + k].elapsedMs;
    while (lo < k && t - scans[a + lo].elapsedMs > halfMs) ++lo;
    if (hi < k) hi = k;
    while (hi + 1 < n && static_cast<int64_t>(scans[a + hi + 1].elapsedMs) - t <= halfMs) ++hi;
    const double e = east[hi + 1] - east[lo], nn = north[hi + 1] - north[lo];
    const double own = bearing == Bearing::Heading ? scans[a + k].headingRad : scans[a + k].courseRad;
    // Directions that cancel out say nothing: the scan keeps its own.
    out[a + k] = std::hypot(e, nn) > 1e-9 ? std::atan2(e, nn) : own;
  }
}

namespace {

// One coordinate of the pass, in metres from its first scan. A logged grid
// coordinate is the rounded one, so where it steps from one whole unit to
// the next the boat crossed the half unit between them, halfway between the
// two scans on either side: there it lay at the mean of the two runs' metres.
// Between those crossings it lies on the line by its own time; before the
// first and after the last it stays where it crossed (a coordinate that
// steps no more is one the boat no longer moves along), and never beyond
// the half units around its own run's.
std::vector<double> AlongTrack(const std::vector<ScanNav>& scans, const std::vector<size_t>& pass,
                               int32_t ScanNav::*unit, const std::vector<double>& metres, double origin) {
  const size_t n = pass.size();
  struct Run {
    size_t from, to;  // scans [from, to) of the pass
    double mean;      // metres
  };
  std::vector<Run> runs;
  for (size_t k = 0; k < n;) {
    const int32_t value = scans[pass[k]].*unit;
    size_t e = k;
    double sum = 0;
    while (e < n && scans[pass[e]].*unit == value) sum += metres[pass[e++]] - origin;
    runs.push_back(Run{k, e, sum / static_cast<double>(e - k)});
    k = e;
  }
  std::vector<double> out(n);
  if (runs.size() == 1) {
    std::fill(out.begin(), out.end(), runs[0].mean);
    return out;
  }
  struct Knot {
    double t, v;
  };
  // Where the boat crossed from each run into the next.
  std::vector<Knot> crossings;
  for (size_t r = 0; r + 1 < runs.size(); ++r)
    crossings.push_back(Knot{(Seconds(scans[pass[runs[r].to - 1]].elapsedMs) + Seconds(scans[pass[runs[r + 1].from]].elapsedMs)) / 2,
                             (runs[r].mean + runs[r + 1].mean) / 2});
  // A run left where it was entered holds the turn of that coordinate: the
  // boat went into the unit and back, its middle at the run's middle time.
  std::vector<Knot> knots;
  for (size_t r = 0; r < crossings.size(); ++r) {
    if (r > 0 && crossings[r - 1].v == crossings[r].v)
      knots.push_back(Knot{(Seconds(scans[pass[runs[r].from]].elapsedMs) + Seconds(scans[pass[runs[r].to - 1]].elapsedMs)) / 2,
                           runs[r].mean});
    knots.push_back(crossings[r]);
  }
  size_t j = 0;  // knots[j], knots[j + 1] around the scan's time
  for (size_t r = 0; r < runs.size(); ++r) {
    // The half units around this run, from the crossings that bound it.
    const double lo = r > 0 ? crossings[r - 1].v : -INFINITY, hi = r < crossings.size() ? crossings[r].v : INFINITY;
    const double bottom = std::min(lo, hi), top = std::max(lo, hi);
    for (size_t k = runs[r].from; k < runs[r].to; ++k) {
      const double t = Seconds(scans[pass[k]].elapsedMs);
      double v;
      if (t <= knots.front().t) {
        v = knots.front().v;
      } else if (t >= knots.back().t) {
        v = knots.back().v;
      } else {
        while (j + 2 < knots.size() && knots[j + 1].t <= t) ++j;
        const Knot& p = knots[j];
        const Knot& q = knots[j + 1];
        v = q.t > p.t ? p.v + (t - p.t) / (q.t - p.t) * (q.v - p.v) : p.v;
      }
      out[k] = std::isfinite(bottom) && std::isfinite(top) && bottom < top ? std::clamp(v, bottom, top) : v;
    }
  }
  return out;
}

}  // namespace

void SmoothTrack(const std::vector<ScanNav>& scans, const std::vector<size_t>& pass, std::vector<double>& x,
                 std::vector<double>& y) {
  const size_t n = pass.size();
  if (n == 0) return;
  // Metres from the first scan, so the running sums keep their digits.
  const double x0 = x[pass[0]], y0 = y[pass[0]];
  const std::vector<double> px = AlongTrack(scans, pass, &ScanNav::gridE, x, x0);
  const std::vector<double> py = AlongTrack(scans, pass, &ScanNav::gridN, y, y0);
  std::vector<double> t(n);
  for (size_t k = 0; k < n; ++k) t[k] = Seconds(scans[pass[k]].elapsedMs);
  std::vector<double> sx(n + 1, 0), sy(n + 1, 0);
  for (size_t k = 0; k < n; ++k) sx[k + 1] = sx[k] + px[k], sy[k + 1] = sy[k] + py[k];
  const double half = kTrackSmoothS / 2;
  for (size_t k = 0; k < n; ++k) {
    const double h = std::min({half, t[k] - t[0], t[n - 1] - t[k]});
    const size_t lo = static_cast<size_t>(std::lower_bound(t.begin(), t.end(), t[k] - h - 1e-9) - t.begin());
    const size_t hi = static_cast<size_t>(std::upper_bound(t.begin(), t.end(), t[k] + h + 1e-9) - t.begin());
    if (hi <= lo) {  // times out of order: the line's own place
      x[pass[k]] = x0 + px[k], y[pass[k]] = y0 + py[k];
      continue;
    }
    const double m = static_cast<double>(hi - lo);
    x[pass[k]] = x0 + (sx[hi] - sx[lo]) / m;
    y[pass[k]] = y0 + (sy[hi] - sy[lo]) / m;
  }
}

}  // namespace sondrex::maps
