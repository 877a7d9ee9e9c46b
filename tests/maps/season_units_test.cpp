// The season map's steps on small hand-made inputs: the gauge series, the
// per-trip cells and their merge, and the offsets solved from shared cells.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include "maps/depth_cog.h"
#include "maps/trip_merge.h"
#include "maps/trip_offsets.h"
#include "maps/water_level.h"

namespace sondrex::maps {
namespace {

constexpr double kDay = 1718409600;  // 2024-06-15T00:00:00Z

TEST(LevelSeries, ReadsHeaderZonesAndSeparators) {
  struct Case {
    const char* text;
    double atS;
    double levelM;
  } cases[] = {
      {"time,level_m\r\n2024-06-15T06:00:00Z,101.20\r\n2024-06-15T08:00:00Z,101.60\r\n", kDay + 7 * 3600, 101.40},
      // Rows out of order, an offset of +03:00, ";" with a decimal comma.
      {"2024-06-15T11:00:00+03:00;101,60\n2024-06-15T09:00:00+03:00;101,20\n", kDay + 6.5 * 3600, 101.30},
      {"\xEF\xBB\xBFwhen\tlevel\n2024-06-15 06:00\t-0.5\n2024-06-15 06:10\t0.5\n", kDay + 6 * 3600 + 60, -0.4},
      {"2024-06-15T06:00:00,101.2,gauge A\n2024-06-15T07:00:00,101.4,gauge A\n", kDay + 7 * 3600, 101.4},
  };
  for (const Case& c : cases) {
    LevelSeries s;
    ASSERT_EQ(ParseLevelSeries(c.text, s), "") << c.text;
    const auto at = LevelAtM(s, c.atS);
    ASSERT_TRUE(at.has_value()) << c.text;
    EXPECT_NEAR(*at, c.levelM, 1e-9) << c.text;
  }
}

TEST(LevelSeries, RefusesWhatIsNoSeries) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "no rows of time and level"},
      {"time,level\n", "no rows of time and level"},
      {"2024-06-15T06:00:00,101.2\nyesterday,101.3\n", "line 2: no date and time"},
      {"2024-06-15T06:00:00,101.2\n2024-06-15T07:00:00,high\n", "line 2: no level in metres"},
      {"2024-06-15T06:00:00,101.2\n2024-06-15T06:00:00Z,101.3\n", "two rows for one time"},
      {"time,level\nnot,a header twice\n", "line 2: no date and time"},
  };
  for (const auto& [text, why] : cases) {
    LevelSeries s;
    EXPECT_EQ(ParseLevelSeries(text, s), why) << text;
  }
}

TEST(LevelSeries, NeverExtrapolates) {
  LevelSeries s;
  ASSERT_EQ(ParseLevelSeries("2024-06-15T06:00:00,1\n2024-06-15T07:00:00,3\n2024-06-15T09:00:00,2\n", s), "");
  EXPECT_DOUBLE_EQ(s.lowestM(), 1);
  const std::pair<double, std::optional<double>> cases[] = {
      {kDay + 6 * 3600 - 1, std::nullopt}, {kDay + 6 * 3600, 1.0},  {kDay + 6.25 * 3600, 1.5},
      {kDay + 8 * 3600, 2.5},             {kDay + 9 * 3600, 2.0}, {kDay + 9 * 3600 + 1, std::nullopt},
  };
  for (const auto& [t, level] : cases) EXPECT_EQ(LevelAtM(s, t), level) << t - kDay;
}

TEST(LevelSeries, ReducesUndatedSourcesOnlyAndLeavesOutPointsBeyondIt) {
  LevelSeries s;
  ASSERT_EQ(ParseLevelSeries("2024-06-15T06:00:00,100.0\n2024-06-15T08:00:00,100.4\n", s), "");
  std::vector<MapSource> sources = {{"a.csv", 0, false}, {"b.csv", 0.25, true}};
  auto point = [](double depth, double t) {
    DepthPoint p(55.8, 37.9, depth);
    p.timeS = t;
    return p;
  };
  std::vector<DepthPoint> points = {point(3.0, kDay + 7 * 3600), point(4.0, kDay + 9 * 3600),
                                    point(5.0, kDay + 8 * 3600), point(2.0, NAN)};
  std::vector<size_t> ends = {3, 4};
  DatumReduction r;
  // Datum 100.1: a depth sounded at level 100.2 is 0.1 m less at the datum.
  ASSERT_EQ(ReduceToDatum(s, 100.1, sources, points, ends, r), "");
  ASSERT_EQ(points.size(), 3u);
  EXPECT_NEAR(points[0].depthM, 2.9, 1e-12);
  EXPECT_NEAR(points[1].depthM, 4.7, 1e-12);
  EXPECT_EQ(points[2].depthM, 2.0);  // b.csv's level was set by hand
  EXPECT_EQ(ends, (std::vector<size_t>{2, 3}));
  EXPECT_EQ(r.outside[0], 1u);
  EXPECT_EQ(r.firstOutside[0], 2u);
  EXPECT_NEAR(r.meanCorrectionM[0], -0.2, 1e-12);
  EXPECT_FALSE(r.reduced[1]);
  // A source to reduce without times is named, and nothing changes.
  sources[1].offsetGiven = false;
  std::vector<DepthPoint> before = points;
  EXPECT_EQ(ReduceToDatum(s, 100.1, sources, points, ends, r), "b.csv");
  EXPECT_EQ(points.size(), before.size());
}

// A 10 x 10 grid of 1 m cells with its north-west corner at 0, 10.
GridPlan SmallPlan() {
  GridPlan plan;
  plan.westM = 0, plan.northM = 10, plan.cellM = 1, plan.width = 10, plan.height = 10;
  plan.cellCount = 100, plan.maxCells = 100;
  return plan;
}

struct TripPoints {
  std::vector<double> x, y, v;
  std::vector<size_t> ends;
  void add(double px, double py, double value) { x.push_back(px), y.push_back(py), v.push_back(value); }
  void endTrip() { ends.push_back(x.size()); }
};

TEST(TripMerge, MedianOfTripMediansEachTripOnce) {
  const GridPlan plan = SmallPlan();
  TripPoints p;
  // Cell (row 0, col 0): trip 0 passes a thousand times at 5.5, trip 1 once
  // at 6.0 and trip 2 once at 6.2; the cell is 6.0, not 5.5.
  for (int i = 0; i < 1000; ++i) p.add(0.5, 9.5, 5.5);
  p.add(3.5, 9.5, 2.0);  // cell (0, 3): trip 0 alone, points 2.0, 2.4, 2.1
  p.add(3.4, 9.6, 2.4);
  p.add(3.6, 9.4, 2.1);
  p.endTrip();
  p.add(0.2, 9.8, 6.0);
  p.endTrip();
  p.add(0.8, 9.2, 6.2);
  p.endTrip();
  for (unsigned threads : {1u, 3u}) {
    const std::vector<TripCell> cells = TripCells(p.x, p.y, p.v, p.ends, plan, threads);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].cell, 0);
    EXPECT_EQ(cells[0].points, 1000u);
    EXPECT_EQ(cells[3].cell, 3);
    EXPECT_DOUBLE_EQ(cells[3].median, 2.1);
    EXPECT_NEAR(cells[3].spread, kMadToSigma * 0.1, 1e-12);
    std::vector<size_t> leftOut;
    const std::vector<MergedCell> merged = MergeTrips(cells, {}, MergeRule{}, leftOut);
    ASSERT_EQ(merged.size(), 2u);
    // Medians 5.5, 6.0, 6.2: the median 6.0; MAD 0.2 gives a spread of 0.297,
    // and 5.5 lies 0.5 from it, within 3 spreads: all three kept.
    EXPECT_DOUBLE_EQ(merged[0].value, 6.0);
    EXPECT_NEAR(merged[0].spread, kMadToSigma * 0.2, 1e-12);
    EXPECT_EQ(merged[0].trips, 3u);
    EXPECT_EQ(merged[0].contributor, 1u);
    EXPECT_NEAR(merged[0].x, (1000 * 0.5 + 0.2 + 0.8) / 1002, 1e-12);
    // One trip: its own median and spread.
    EXPECT_DOUBLE_EQ(merged[1].value, 2.1);
    EXPECT_NEAR(merged[1].spread, kMadToSigma * 0.1, 1e-12);
    EXPECT_EQ(merged[1].trips, 1u);
  }
}

TEST(TripMerge, OutlierTripLeftOutAndCounted) {
  const GridPlan plan = SmallPlan();
  struct Case {
    std::vector<double> medians;  // one point a trip in one cell
    std::vector<double> offsets;
    double value;
    uint32_t trips, leftOut;
  } cases[] = {
      {{4.0, 4.02, 3.98, 5.0}, {}, 4.0, 3, 1},        // 1 m off: out
      {{4.0, 4.02, 3.98, 4.25}, {}, 4.01, 4, 0},      // 0.25 m: within three spreads of the 0.1 m floor
      {{4.0, 5.0}, {}, 4.5, 2, 0},                    // two trips: neither can be told wrong
      {{4.0, 4.02, 3.98, 5.0}, {0, 0, 0, -1}, 4.0, 4, 0},  // its offset mends it
  };
  for (const Case& c : cases) {
    TripPoints p;
    for (double m : c.medians) {
      p.add(5.5, 5.5, m);
      p.endTrip();
    }
    std::vector<size_t> leftOut;
    const auto merged = MergeTrips(TripCells(p.x, p.y, p.v, p.ends, plan, 2), c.offsets, MergeRule{}, leftOut);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_NEAR(merged[0].value, c.value, 1e-12) << c.medians.back();
    EXPECT_EQ(merged[0].trips, c.trips);
    EXPECT_EQ(merged[0].leftOut, c.leftOut);
    if (c.leftOut) {
      EXPECT_EQ(leftOut.at(3), 1u);
    }
  }
}

TEST(TripOffsets, RecoversKnownOffsetsAndNamesATripApart) {
  // Trips 0..3 sound a bottom of known depth with offsets +0.3, -0.5, 0 and
  // +0.1 and a little noise; trip 1 is 1.5 m off in a few cells (a bad
  // stretch), trip 4 shares no cell with them.
  const std::vector<double> truth = {0.3, -0.5, 0.0, 0.1};
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 0.02);
  std::vector<TripCell> cells;
  for (int64_t cell = 0; cell < 400; ++cell) {
    const double bottom = 2 + 0.01 * static_cast<double>(cell);
    for (uint32_t t = 0; t < 4; ++t) {
      if ((cell + t) % 3 == 0) continue;  // not every trip passes every cell
      TripCell c;
      c.cell = cell, c.trip = t, c.points = 1;
      c.median = bottom + truth[t] + noise(random) + (t == 1 && cell % 50 == 0 ? 1.5 : 0);
      cells.push_back(c);
    }
  }
  TripCell lone;
  lone.cell = 1000, lone.trip = 4, lone.points = 1, lone.median = 3;
  cells.push_back(lone);
  const Calibration cal = CalibrateTrips(cells, 5, 2);
  EXPECT_EQ(cal.reference, 2u);
  // What is added to each trip brings it to trip 2's level.
  for (uint32_t t = 0; t < 4; ++t) {
    EXPECT_NEAR(cal.trips[t].offsetM, -truth[t], 0.01) << t;
    if (t != 2) {
      EXPECT_GT(cal.trips[t].stderrM, 0) << t;
      EXPECT_LT(cal.trips[t].stderrM, 0.01) << t;
    }
  }
  EXPECT_TRUE(cal.trips[2].held);
  EXPECT_TRUE(cal.trips[4].held);
  EXPECT_EQ(cal.trips[4].offsetM, 0);
  EXPECT_EQ(cal.trips[4].shared, 0u);
  EXPECT_EQ(cal.apart, (std::vector<size_t>{4}));
  // Without a reference, the trip of the most cells is held.
  const Calibration own = CalibrateTrips(cells, 5, std::nullopt);
  size_t most = 0;
  for (size_t t = 0; t < 5; ++t)
    if (own.trips[t].cells > own.trips[most].cells) most = t;
  EXPECT_EQ(own.reference, most);
  EXPECT_EQ(own.trips[most].offsetM, 0);
}

// Overviews: averaged depths, but the contributor's indexes taken from a cell,
// never averaged into an index no trip has.
TEST(DepthCog, OverviewsAverageDepthsAndKeepIndexes) {
  GDALAllRegister();
  GridPlan plan;
  plan.westM = 431000, plan.northM = 6185000, plan.cellM = 2, plan.width = 1100, plan.height = 600;
  SurfaceBands bands;
  const auto n = static_cast<size_t>(plan.cells());
  bands.value.resize(n), bands.spread.assign(n, 0.1f), bands.trips.assign(n, 2), bands.contributor.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const int64_t col = static_cast<int64_t>(i) % plan.width;
    bands.value[i] = static_cast<float>(col % 2);  // 0, 1, 0, 1...: averages 0.5
    bands.contributor[i] = static_cast<float>(col % 2 ? 7 : 4);
  }
  OGRSpatialReference utm;
  utm.importFromEPSG(32637);
  char dir[] = "/tmp/sondrex-cog-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/map.tif";
  std::string error;
  ASSERT_TRUE(WriteDepthCog(path, plan, bands, utm, {{"TRIPS", "2"}}, error)) << error;
  GDALDataset* ds = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER);
  ASSERT_NE(ds, nullptr);
  EXPECT_STREQ(ds->GetMetadataItem("LAYOUT", "IMAGE_STRUCTURE"), "COG");
  EXPECT_STREQ(ds->GetMetadataItem("TRIPS"), "2");
  GDALRasterBand* depth = ds->GetRasterBand(1)->GetOverview(0);
  GDALRasterBand* contributor = ds->GetRasterBand(4)->GetOverview(0);
  ASSERT_EQ(ds->GetRasterBand(1)->GetOverviewCount(), 2);  // 550 x 300 and 275 x 150
  ASSERT_NE(contributor, nullptr);
  std::vector<float> d(100), c(100);
  ASSERT_EQ(depth->RasterIO(GF_Read, 0, 0, 100, 1, d.data(), 100, 1, GDT_Float32, 0, 0, nullptr), CE_None);
  ASSERT_EQ(contributor->RasterIO(GF_Read, 0, 0, 100, 1, c.data(), 100, 1, GDT_Float32, 0, 0, nullptr), CE_None);
  for (int i = 0; i < 100; ++i) {
    EXPECT_FLOAT_EQ(d[i], 0.5f) << i;
    EXPECT_TRUE(c[i] == 4 || c[i] == 7) << c[i];
  }
  GDALClose(ds);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sondrex::maps
