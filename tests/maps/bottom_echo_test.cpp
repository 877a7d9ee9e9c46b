// The bottom measures on synthetic scans whose echoes are written here:
// water, a bottom echo of known shape, weed of known height, a second echo
// of known sum at twice the depth.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "maps/bottom_echo.h"

namespace sondrex::test {
namespace {

using maps::BottomMeasures;
using maps::BottomScan;
using maps::Measured;

constexpr uint8_t kPrimary200kHz = 0;

struct Echoes {
  double depthM = 4;
  double rangeM = 10;
  int samples = 1920;
  double canopyM = 0;       // weed standing this high on the bottom
  double secondShare = 0;   // the second echo as a share of the first; 0: none
  bool saturated = false;   // the bottom echo at the receiver's top
  double loggedM = -1;      // the depth the sounder logged; below 0: depthM
  double clutterM = 0;      // surface clutter of 130 down to here
  bool speckle = false;     // every seventh weed sample as low as the water
};

// What was written, to compare the measures with.
struct Written {
  std::vector<uint8_t> samples;
  double metresPerSample = 0;
  double secondSum = 0;  // sum of the second echo's samples
  double tailSum = 0;    // sum of the first echo's samples after its pulse
};

// Water of 8-16, the bottom echo a pulse of 200 (255 when saturated) then a
// tail falling from 150 to 40 over 0.3 m, weed of 80-100 on the bottom, the
// second echo the first's shape scaled, from 2 x depth on.
Written Write(const Echoes& e) {
  Written w;
  w.samples.resize(static_cast<size_t>(e.samples));
  w.metresPerSample = e.rangeM / e.samples;
  const double perM = e.samples / e.rangeM;
  // The row of a depth: the sample whose metres hold it.
  const auto rowOf = [&](double m) { return static_cast<int>(std::floor(m / w.metresPerSample)); };
  for (int i = 0; i < e.samples; ++i) w.samples[static_cast<size_t>(i)] = static_cast<uint8_t>(8 + (i * 7) % 9);
  const int bottom = rowOf(e.depthM);
  const int pulse = std::max(1, static_cast<int>(std::lround(maps::PulseLengthM(kPrimary200kHz) * perM)));
  const int tail = static_cast<int>(std::lround(0.3 * perM));
  std::vector<double> first;
  for (int k = 0; k < pulse; ++k) first.push_back(e.saturated ? 255 : 200);
  for (int k = 0; k < tail; ++k) {
    first.push_back(150 - 110.0 * k / std::max(1, tail - 1));
    w.tailSum += static_cast<uint8_t>(first.back());
  }
  for (size_t k = 0; k < first.size(); ++k)
    if (bottom + static_cast<int>(k) < e.samples) w.samples[static_cast<size_t>(bottom) + k] = static_cast<uint8_t>(first[k]);
  const int weedTop = rowOf(e.depthM - e.canopyM);
  for (int i = e.canopyM > 0 ? weedTop : bottom; i < bottom; ++i)
    w.samples[static_cast<size_t>(i)] = static_cast<uint8_t>(e.speckle && i % 7 == 0 ? 12 : 80 + (i * 5) % 21);
  for (int i = 0; i < static_cast<int>(e.clutterM * perM); ++i) w.samples[static_cast<size_t>(i)] = 130;
  if (e.secondShare > 0) {
    const int from = rowOf(2 * e.depthM);
    // Bright samples just outside the window: a window off by a row takes one in.
    if (from > 0) w.samples[static_cast<size_t>(from) - 1] = 250;
    for (size_t k = 0; k < first.size() && from + static_cast<int>(k) < e.samples; ++k) {
      const auto v = static_cast<uint8_t>(std::lround(first[k] * e.secondShare));
      w.samples[static_cast<size_t>(from) + k] = v;
      w.secondSum += v;
    }
    const size_t after = static_cast<size_t>(from) + first.size();
    if (after < w.samples.size()) w.samples[after] = 250;
  }
  return w;
}

BottomMeasures Measure(const Echoes& e, Written& w) {
  w = Write(e);
  BottomScan scan;
  scan.samples = w.samples;
  scan.upperM = 0;
  scan.lowerM = e.rangeM;
  scan.depthM = e.loggedM < 0 ? e.depthM : e.loggedM;
  scan.frequency = kPrimary200kHz;
  return maps::MeasureBottom(scan);
}

struct Case {
  const char* name;
  Echoes echoes;
  double canopyM;     // expected; below 0: not measured
  double biovolume;   // expected percent; below 0: not measured
  bool e2;            // E2 measured
  int peak;           // expected peak; 0: not measured
};

TEST(BottomEcho, SyntheticScans) {
  const Case cases[] = {
      {"canopy 1.2 m in 4 m", {.depthM = 4, .rangeM = 10, .canopyM = 1.2, .secondShare = 0.4}, 1.2, 30, true, 200},
      {"bare bottom", {.depthM = 4, .rangeM = 10, .secondShare = 0.4}, 0, 0, true, 200},
      // The own search takes the deepest of the pulse's equal maxima: the bottom a pulse deeper.
      {"bare bottom, no logged depth", {.depthM = 4, .rangeM = 10, .loggedM = 0}, 0, 0, true, 200},
      {"weed 0.5 m in 2 m", {.depthM = 2, .rangeM = 6, .canopyM = 0.5, .secondShare = 0.3}, 0.5, 25, true, 200},
      {"range ends before 2 x depth", {.depthM = 3, .rangeM = 5, .canopyM = 0.6}, 0.6, 20, false, 200},
      {"saturated", {.depthM = 4, .rangeM = 10, .canopyM = 1.2, .secondShare = 0.4, .saturated = true}, -1, -1, true, 255},
      {"shallower than 0.76 m", {.depthM = 0.75, .rangeM = 3, .canopyM = 0.2, .secondShare = 0.4}, -1, -1, false, 0},
      {"0.76 m", {.depthM = 0.76, .rangeM = 3}, 0, 0, true, 200},
      // Clutter over half the water and speckled weed: the level from the
      // clear water between them, the weed's gaps bridged.
      {"weed 0.3 m in 1.2 m under surface clutter",
       {.depthM = 1.2, .rangeM = 3, .canopyM = 0.3, .clutterM = 0.6, .speckle = true}, 0.3, 25, true, 200},
      {"bare bottom under surface clutter", {.depthM = 1.2, .rangeM = 3, .clutterM = 0.6}, 0, 0, true, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Written w;
    const BottomMeasures m = Measure(c.echoes, w);
    const double oneSample = w.metresPerSample;
    if (c.canopyM < 0) {
      EXPECT_FALSE(Measured(m.canopyM));
      EXPECT_FALSE(Measured(m.biovolume));
    } else {
      EXPECT_NEAR(m.canopyM, c.canopyM, oneSample);
      EXPECT_NEAR(m.biovolume, c.biovolume, oneSample / c.echoes.depthM * 100);
      if (c.echoes.loggedM < 0) {
        EXPECT_NEAR(m.canopyTopM, c.echoes.depthM - c.canopyM, oneSample);
      }
    }
    EXPECT_EQ(Measured(m.e2), c.e2);
    if (c.e2 && c.echoes.secondShare > 0) {
      EXPECT_NEAR(m.e2, w.secondSum, 0.01 * w.secondSum);
    }
    if (c.peak == 0) {
      EXPECT_FALSE(Measured(m.peak));
      EXPECT_FALSE(Measured(m.e1));
    } else {
      EXPECT_EQ(m.peak, c.peak);
      if (c.echoes.loggedM < 0 && c.echoes.depthM >= 1) {
        EXPECT_NEAR(m.e1, w.tailSum, 0.01 * w.tailSum);
      }
    }
    EXPECT_EQ(m.saturated, c.echoes.saturated);
    if (c.echoes.saturated) {
      EXPECT_FALSE(Measured(m.e2Metres));
    }
  }
}

// The same bottom at 3 m and at 6 m, the sounder's auto range wider in the
// deeper water, among soft and hard bottoms that set the scale.
TEST(BottomEcho, HardnessTheSameAtThreeAndSixMetres) {
  std::vector<BottomMeasures> scans;
  std::vector<Written> written(8);
  int k = 0;
  for (double share : {0.1, 0.9, 0.5})
    for (auto [depth, range] : {std::pair{3.0, 8.0}, std::pair{6.0, 15.0}})
      scans.push_back(Measure({.depthM = depth, .rangeM = range, .secondShare = share}, written[k++]));
  const maps::HardnessScale scale = maps::ScaleHardness(scans);
  ASSERT_TRUE(scale.usable());
  const double at3 = maps::HardnessIndex(scans[4], scale), at6 = maps::HardnessIndex(scans[5], scale);
  // The samples alone differ by the ranges' ratio: the index must not.
  EXPECT_GT(scans[4].e2 / scans[5].e2, 1.5);
  EXPECT_NEAR(at3, at6, 0.05 * at3);
  EXPECT_GT(at3, 0.3);
  EXPECT_LT(at3, 0.7);
  EXPECT_LT(maps::HardnessIndex(scans[0], scale), 0.05);
  EXPECT_GT(maps::HardnessIndex(scans[3], scale), 0.95);
}

TEST(BottomEcho, HardnessScaleOfNoSpreadGivesNoIndex) {
  Written w;
  const BottomMeasures one = Measure({.depthM = 4, .rangeM = 10, .secondShare = 0.4}, w);
  const maps::HardnessScale scale = maps::ScaleHardness({one, one});
  EXPECT_FALSE(scale.usable());
  EXPECT_FALSE(Measured(maps::HardnessIndex(one, scale)));
}

TEST(BottomEcho, PercentileInterpolates) {
  std::vector<double> v{4, 1, 3, 2, 5};
  EXPECT_DOUBLE_EQ(maps::Percentile(v, 0.5), 3);
  EXPECT_DOUBLE_EQ(maps::Percentile(v, 0.05), 1.2);
  EXPECT_DOUBLE_EQ(maps::Percentile(v, 0.95), 4.8);
  std::vector<double> none;
  EXPECT_FALSE(Measured(maps::Percentile(none, 0.5)));
}

}  // namespace
}  // namespace sondrex::test
