/*
 * Sums echo samples per side and bin, turns each bin's mean into a factor, and multiplies samples
 * by it. The adding and applying passes both walk a scan through the same run splitter, so a
 * sample is scaled by the bin it would be counted in. The order is every add first, then finish
 * once, then apply. Until finish has run, the factors stay at 1 and the target at 0.
 */
#include "maps/sidescan_gain.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "geo/constants.h"

namespace sondrex::maps {

namespace {

// A bin with fewer samples than this share of the side's says more about
// a few scans than about the gain.
constexpr double kMinBinShare = 0.001;
constexpr int kAngleBins = static_cast<int>(90 / kGainAngleBinDeg);

double SinDeg(double deg) { return std::sin(deg * kPi / 180); }

// to_chars ignores the locale, so the decimal point cannot turn into a comma and split a CSV
// field. It writes no terminating zero, hence the end taken from r.ptr.
std::string Fixed(double v, int decimals) {
  char buf[48];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

}  // namespace

double GrazingAngleDeg(double slantM, double depthM) {
  const double s = std::abs(slantM);
  // Written as a negation so that a NaN depth also ends here.
  if (!(depthM > 0) || s <= depthM) return 0;
  return std::asin(depthM / s) * 180 / kPi;
}

// For a slant range of 25 m over 10 m of depth, the angle is 23.6 degrees, bin 47; the ground
// distance is 22.9 m, bin 45.
size_t GainTable::binOf(double slantM, double depthM) const {
  const double s = std::abs(slantM);
  if (mode_ == GainMode::Angle)
    return static_cast<size_t>(std::clamp(static_cast<int>(GrazingAngleDeg(s, depthM) / kGainAngleBinDeg), 0, kAngleBins - 1));
  return static_cast<size_t>(std::sqrt(std::max(0.0, s * s - depthM * depthM)) / kGainRangeBinM);
}

template <class Run>
void GainTable::eachRun(const SlantGeometry& scan, size_t samples, Run&& run) const {
  const double d = scan.depthM, upper = scan.upperM, lower = scan.lowerM;
  if (mode_ == GainMode::None || !(d > 0) || !(lower > upper) || samples == 0) return;
  const double perSample = (lower - upper) / static_cast<double>(samples);
  const auto slant = [&](int64_t j) { return upper + (static_cast<double>(j) + 0.5) * perSample; };
  // The slant range beyond which a sample leaves bin k, going outward.
  const auto edge = [&](size_t k) {
    // Angles shrink going outward, so a bin ends at its lower angle. Bin 0 reaches to infinity,
    // which also keeps outward from stepping below 0.
    if (mode_ == GainMode::Angle) return k == 0 ? INFINITY : d / SinDeg(static_cast<double>(k) * kGainAngleBinDeg);
    const double g = static_cast<double>(k + 1) * kGainRangeBinM;
    return std::sqrt(g * g + d * d);
  };
  const auto outward = [&](size_t k) { return mode_ == GainMode::Angle ? k - 1 : k + 1; };
  const int64_t n = static_cast<int64_t>(samples);
  // First sample beyond the water column on either side.
  const int64_t firstStarboard = std::clamp<int64_t>(static_cast<int64_t>(std::floor((d - upper) / perSample - 0.5)), 0, n);
  // Only an estimate, corrected by the loop below. With upper -50, 0.1 m per sample and depth 10
  // it gives 400, whose centre at -9.95 is still in the water, so the walk starts at 399. A result
  // of -1 means no port samples.
  const int64_t lastPort = std::clamp<int64_t>(static_cast<int64_t>(std::ceil((-d - upper) / perSample - 0.5)), -1, n - 1);
  for (int side = 0; side < 2; ++side) {
    const int64_t step = side == 0 ? -1 : 1;
    int64_t j = side == 0 ? lastPort : firstStarboard;
    while (j >= 0 && j < n && std::abs(slant(j)) <= d) j += step;
    if (j < 0 || j >= n) continue;
    size_t k = binOf(slant(j), d);
    double limit = edge(k);
    int64_t from = j;
    for (; j >= 0 && j < n; j += step) {
      const double s = std::abs(slant(j));
      if (s <= limit) continue;
      // Port is walked downwards, so the ends are swapped into ascending order: from 399 with the
      // change at 390 gives [391, 400).
      run(side, k, std::min(from, j - step), std::max(from, j - step) + 1);
      while (s > limit) k = outward(k), limit = edge(k);
      from = j;
    }
    run(side, k, std::min(from, j - step), std::max(from, j - step) + 1);
  }
}

void GainTable::add(const SlantGeometry& scan, std::span<const uint8_t> samples) {
  eachRun(scan, samples.size(), [&](int side, size_t k, int64_t from, int64_t to) {
    std::vector<Bin>& bins = bins_[side];
    if (k >= bins.size()) bins.resize(k + 1);
    uint64_t sum = 0;
    for (int64_t j = from; j < to; ++j) sum += samples[static_cast<size_t>(j)];
    bins[k].sum += sum;
    bins[k].count += static_cast<uint64_t>(to - from);
  });
}

void GainTable::finish() {
  uint64_t sum = 0, count = 0;
  for (const auto& side : bins_)
    for (const Bin& b : side) sum += b.sum, count += b.count;
  // One target for both sides, so port and starboard are also evened out against each other.
  target_ = count > 0 ? static_cast<double>(sum) / static_cast<double>(count) : 0;
  for (auto& side : bins_) {
    uint64_t sideCount = 0;
    for (const Bin& b : side) sideCount += b.count;
    const double least = std::max(1.0, kMinBinShare * static_cast<double>(sideCount));
    std::vector<int64_t> filled;
    // A bin whose echoes are all 0 is left out too, since its sum is the divisor below.
    for (size_t k = 0; k < side.size(); ++k)
      if (static_cast<double>(side[k].count) >= least && side[k].sum > 0) filled.push_back(static_cast<int64_t>(k));
    for (size_t k = 0; k < side.size(); ++k) {
      if (filled.empty()) {
        side[k].factor = 1;
        continue;
      }
      // A filled bin finds itself at distance 0. On a tie the lower bin wins: with 3 and 7 filled,
      // bin 5 takes 3.
      const auto near = std::min_element(filled.begin(), filled.end(), [&](int64_t a, int64_t b) {
        return std::abs(a - static_cast<int64_t>(k)) < std::abs(b - static_cast<int64_t>(k));
      });
      const Bin& b = side[static_cast<size_t>(*near)];
      side[k].factor = static_cast<float>(target_ * static_cast<double>(b.count) / static_cast<double>(b.sum));
    }
  }
}

void GainTable::apply(const SlantGeometry& scan, std::span<uint8_t> samples) const {
  eachRun(scan, samples.size(), [&](int side, size_t k, int64_t from, int64_t to) {
    const std::vector<Bin>& bins = bins_[side];
    // A scan may reach bins that add never saw; they take the outermost factor.
    const float factor = k < bins.size() ? bins[k].factor : bins.empty() ? 1.0f : bins.back().factor;
    for (int64_t j = from; j < to; ++j) {
      const float v = static_cast<float>(samples[static_cast<size_t>(j)]) * factor + 0.5f;
      // The floor of 1 matters because the mosaic reads 0 as no data.
      samples[static_cast<size_t>(j)] = static_cast<uint8_t>(std::clamp(v, 1.0f, 255.0f));
    }
  });
}

std::string GainTable::TableHeader(GainMode mode) {
  return mode == GainMode::Range ? "recording,side,distance_from_m,distance_to_m,samples,mean_echo,factor\r\n"
                                 : "recording,side,angle_from_deg,angle_to_deg,samples,mean_echo,factor\r\n";
}

// Counts and means are the bin's own, but a sparse bin's factor is borrowed, so it need not equal
// target over mean.
std::string GainTable::rows(const std::string& recording) const {
  std::string text;
  const double width = mode_ == GainMode::Range ? kGainRangeBinM : kGainAngleBinDeg;
  for (int side = 0; side < 2; ++side)
    for (size_t k = 0; k < bins_[side].size(); ++k) {
      const Bin& b = bins_[side][k];
      if (b.count == 0) continue;
      text += recording + (side == 0 ? ",port," : ",starboard,") + Fixed(static_cast<double>(k) * width, 1) + "," +
              Fixed(static_cast<double>(k + 1) * width, 1) + "," + std::to_string(b.count) + "," +
              Fixed(static_cast<double>(b.sum) / static_cast<double>(b.count), 2) + "," + Fixed(b.factor, 4) + "\r\n";
    }
  return text;
}

}  // namespace sondrex::maps
