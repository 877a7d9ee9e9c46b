// The sidescan track: which logged angle turns the scans, and positions
// between whole-unit fixes taken along the track by time.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geo/constants.h"
#include "maps/sidescan_track.h"

namespace sondrex::test {
namespace {

using maps::Bearing;
using maps::ScanNav;

constexpr double kDeg = kPi / 180;

// 60 scans at 10 a second; heading and course by scan number.
std::vector<ScanNav> Scans(double (*heading)(int), double (*course)(int)) {
  std::vector<ScanNav> v;
  for (int k = 0; k < 60; ++k)
    v.push_back(ScanNav{true, k * 100, 1000, 2000 + k, static_cast<float>(heading(k)), static_cast<float>(course(k))});
  return v;
}

TEST(SidescanTrack, TheCourseTurnsTheScansOfARecordingWithoutACompass) {
  struct Case {
    std::string what;
    double (*heading)(int);
    double (*course)(int);
    bool useHeading;
    Bearing expected;
  };
  const Case cases[] = {
      {"heading 0, straight southbound", [](int) { return 0.0; }, [](int) { return kPi; }, true, Bearing::Course},
      {"heading 0, turning", [](int) { return 0.0; }, [](int k) { return k * kDeg; }, true, Bearing::Course},
      {"no heading (NaN)", [](int) { return double(NAN); }, [](int) { return 1.0; }, true, Bearing::Course},
      {"constant 1.2 rad while turning", [](int) { return 1.2; }, [](int k) { return 1.2 + k * kDeg; }, true,
       Bearing::Course},
      {"constant 1.2 rad on a straight crab", [](int) { return 1.2; }, [](int) { return 1.0; }, true, Bearing::Heading},
      {"a compass's wander", [](int k) { return 3 + 0.01 * std::sin(k); }, [](int) { return 2.9; }, true,
       Bearing::Heading},
      {"a compass through north", [](int k) { return k % 2 ? 0.001 : 2 * kPi - 0.001; }, [](int) { return 0.0; }, true,
       Bearing::Heading},
      {"UseHead off", [](int k) { return 3 + 0.01 * std::sin(k); }, [](int) { return 2.9; }, false, Bearing::Course},
  };
  for (const Case& c : cases) {
    const std::vector<ScanNav> scans = Scans(c.heading, c.course);
    EXPECT_EQ(maps::ChooseBearing(scans, 0, scans.size(), c.useHeading), c.expected) << c.what;
  }
}

TEST(SidescanTrack, StretchesEndAtAPauseOrAMissingFix) {
  std::vector<ScanNav> scans(10);
  for (int k = 0; k < 10; ++k) scans[k] = ScanNav{true, k * 100, 0, k, 0, 0};
  scans[3].fix = false;
  for (int k = 6; k < 10; ++k) scans[k].elapsedMs += 2500;  // a pause before scan 6
  const auto stretches = maps::TrackStretches(scans, 0, scans.size());
  const std::vector<std::pair<size_t, size_t>> expected = {{0, 3}, {4, 6}, {6, 10}};
  EXPECT_EQ(stretches, expected);
}

// A boat at 1.5 m/s whose fixes are rounded to whole metres: along a
// straight line and a circle of 15 m the track between them lies within a
// few centimetres of where the boat was (root mean square), where the fixes
// are 0.4 m off and the first scan of every run leads by half a unit.
TEST(SidescanTrack, PositionsBetweenFixesLieOnTheTrackByTime) {
  struct Case {
    std::string what;
    double radiusM;  // 0: straight
    double toleranceM;
  };
  for (const Case& c : {Case{"straight", 0, 0.05}, Case{"circle", 15, 0.15}}) {
    std::vector<ScanNav> scans;
    std::vector<double> tx, ty, x, y;
    std::vector<size_t> pass;
    for (int k = 0; k < 400; ++k) {
      const double s = 0.15 * k;
      const double bx = c.radiusM > 0 ? c.radiusM * (1 - std::cos(s / c.radiusM)) : 0.3 * s;
      const double by = c.radiusM > 0 ? c.radiusM * std::sin(s / c.radiusM) : 0.95 * s;
      tx.push_back(bx), ty.push_back(by);
      const int32_t e = static_cast<int32_t>(std::lround(bx)), n = static_cast<int32_t>(std::lround(by));
      scans.push_back(ScanNav{true, k * 100, e, n, 0, 0});
      x.push_back(e), y.push_back(n);
      pass.push_back(static_cast<size_t>(k));
    }
    maps::SmoothTrack(scans, pass, x, y);
    double raw = 0, track = 0;
    const size_t from = 20, to = pass.size() - 20;
    for (size_t k = from; k < to; ++k) {
      raw += std::pow(scans[k].gridE - tx[k], 2) + std::pow(scans[k].gridN - ty[k], 2);
      track += std::pow(x[k] - tx[k], 2) + std::pow(y[k] - ty[k], 2);
    }
    EXPECT_GT(std::sqrt(raw / static_cast<double>(to - from)), 0.35) << c.what;
    EXPECT_LT(std::sqrt(track / static_cast<double>(to - from)), c.toleranceM) << c.what;
  }
}

TEST(SidescanTrack, BearingsAreSmoothedThroughNorthAndAlongATurn) {
  // Course noise of +-3 degrees about north, then a steady turn to starboard.
  std::vector<ScanNav> scans;
  for (int k = 0; k < 200; ++k) {
    const double truth = k < 100 ? 0 : (k - 100) * 0.5 * kDeg;
    const double noise = (k % 2 ? 3 : -3) * kDeg;
    scans.push_back(ScanNav{true, k * 100, 0, k, 0, static_cast<float>(std::fmod(truth + noise + 2 * kPi, 2 * kPi))});
  }
  std::vector<double> out(scans.size());
  maps::SmoothBearings(scans, {0, scans.size()}, Bearing::Course, out);
  for (size_t k = 20; k < 180; ++k) {
    const double truth = k < 100 ? 0 : (static_cast<double>(k) - 100) * 0.5 * kDeg;
    // Within a degree of the truth, except where the window straddles the turn's start.
    if (k >= 85 && k <= 115) continue;
    EXPECT_LT(std::abs(std::remainder(out[k] - truth, 2 * kPi)), 1 * kDeg) << k;
  }
}

}  // namespace
}  // namespace sondrex::test
