// A season's map of a synthetic lake of known bottom: trips at different
// water levels, one with a gauge series, one with a bad stretch in a bay,
// made one surface; the GIS forms read back by gdalinfo and ogrinfo.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include "maps/map_fixture.h"
#include "support/test_host.h"

namespace sondrex::test {
namespace {

// A small lake in zone 37 N: a bowl 6 m deep in a 240 x 160 m box, its
// east end (x beyond kBayX) a bay.
constexpr int kEpsg = 32637;
constexpr double kX0 = 431000, kY0 = 6184000, kWidthM = 240, kHeightM = 160;
constexpr double kBayX = kX0 + 180;
constexpr double kDatumM = 100.0;          // the gauge's lowest level
constexpr double kDay1 = 1718438400;       // 2024-06-15T08:00:00Z

double BottomM(double x, double y) {
  const double r = std::hypot((x - kX0 - 120) / 1.4, y - kY0 - 80);
  return 0.6 + (r < 90 ? 6.0 * (1 + std::cos(M_PI * r / 90)) / 2 : 0);
}

// A tide: rises 0.9 m an hour from the datum at 08:00 on day 3.
double GaugeM(double t) { return kDatumM + 0.9 * (t - (kDay1 + 2 * 86400)) / 3600; }

struct Trip {
  std::string name;
  double offsetM = 0;  // what the sounder added to every depth (a wrong transducer depth, another level)
  bool gauge = false;  // its depths follow the gauge
  double bayErrorM = 0;  // added in the bay only
  bool eastWest = true;
  double lineOffsetM = 0;
  double startS = 0;
};

std::string DateText(double t) {
  const auto s = static_cast<int64_t>(t);
  const int64_t days = s / 86400, rest = s % 86400;
  // Days from 2024-06-15 only: the test's trips lie within June.
  char buf[40];
  std::snprintf(buf, sizeof buf, "2024-06-%02lldT%02lld:%02lld:%02lld", static_cast<long long>(15 + days - 19889),
                static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                static_cast<long long>(rest % 60));
  return buf;
}

// Lines 16 m apart, a point every 2 m, one second apart; ±3 cm noise.
std::vector<std::pair<double, double>> WriteTrip(const std::string& path, const Trip& trip, const UtmFrame& frame,
                                                 unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0, 0.03);
  std::string text;
  std::vector<std::pair<double, double>> xy;
  double t = trip.startS;
  const double across = trip.eastWest ? kHeightM : kWidthM, along = trip.eastWest ? kWidthM : kHeightM;
  for (double a = 4 + trip.lineOffsetM; a <= across - 4; a += 16)
    for (double b = 0; b <= along; b += 2, t += 1) {
      const double x = trip.eastWest ? kX0 + b : kX0 + a, y = trip.eastWest ? kY0 + a : kY0 + b;
      double depth = BottomM(x, y) + trip.offsetM + noise(random);
      if (trip.gauge) depth += GaugeM(t) - kDatumM;
      if (x > kBayX) depth += trip.bayErrorM;
      double lon = x, lat = y;
      frame.toDegrees(lon, lat);
      char line[160];
      std::snprintf(line, sizeof line, "%.9f,%.9f,%.3f,%s\r\n", lat, lon, depth, DateText(t).c_str());
      text += line;
      xy.emplace_back(x, y);
    }
  WriteFile(path, text);
  return xy;
}

struct Grid {
  double gt[6] = {};
  int w = 0, h = 0;
  std::vector<float> depth, spread, trips, contributor;
  float at(const std::vector<float>& band, double x, double y) const {
    const int c = static_cast<int>(std::floor((x - gt[0]) / gt[1])), r = static_cast<int>(std::floor((y - gt[3]) / gt[5]));
    if (c < 0 || r < 0 || c >= w || r >= h) return -9999;
    return band[static_cast<size_t>(r) * w + c];
  }
};

Grid ReadGrid(const std::string& path) {
  Grid g;
  GDALDataset* ds = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER);
  if (!ds) return g;
  ds->GetGeoTransform(g.gt);
  g.w = ds->GetRasterXSize(), g.h = ds->GetRasterYSize();
  std::vector<float>* bands[] = {&g.depth, &g.spread, &g.trips, &g.contributor};
  for (int b = 0; b < 4 && b < ds->GetRasterCount(); ++b) {
    bands[b]->resize(static_cast<size_t>(g.w) * g.h);
    EXPECT_EQ(ds->GetRasterBand(b + 1)->RasterIO(GF_Read, 0, 0, g.w, g.h, bands[b]->data(), g.w, g.h, GDT_Float32, 0,
                                                 0, nullptr),
              CE_None)
        << path << " band " << b + 1;
  }
  GDALClose(ds);
  return g;
}

// RMS of the depth against the bottom over the surveyed box (a line's gap
// inside), bay alone or all.
double RmsM(const Grid& g, bool bayOnly) {
  double sum = 0;
  long n = 0;
  for (int r = 0; r < g.h; ++r)
    for (int c = 0; c < g.w; ++c) {
      const double x = g.gt[0] + (c + 0.5) * g.gt[1], y = g.gt[3] + (r + 0.5) * g.gt[5];
      if (x < kX0 + 4 || x > kX0 + kWidthM - 4 || y < kY0 + 4 || y > kY0 + kHeightM - 4) continue;
      if (bayOnly && x <= kBayX + 2) continue;
      const float d = g.depth[static_cast<size_t>(r) * g.w + c];
      if (d == -9999) continue;
      sum += (d - BottomM(x, y)) * (d - BottomM(x, y));
      ++n;
    }
  return n ? std::sqrt(sum / static_cast<double>(n)) : INFINITY;
}

ToolRun Map(const std::string& args) { return RunTool(Quoted(SONDREX_CLI_PATH) + " map " + args); }

// The offset a trip's line of the levels file gives.
double LevelsOffset(const std::string& levels, const std::string& file) {
  const size_t at = levels.find(file + ",");
  return at == std::string::npos ? NAN : std::atof(levels.c_str() + at + file.size() + 1);
}

class SeasonMap : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    GDALAllRegister();
    dir_ = new TempDir;
    const UtmFrame frame(kEpsg);
    const Trip trips[] = {
        {"a.csv", +0.30, false, 0, true, 0, kDay1},
        {"b.csv", -0.50, false, 0, false, 0, kDay1 + 86400},
        // c and d run b's lines, so three trips meet in every cell of them.
        {"c.csv", 0, true, 0, false, 0, kDay1 + 2 * 86400},
        {"d.csv", 0, false, 1.0, false, 0, kDay1 + 3 * 86400},
    };
    for (size_t i = 0; i < 4; ++i) xy_[i] = WriteTrip(dir_->file(trips[i].name), trips[i], frame, 11 + i);
    // The gauge covers trip c's day from its start; a, b and d carry their own level (@0).
    std::string gauge = "time,level_m\r\n";
    for (int k = 0; k <= 14; ++k) {
      const double t = kDay1 + 2 * 86400 + k * 1800;
      char line[80];
      std::snprintf(line, sizeof line, "%sZ,%.4f\r\n", DateText(t).c_str(), GaugeM(t));
      gauge += line;
    }
    WriteFile(dir_->file("gauge.csv"), gauge);
    const std::string common = "--level " + Quoted(dir_->file("gauge.csv")) + " --calibrate --reference " +
                               Quoted(dir_->file("c.csv")) + " ";
    const std::string abc = Quoted(dir_->file("a.csv") + "@0") + " " + Quoted(dir_->file("b.csv") + "@0") + " " +
                            Quoted(dir_->file("c.csv"));
    three_ = Map(common + "--target-path " + Quoted(dir_->file("abc")) + " " + abc);
    four_ = Map(common + "--threads 1 --target-path " + Quoted(dir_->file("abcd")) + " " + abc + " " +
                Quoted(dir_->file("d.csv") + "@0"));
    fourThreads_ = Map(common + "--threads 5 --target-path " + Quoted(dir_->file("abcd5")) + " " + abc + " " +
                       Quoted(dir_->file("d.csv") + "@0"));
    withoutA_ = Map(common + "--target-path " + Quoted(dir_->file("bc")) + " " + Quoted(dir_->file("b.csv") + "@0") +
                    " " + Quoted(dir_->file("c.csv")));
  }
  static void TearDownTestSuite() { delete dir_; }
  static std::string Out(const std::string& name) { return dir_->file(name); }
  static TempDir* dir_;
  static std::vector<std::pair<double, double>> xy_[4];
  static ToolRun three_, four_, fourThreads_, withoutA_;
};
TempDir* SeasonMap::dir_ = nullptr;
std::vector<std::pair<double, double>> SeasonMap::xy_[4];
ToolRun SeasonMap::three_, SeasonMap::four_, SeasonMap::fourThreads_, SeasonMap::withoutA_;

TEST_F(SeasonMap, CalibrateRecoversTheOffsetsAndTheSurfaceTheBottom) {
  ASSERT_EQ(three_.exitCode, 0) << three_.output;
  const std::string levels = ReadFile(Out("abc/map_levels.csv"));
  ASSERT_EQ(levels.rfind("file,offset_m,stderr_m,cells\r\n", 0), 0u) << levels;
  // What was added to each trip undoes what its sounder added.
  EXPECT_NEAR(LevelsOffset(levels, dir_->file("a.csv")), -0.30, 0.05) << levels;
  EXPECT_NEAR(LevelsOffset(levels, dir_->file("b.csv")), +0.50, 0.05) << levels;
  // The gauge's trip: the mean of its reduction, the tide over its 22 minutes.
  const double c = LevelsOffset(levels, dir_->file("c.csv"));
  EXPECT_NEAR(c, -0.9 * 11.0 / 60, 0.02) << levels;
  EXPECT_NE(three_.output.find("(reference)"), std::string::npos) << three_.output;
  const double rms = RmsM(ReadGrid(Out("abc/map.tif")), false);
  std::cout << "season lake, three trips: RMS " << rms * 100 << " cm\n";
  EXPECT_LE(rms, 0.05);
}

TEST_F(SeasonMap, ATripLeftOutAgreesWithTheSurfaceOfTheOthers) {
  ASSERT_EQ(withoutA_.exitCode, 0) << withoutA_.output;
  const Grid bc = ReadGrid(Out("bc/map.tif"));
  // a.csv's depths with what the calibration of all three added to them.
  const double offset = LevelsOffset(ReadFile(Out("abc/map_levels.csv")), dir_->file("a.csv"));
  const std::string text = ReadFile(dir_->file("a.csv"));
  std::vector<double> depths;
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    double lat, lon, d;
    if (std::sscanf(text.c_str() + at, "%lf,%lf,%lf", &lat, &lon, &d) == 3) depths.push_back(d);
  }
  ASSERT_EQ(depths.size(), xy_[0].size());
  double sum = 0;
  long n = 0;
  for (size_t i = 0; i < depths.size(); ++i) {
    const float s = bc.at(bc.depth, xy_[0][i].first, xy_[0][i].second);
    if (s == -9999) continue;
    sum += (depths[i] + offset - s) * (depths[i] + offset - s);
    ++n;
  }
  ASSERT_GT(n, static_cast<long>(depths.size() / 2));
  const double rms = std::sqrt(sum / static_cast<double>(n));
  std::cout << "a.csv against the map of b and c: RMS " << rms * 100 << " cm over " << n << " points\n";
  EXPECT_LE(rms, 0.1);
}

TEST_F(SeasonMap, ATripWrongInOneBayIsLeftOutThereAndCounted) {
  ASSERT_EQ(four_.exitCode, 0) << four_.output;
  // d.csv is counted out of cells, nearly all of them in the bay.
  const std::string note = dir_->file("d.csv") + ": left out of ";
  const size_t at = four_.output.find(note);
  ASSERT_NE(at, std::string::npos) << four_.output;
  const long cells = std::atol(four_.output.c_str() + at + note.size());
  const Grid g = ReadGrid(Out("abcd/map.tif"));
  long bayCells = 0, bayOut = 0;
  for (int r = 0; r < g.h; ++r)
    for (int c = 0; c < g.w; ++c) {
      const double x = g.gt[0] + (c + 0.5) * g.gt[1];
      const size_t i = static_cast<size_t>(r) * g.w + c;
      // Cells of the bay whose points all lie beyond kBayX (a line runs on it).
      if (x <= kBayX + 2) continue;
      if (g.trips[i] >= 3) ++bayCells;
      // Where three trips met in the bay, d.csv follows none of them.
      if (g.trips[i] >= 3 && g.contributor[i] == 3) ++bayOut;
    }
  EXPECT_GT(cells, 20);
  EXPECT_EQ(bayOut, 0);
  EXPECT_GT(bayCells, 20);
  const double bay = RmsM(g, true);
  std::cout << "d.csv left out of " << cells << " cells; bay RMS " << bay * 100 << " cm\n";
  EXPECT_LE(bay, 0.05);
  EXPECT_LE(RmsM(g, false), 0.05);
}

TEST_F(SeasonMap, SameBytesForAnyThreadCount) {
  ASSERT_EQ(four_.exitCode, 0) << four_.output;
  ASSERT_EQ(fourThreads_.exitCode, 0) << fourThreads_.output;
  for (const char* name : {"map.tif", "map_levels.csv", "map.png", "map_uncertainty.png", "map_contours.geojson",
                           "map_areas.geojson", "map.mp", "map.gpx"}) {
    const std::string one = ReadFile(Out(std::string("abcd/") + name)), five = ReadFile(Out(std::string("abcd5/") + name));
    EXPECT_FALSE(one.empty()) << name;
    EXPECT_TRUE(one == five) << name;
  }
}

TEST_F(SeasonMap, GisClientsSeeTheCogBandsAndTheFilledAreas) {
  ASSERT_EQ(four_.exitCode, 0) << four_.output;
  const ToolRun tif = RunTool("gdalinfo " + Quoted(Out("abcd/map.tif")));
  ASSERT_EQ(tif.exitCode, 0) << tif.output;
  for (const char* expected :
       {"LAYOUT=COG", "COMPRESSION=DEFLATE", "PREDICTOR=3", "Unit Type: m",
        "Description = depth below the datum level, m, positive down", "Description = uncertainty",
        "Description = trips", "Description = contributor", "DATUM_LEVEL_M=100\n", "TRIPS=4", "TRIP_3=d.csv",
        "SURVEY_DATES=2024-06-15 to 2024-06-18", "SOFTWARE=sondrex-cli", "RESAMPLING=NEAREST"})
    EXPECT_NE(tif.output.find(expected), std::string::npos) << expected << "\n" << tif.output;
  size_t noData = 0;
  for (size_t at = 0; (at = tif.output.find("NoData Value=-9999", at)) != std::string::npos; ++at) ++noData;
  EXPECT_GE(noData, 4u);
  for (const std::string& file : {Out("abcd/map.gpkg"), Out("abcd/map_areas.geojson")}) {
    const ToolRun areas = RunTool("ogrinfo -so " + Quoted(file) + " areas");
    EXPECT_NE(areas.output.find("depth_min: Real"), std::string::npos) << areas.output;
    EXPECT_NE(areas.output.find("depth_max: Real"), std::string::npos) << areas.output;
    EXPECT_NE(areas.output.find("Polygon"), std::string::npos) << areas.output;
  }
  const ToolRun contours = RunTool("ogrinfo -so " + Quoted(Out("abcd/map.gpkg")) + " contours");
  EXPECT_NE(contours.output.find("depth: Real"), std::string::npos) << contours.output;
  // The areas step by the contour interval from 0 m.
  const ToolRun steps = RunTool("ogrinfo -q " + Quoted(Out("abcd/map_areas.geojson")) +
                                " -sql \"SELECT COUNT(*) AS n FROM areas WHERE depth_max - depth_min = 1 AND depth_min >= 0\"");
  EXPECT_EQ(steps.exitCode, 0) << steps.output;
  EXPECT_EQ(steps.output.find("n (Integer) = 0"), std::string::npos) << steps.output;
}

TEST_F(SeasonMap, PointsBeyondTheGaugeAndUndatedSourcesAreRefused) {
  // A point of trip c dated after the gauge's last row is left out and named.
  const UtmFrame frame(kEpsg);
  const Trip late{"late.csv", 0, true, 0, true, 8, kDay1 + 2 * 86400 + 7 * 3600 - 21};
  WriteTrip(dir_->file("late.csv"), late, frame, 3);
  const ToolRun r = Map("--level " + Quoted(dir_->file("gauge.csv")) + " --target-path " + Quoted(dir_->file("late")) +
                        " " + Quoted(dir_->file("late.csv")));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find(dir_->file("late.csv") + ": "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("points outside the level series' time (2024-06-17T08:00:00Z to 2024-06-17T15:00:00Z) left out, the first is point 23"),
            std::string::npos)
      << r.output;
  // Points without a time cannot take the gauge: named, no file made.
  WriteFile(dir_->file("undated.csv"), "55.80,37.90,3.1\r\n55.8002,37.9002,3.4\r\n55.8004,37.9001,3.9\r\n");
  const ToolRun u = Map("--level " + Quoted(dir_->file("gauge.csv")) + " --target-path " + Quoted(dir_->file("u")) +
                        " " + Quoted(dir_->file("undated.csv")));
  EXPECT_EQ(u.exitCode, 1);
  EXPECT_NE(u.output.find(" ! water levels cannot be applied: " + dir_->file("undated.csv") +
                          ": its points carry no time; give it its own level as FILE@OFFSET"),
            std::string::npos)
      << u.output;
  EXPECT_FALSE(std::filesystem::exists(dir_->file("u/map.tif")));
  // A trip wholly before the gauge's rows leaves no point: the gauge is named, not as a source.
  const Trip early{"early.csv", 0, true, 0, true, 8, kDay1};
  WriteTrip(dir_->file("early.csv"), early, frame, 4);
  const ToolRun e = Map("--level " + Quoted(dir_->file("gauge.csv")) + " --target-path " + Quoted(dir_->file("e")) +
                        " " + Quoted(dir_->file("early.csv")));
  EXPECT_EQ(e.exitCode, 1) << e.output;
  EXPECT_NE(e.output.find(" ! water levels cannot be applied: " + dir_->file("gauge.csv") +
                          ": no point of the sources lies within its time"),
            std::string::npos)
      << e.output;
  EXPECT_EQ(e.output.find("no depth points in"), std::string::npos) << e.output;
  EXPECT_FALSE(std::filesystem::exists(dir_->file("e/map.tif")));
  // A gauge that cannot be read, and a reference that is none of the sources.
  const std::pair<std::string, std::string> refusals[] = {
      {"--level " + Quoted(dir_->file("nogauge.csv")),
       " ! water levels cannot be applied: " + dir_->file("nogauge.csv") + ": No such file or directory"},
      {"--calibrate --reference " + Quoted(dir_->file("d.csv")),
       " ! water levels cannot be applied: --reference " + dir_->file("d.csv") + " is none of the sources"},
  };
  for (const auto& [args, status] : refusals) {
    const ToolRun f = Map(args + " --target-path " + Quoted(dir_->file("f")) + " " + Quoted(dir_->file("a.csv")));
    EXPECT_EQ(f.exitCode, 1) << f.output;
    EXPECT_NE(f.output.find(status), std::string::npos) << f.output;
    EXPECT_FALSE(std::filesystem::exists(dir_->file("f/map.tif")));
  }
}

// Two bays sounded on two days, far apart, make one map: each keeps its own
// depths and the water between them stays without data.
TEST(SeasonApart, SourcesThatDoNotOverlapMakeOneMap) {
  GDALAllRegister();
  TempDir dir;
  WriteFile(dir.file("north.csv"), "55.8000,37.9000,3.1\r\n55.8002,37.9002,3.4\r\n55.8004,37.9001,3.9\r\n");
  WriteFile(dir.file("south.csv"), "55.7900,37.9000,6.1\r\n55.7902,37.9002,6.4\r\n55.7904,37.9001,6.9\r\n");
  const ToolRun r = Map("--target-path " + Quoted(dir.file("out")) + " " + Quoted(dir.file("north.csv")) + " " +
                        Quoted(dir.file("south.csv")));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const Grid g = ReadGrid(dir.file("out/map.tif"));
  ASSERT_GT(g.w, 0);
  double north = -1, south = -1;
  long between = 0;
  UtmFrame frame(kEpsg);
  for (auto [lat, lon, depth] : {std::tuple{55.8002, 37.9002, &north}, std::tuple{55.7902, 37.9002, &south}}) {
    double x = lon, y = lat;
    frame.toMetres(x, y);
    *depth = g.at(g.depth, x, y);
  }
  for (float d : g.depth) between += d == -9999;
  EXPECT_NEAR(north, 3.4, 0.3);
  EXPECT_NEAR(south, 6.4, 0.3);
  EXPECT_GT(between, g.w * g.h / 2);  // the 1.1 km between the bays has no depth
}

}  // namespace
}  // namespace sondrex::test
