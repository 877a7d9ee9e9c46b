#include "maps/bottom_echo.h"

#include <algorithm>
#include <array>

#include "echogram/depth_review.h"

namespace sondrex::maps {

namespace {

constexpr double kSoundMps = 1500;  // speed of sound in fresh water, m/s
// Cycles a pulse lasts: a sounder sends longer pulses at lower frequencies.
constexpr double kPulseCycles = 30;

// Frequencies of the recording's frequency codes, kHz (the middle of a band).
constexpr std::array<double, 11> kFrequencyKHz{200, 50, 83, 455, 800, 38, 28, 170, 120, 50, 35};
constexpr double kUnknownFrequencyKHz = 200;

// The first echo ends at 1.5 x depth at most.
constexpr double kFirstEchoDepths = 1.5;
constexpr int kBelowLevelRun = 3;
// Shortest stretch of samples the water column's level is taken over.
constexpr int32_t kLevelWindowRows = 8;

int32_t RowOf(double metres, const BottomScan& scan, double metresPerSample) {
  return static_cast<int32_t>(std::floor((metres - scan.upperM) / metresPerSample));
}

}  // namespace

BottomScan BottomScanOf(const SlFrame& frame) {
  BottomScan scan;
  scan.samples = frame.samples;
  scan.upperM = frame.upperLimitFt * 0.3048;
  scan.lowerM = frame.rangeM;
  scan.depthM = frame.depthM;
  scan.frequency = frame.frequency;
  return scan;
}

double MetresPerSample(const BottomScan& scan) {
  return scan.samples.empty() ? 0 : (scan.lowerM - scan.upperM) / static_cast<double>(scan.samples.size());
}

double PulseLengthM(uint8_t frequency) {
  const double kHz = frequency < kFrequencyKHz.size() ? kFrequencyKHz[frequency] : kUnknownFrequencyKHz;
  return kPulseCycles / (kHz * 1000) * kSoundMps / 2;
}

int32_t PulseSamples(uint8_t frequency, double metresPerSample) {
  if (!(metresPerSample > 0)) return 1;
  return std::max<int32_t>(1, static_cast<int32_t>(std::lround(PulseLengthM(frequency) / metresPerSample)));
}

WaterColumn WaterColumnLevel(std::span<const uint8_t> samples, int32_t bottomRow) {
  const int32_t end = std::clamp<int32_t>(bottomRow, 0, static_cast<int32_t>(samples.size()));
  int32_t from = end / 5;
  if (end - from < 2) from = 0;
  if (end <= from) return {kEchoMargin, from};
  // The quietest stretch of the water above the bottom: in shallow water
  // the surface clutter and the weed fill much of it, and a median over
  // all of it would stand on them. Windows overlap by half; one histogram
  // slides along.
  const int32_t window = std::max<int32_t>(kLevelWindowRows, (end - from) / 8);
  const int32_t step = std::max<int32_t>(1, window / 2);
  std::array<int32_t, 256> count{};
  int32_t in = from, out = from;  // the histogram holds [out, in)
  int best = 255;
  int32_t clearRow = from;
  for (int32_t at = from; at < end; at += step) {
    const int32_t to = std::min(end, at + window);
    for (; in < to; ++in) ++count[samples[static_cast<size_t>(in)]];
    for (; out < at; ++out) --count[samples[static_cast<size_t>(out)]];
    const int32_t half = (to - at) / 2;
    int median = 0;
    for (int32_t seen = 0; median < best; ++median) {
      seen += count[static_cast<size_t>(median)];
      if (seen > half) break;
    }
    if (median < best) best = median, clearRow = at;
    if (to == end) break;
  }
  return {best + kEchoMargin, clearRow};
}

int32_t FirstEchoEndRow(std::span<const uint8_t> samples, int32_t fromRow, int32_t limitRow, int level) {
  limitRow = std::min<int32_t>(limitRow, static_cast<int32_t>(samples.size()));
  int run = 0;
  for (int32_t i = std::max(0, fromRow); i < limitRow; ++i) {
    run = samples[static_cast<size_t>(i)] < level ? run + 1 : 0;
    if (run == kBelowLevelRun) return i - kBelowLevelRun + 1;
  }
  return std::max(fromRow, limitRow);
}

double EchoSum(std::span<const uint8_t> samples, int32_t fromRow, int32_t toRow) {
  double sum = 0;
  for (int32_t i = std::max(0, fromRow); i < std::min<int32_t>(toRow, static_cast<int32_t>(samples.size())); ++i)
    sum += samples[static_cast<size_t>(i)];
  return sum;
}

int EchoPeak(std::span<const uint8_t> samples, int32_t fromRow, int32_t toRow) {
  int peak = 0;
  for (int32_t i = std::max(0, fromRow); i < std::min<int32_t>(toRow, static_cast<int32_t>(samples.size())); ++i)
    peak = std::max<int>(peak, samples[static_cast<size_t>(i)]);
  return peak;
}

int32_t CanopyTopRow(std::span<const uint8_t> samples, int32_t bottomRow, int32_t pulseSamples,
                     const WaterColumn& water) {
  // Speckle leaves single samples of a weed bed below the level: gaps up
  // to half a pulse, less than the echo can resolve, do not end it.
  const int32_t gap = std::max<int32_t>(1, pulseSamples / 2);
  const int level = water.level;
  int32_t top = std::min<int32_t>(bottomRow, static_cast<int32_t>(samples.size()));
  for (int32_t r = top - 1, below = 0; r >= std::max(0, water.clearRow) && below <= gap; --r) {
    if (samples[static_cast<size_t>(r)] > level) top = r, below = 0;
    else ++below;
  }
  return bottomRow - top > pulseSamples ? top : bottomRow;
}

BottomMeasures MeasureBottom(const BottomScan& scan) {
  BottomMeasures m;
  const auto& s = scan.samples;
  const int32_t n = static_cast<int32_t>(s.size());
  const double mps = MetresPerSample(scan);
  if (n < 2 * kBelowLevelRun || !(mps > 0) || !std::isfinite(mps)) return m;
  double depthM = scan.depthM;
  if (!(depthM > 0)) {
    // No logged depth: the review's own search, from its first scan's start.
    if (n > 32767) return m;
    const int16_t row = SearchScan(s, ReviewSearchStart(0));
    if (row <= 0) return m;
    depthM = scan.upperM + row * mps;
  }
  m.bottomM = depthM;
  if (!(depthM >= kShallowestM)) return m;
  const int32_t bottomRow = RowOf(depthM, scan, mps);
  if (bottomRow < 1 || bottomRow >= n - kBelowLevelRun) return m;

  const int32_t pulse = PulseSamples(scan.frequency, mps);
  const WaterColumn water = WaterColumnLevel(s, bottomRow);
  const int level = water.level;
  const int32_t limit = std::clamp(RowOf(kFirstEchoDepths * depthM, scan, mps), bottomRow + 1, n);
  const int32_t tailFrom = std::min(bottomRow + pulse, limit);
  const int32_t end = FirstEchoEndRow(s, tailFrom, limit, level);
  m.bottomRow = bottomRow;
  m.echoEndRow = end;
  m.e1 = EchoSum(s, tailFrom, end);
  const int peak = EchoPeak(s, bottomRow - pulse, std::max(end, bottomRow + 1));
  m.peak = peak;
  m.saturated = peak >= kSaturatedSample;

  // The second echo: the same length as the first, from twice the depth.
  const int32_t e2From = RowOf(2 * depthM, scan, mps);
  const int32_t e2To = e2From + (end - bottomRow);
  if (e2From >= 0 && e2To <= n) {
    m.e2 = EchoSum(s, e2From, e2To);
    m.e2FromRow = e2From;
    m.e2ToRow = e2To;
    if (!m.saturated) m.e2Metres = m.e2 * mps;
  }
  if (!m.saturated) {
    const int32_t top = CanopyTopRow(s, bottomRow, pulse, water);
    m.canopyTopRow = top;
    m.canopyM = (bottomRow - top) * mps;
    m.canopyTopM = depthM - m.canopyM;
    m.biovolume = m.canopyM / depthM * 100;
  }
  return m;
}

double Percentile(std::vector<double>& values, double p) {
  if (values.empty()) return kNotMeasured;
  std::sort(values.begin(), values.end());
  const double at = std::clamp(p, 0.0, 1.0) * static_cast<double>(values.size() - 1);
  const size_t below = static_cast<size_t>(std::floor(at));
  const size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

HardnessScale ScaleHardness(const std::vector<BottomMeasures>& scans) {
  std::vector<double> e2m;
  e2m.reserve(scans.size());
  for (const BottomMeasures& m : scans)
    if (Measured(m.e2Metres)) e2m.push_back(m.e2Metres);
  HardnessScale scale;
  scale.lowE2m = Percentile(e2m, 0.05);
  scale.highE2m = Percentile(e2m, 0.95);
  return scale;
}

double HardnessIndex(const BottomMeasures& scan, const HardnessScale& scale) {
  if (!Measured(scan.e2Metres) || !scale.usable()) return kNotMeasured;
  return std::clamp((scan.e2Metres - scale.lowE2m) / (scale.highE2m - scale.lowE2m), 0.0, 1.0);
}

}  // namespace sondrex::maps
