// The sidescan gain table: grazing angles over a flat bottom, and samples
// evened out across range by angle or by across-track distance.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "maps/sidescan_gain.h"

namespace sondrex::test {
namespace {

using maps::GainMode;
using maps::GainTable;
using maps::SlantGeometry;

TEST(SidescanGain, GrazingAngleOverAFlatBottom) {
  struct Case {
    double slantM, depthM, degrees;
  };
  // Against asin(depth / slant), worked out by hand.
  const Case cases[] = {{10, 5, 30}, {-10, 5, 30}, {5 * std::sqrt(2.0), 5, 45}, {5, 5, 0},
                        {3, 5, 0},   {20, 0, 0},   {100, 50, 30},              {-5.773502691896258, 5, 60}};
  for (const Case& c : cases)
    EXPECT_NEAR(maps::GrazingAngleDeg(c.slantM, c.depthM), c.degrees, 1e-9) << c.slantM << " m over " << c.depthM;
}

// 1000 samples from 30 m to port to 30 m to starboard over 5 m of water:
// the ground's echo 20 + 200 sin^2 of the grazing angle, the starboard side
// half as bright; the water column 250.
std::vector<uint8_t> Scan(const SlantGeometry& g) {
  std::vector<uint8_t> v(1000);
  for (size_t j = 0; j < v.size(); ++j) {
    const double s = g.upperM + (j + 0.5) * (g.lowerM - g.upperM) / v.size();
    if (std::abs(s) <= g.depthM) {
      v[j] = 250;
      continue;
    }
    const double sinGrazing = g.depthM / std::abs(s);
    v[j] = static_cast<uint8_t>(std::lround((20 + 200 * sinGrazing * sinGrazing) * (s > 0 ? 0.5 : 1)));
  }
  return v;
}

TEST(SidescanGain, EveryBinComesToTheRecordingsMeanAndTheWaterColumnStays) {
  const SlantGeometry g{-30, 30, 5};
  const std::vector<uint8_t> raw = Scan(g);
  for (const GainMode mode : {GainMode::Angle, GainMode::Range}) {
    GainTable table(mode);
    for (int k = 0; k < 50; ++k) table.add(g, raw);
    table.finish();
    // The mean over the ground samples of both sides.
    double sum = 0;
    long n = 0;
    for (size_t j = 0; j < raw.size(); ++j)
      if (raw[j] != 250) sum += raw[j], ++n;
    EXPECT_NEAR(table.targetEcho(), sum / n, 1e-9);
    std::vector<uint8_t> even = raw;
    table.apply(g, even);
    double worst = 0;
    for (size_t j = 0; j < raw.size(); ++j) {
      if (raw[j] == 250) {
        EXPECT_EQ(even[j], 250) << j;
        continue;
      }
      worst = std::max(worst, std::abs(even[j] - table.targetEcho()) / table.targetEcho());
    }
    // Within a bin the echo still changes a little (most near nadir, where
    // a bin of 0.5 degrees or 0.5 m spans the steepest part of the slope).
    EXPECT_LT(worst, mode == GainMode::Angle ? 0.1 : 0.35) << static_cast<int>(mode);
    const std::string rows = table.rows("a.sl2");
    EXPECT_NE(rows.find("a.sl2,port,"), std::string::npos);
    EXPECT_NE(rows.find("a.sl2,starboard,"), std::string::npos);
  }
}

TEST(SidescanGain, NoneAndScansWithoutADepthAreLeftAsTheyAre) {
  const SlantGeometry g{-30, 30, 5};
  const std::vector<uint8_t> raw = Scan(g);
  GainTable none(GainMode::None);
  none.add(g, raw);
  none.finish();
  std::vector<uint8_t> v = raw;
  none.apply(g, v);
  EXPECT_EQ(v, raw);
  GainTable angle(GainMode::Angle);
  angle.add(g, raw);
  angle.finish();
  const SlantGeometry noDepth{-30, 30, 0};
  v = raw;
  angle.apply(noDepth, v);
  EXPECT_EQ(v, raw);
  EXPECT_EQ(GainTable::TableHeader(GainMode::Angle),
            "recording,side,angle_from_deg,angle_to_deg,samples,mean_echo,factor\r\n");
}

}  // namespace
}  // namespace sondrex::test
