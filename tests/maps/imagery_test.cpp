// Sonar pictures and the sidescan mosaic of synthetic recordings whose
// ground and objects are known, read back through GDAL.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include "echogram/echo_display.h"
#include "geo/constants.h"
#include "maps/map_fixture.h"
#include "maps/sidescan_mosaic.h"
#include "maps/sonar_image.h"
#include "slbuilder/sl_builder.h"
#include "support/test_host.h"

namespace sondrex::test {
namespace {

namespace fs = std::filesystem;

constexpr double kFt = 0.3048;
// UTM zone 37 north, near its central meridian: grid and true north agree.
constexpr int kEpsg = 32637;
constexpr double kX0 = 500050, kY0 = 6100000;
constexpr double kRangeM = 30, kDepthM = 5;
constexpr int kSamples = 1000;
constexpr uint8_t kWater = 250, kTarget = 255;

struct Object {
  double x, y;  // UTM metres
};

struct Pass {
  double x0, y0;        // start, UTM metres
  double azimuthRad;    // direction of travel and heading
  double speedMps = 1.5;
  int scans = 600;      // 10 a second
  uint8_t ground = 40;  // echo of the bare ground
};

// The samples of a scan: the water column bright, the ground dull, an
// object bright where the ground point lies within 0.6 m of it.
std::vector<uint8_t> SidescanSamples(double bx, double by, double ux, double uy, uint8_t ground,
                                     const std::vector<Object>& objects) {
  std::vector<uint8_t> v(kSamples);
  for (int j = 0; j < kSamples; ++j) {
    const double s = -kRangeM + 2 * kRangeM * (j + 0.5) / kSamples;
    if (std::abs(s) < kDepthM) {
      v[j] = kWater;
      continue;
    }
    const double g = std::copysign(std::sqrt(s * s - kDepthM * kDepthM), s);
    const double qx = bx + g * ux, qy = by + g * uy;
    v[j] = static_cast<uint8_t>(ground + j % 7);
    for (const Object& o : objects)
      if (std::hypot(qx - o.x, qy - o.y) < 0.6) v[j] = kTarget;
  }
  return v;
}

// One pass as an SL2 recording of Sidescan frames, positions in whole grid metres.
void WritePass(const std::string& path, const Pass& p, const std::vector<Object>& objects, const UtmFrame& utm) {
  slb::RecordingBuilder b(2);
  const double tx = std::sin(p.azimuthRad), ty = std::cos(p.azimuthRad);
  for (int k = 0; k < p.scans; ++k) {
    const double along = p.speedMps * k / 10.0;
    const double bx = p.x0 + along * tx, by = p.y0 + along * ty;
    double lon = bx, lat = by;
    utm.toDegrees(lon, lat);
    slb::FrameSpec f;
    f.channel = 5;
    f.frameIndex = k;
    f.upperLimitFt = static_cast<float>(-kRangeM / kFt);
    f.lowerLimitFt = static_cast<float>(kRangeM / kFt);
    f.depthFt = static_cast<float>(kDepthM / kFt);
    f.gridEasting = slb::GridEasting(lon * kPi / 180);
    f.gridNorthing = slb::GridNorthing(lat * kPi / 180);
    f.courseRad = f.headingRad = static_cast<float>(p.azimuthRad);
    f.elapsedMs = k * 100;
    f.recordingTime = 1722852000;
    f.samples = SidescanSamples(bx, by, ty, -tx, p.ground, objects);
    b.add(f);
  }
  b.writeTo(path);
}

struct Raster {
  int width = 0, height = 0, bands = 0;
  double gt[6] = {};
  std::string srs;
  std::vector<uint8_t> px;  // band-sequential
  uint8_t at(double x, double y) const {
    const int c = static_cast<int>(std::floor((x - gt[0]) / gt[1]));
    const int r = static_cast<int>(std::floor((y - gt[3]) / gt[5]));
    if (c < 0 || r < 0 || c >= width || r >= height) return 0;
    return px[static_cast<size_t>(r) * width + c];
  }
  uint8_t pixel(int x, int y, int band = 0) const {
    return px[(static_cast<size_t>(band) * height + y) * width + x];
  }
};

Raster ReadRaster(const std::string& path) {
  GDALAllRegister();
  Raster r;
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!ds) return r;
  r.width = ds->GetRasterXSize(), r.height = ds->GetRasterYSize(), r.bands = ds->GetRasterCount();
  ds->GetGeoTransform(r.gt);
  if (const OGRSpatialReference* s = ds->GetSpatialRef()) r.srs = s->GetAuthorityCode(nullptr) ? s->GetAuthorityCode(nullptr) : "";
  r.px.resize(static_cast<size_t>(r.width) * r.height * r.bands);
  if (ds->RasterIO(GF_Read, 0, 0, r.width, r.height, r.px.data(), r.width, r.height, GDT_Byte, r.bands, nullptr, 0, 0,
                   0, nullptr) != CE_None)
    r.px.clear();
  return r;
}

class Mosaic : public ::testing::Test {
protected:
  UtmFrame utm{kEpsg};
  TempDir dir;
  TestJob job;

  std::string run(const std::vector<std::string>& files, double cellM = 0.1, int64_t maxCells = maps::kMaxMosaicCells) {
    maps::MosaicOptions o;
    o.cellM = cellM;
    o.maxCells = maxCells;
    o.targetPath = dir.file("out");
    return maps::MosaicJob(job.ctx, files, o);
  }
  std::vector<std::string> outputs() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir.file("out"), ec)) names.push_back(e.path().filename().string());
    return names;
  }
};

// Centre of the cells of one value within `radiusM` of a place; false when none.
bool CentreOf(const Raster& r, uint8_t value, double x, double y, double radiusM, double& cx, double& cy) {
  double sx = 0, sy = 0;
  long n = 0;
  for (int row = 0; row < r.height; ++row)
    for (int col = 0; col < r.width; ++col) {
      if (r.px[static_cast<size_t>(row) * r.width + col] != value) continue;
      const double px = r.gt[0] + (col + 0.5) * r.gt[1], py = r.gt[3] + (row + 0.5) * r.gt[5];
      if (std::hypot(px - x, py - y) > radiusM) continue;
      sx += px, sy += py, ++n;
    }
  if (n == 0) return false;
  cx = sx / n, cy = sy / n;
  return true;
}

TEST_F(Mosaic, ObjectsLieWhereTheyAreTheSwathIsWholeAndTheWaterColumnIsOut) {
  const Pass north{kX0, kY0, 0};
  const std::vector<Object> objects = {{kX0 + 12, kY0 + 40}, {kX0 - 21, kY0 + 60}, {kX0 + 4, kY0 + 25}};
  WritePass(dir.file("north.sl2"), north, objects, utm);
  const std::string status = run({dir.file("north.sl2")});
  ASSERT_EQ(status.rfind(" mosaic files successfully created, scans 600,", 0), 0u) << status;

  const Raster r = ReadRaster(dir.file("out/mosaic.tif"));
  ASSERT_EQ(r.bands, 1);
  EXPECT_EQ(r.srs, std::to_string(kEpsg));
  EXPECT_DOUBLE_EQ(r.gt[1], 0.1);
  for (const Object& o : objects) {
    double cx = 0, cy = 0;
    ASSERT_TRUE(CentreOf(r, kTarget, o.x, o.y, 5, cx, cy)) << o.x << " " << o.y;
    EXPECT_LT(std::hypot(cx - o.x, cy - o.y), 2.0) << o.x - kX0 << " m east: at " << cx - kX0 << ", " << cy - kY0;
  }
  long water = 0;
  for (uint8_t v : r.px) water += v == kWater;
  EXPECT_EQ(water, 0) << "water column samples in the mosaic";
  // Every cell inside the swath has an echo, away from the ends of the pass.
  const double reach = std::sqrt(kRangeM * kRangeM - kDepthM * kDepthM);
  long holes = 0, inside = 0;
  for (double along = 5; along < 85; along += 0.13)
    for (double across = -reach + 0.5; across < reach - 0.5; across += 0.17, ++inside)
      holes += r.at(kX0 + across, kY0 + along) == 0;
  EXPECT_EQ(holes, 0) << "of " << inside;
  EXPECT_EQ(r.at(kX0 + reach + 1, kY0 + 40), 0) << "beyond the swath";

  const Raster preview = ReadRaster(dir.file("out/mosaic.png"));
  EXPECT_EQ(preview.bands, 2);
  EXPECT_GT(preview.width, 0);
  const ToolRun kmz = RunTool("gdalinfo " + Quoted(dir.file("out/mosaic.kmz")));
  EXPECT_EQ(kmz.exitCode, 0) << kmz.output;
  EXPECT_NE(kmz.output.find("KMLSUPEROVERLAY"), std::string::npos) << kmz.output;
  const ToolRun tif = RunTool("gdalinfo " + Quoted(dir.file("out/mosaic.tif")));
  EXPECT_NE(tif.output.find("Overviews"), std::string::npos) << tif.output;
  EXPECT_NE(tif.output.find("COMPRESSION=DEFLATE"), std::string::npos) << tif.output;
  EXPECT_NE(tif.output.find("NoData Value=0"), std::string::npos) << tif.output;
}

TEST_F(Mosaic, TwoOverlappingPassesMakeOneMosaicWhereTheNearerTrackWins) {
  // Northward, then southward 20 m to the east; each scan's ground has its own echo.
  const Pass a{kX0, kY0, 0, 1.5, 600, 40};
  const Pass b{kX0 + 20, kY0 + 90, kPi, 1.5, 600, 100};
  const std::vector<Object> objects = {{kX0 + 10, kY0 + 45}};
  WritePass(dir.file("a.sl2"), a, objects, utm);
  WritePass(dir.file("b.sl2"), b, objects, utm);
  const std::string status = run({dir.file("a.sl2"), dir.file("b.sl2")});
  ASSERT_EQ(status.rfind(" mosaic files successfully created, scans 1200,", 0), 0u) << status;
  const Raster r = ReadRaster(dir.file("out/mosaic.tif"));
  const auto echoAt = [&](double east, double north) { return r.at(kX0 + east, kY0 + north); };
  // 7 m from the first track and 13 m from the second, and the other way round.
  EXPECT_LT(echoAt(7, 30), 100);
  EXPECT_GE(echoAt(13, 30), 100);
  EXPECT_GE(echoAt(-20, 30), 40);
  EXPECT_LT(echoAt(-20, 30), 100);
  EXPECT_GE(echoAt(40, 30), 100);
  double cx = 0, cy = 0;
  ASSERT_TRUE(CentreOf(r, kTarget, kX0 + 10, kY0 + 45, 5, cx, cy));
  EXPECT_LT(std::hypot(cx - kX0 - 10, cy - kY0 - 45), 2.0);
  EXPECT_EQ(outputs().size(), 3u);
}

TEST_F(Mosaic, RefusesWithoutOutputs) {
  // A Downscan recording, one without a fix, and two passes 200 km apart.
  slb::RecordingBuilder downscan(2);
  slb::FrameSpec f;
  f.channel = 2;
  f.samples.assign(100, 20);
  f.gridEasting = 4000000, f.gridNorthing = 7000000;
  downscan.add(f).add(f).writeTo(dir.file("down.sl2"));
  slb::RecordingBuilder nofix(2);
  f.channel = 5;
  f.gridEasting = f.gridNorthing = 0;
  f.lowerLimitFt = 100, f.upperLimitFt = -100;
  nofix.add(f).add(f).writeTo(dir.file("nofix.sl2"));
  WritePass(dir.file("near.sl2"), Pass{kX0, kY0, 0, 1.5, 20}, {}, utm);
  WritePass(dir.file("far.sl2"), Pass{kX0 + 200, kY0 + 300, 0, 1.5, 20}, {}, utm);
  constexpr int64_t kLimit = 2'000'000;

  struct Case {
    std::vector<std::string> files;
    std::string status;
  };
  const Case cases[] = {
      {{"down.sl2"}, " ! no scans of channel 5 (--channel sidescan) in " + dir.file("down.sl2") + "; channels found: --channel downscan"},
      {{"nofix.sl2"}, " ! unusable coordinates in " + dir.file("nofix.sl2")},
      {{"near.sl2", "far.sl2"}, " ! mosaic extent too large for memory: "},
      {{"missing.sl2"}, " ! source cannot be read: " + dir.file("missing.sl2") + ": 53. File not found"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> files;
    for (const std::string& n : c.files) files.push_back(dir.file(n));
    const std::string status = run(files, 0.1, kLimit);
    EXPECT_EQ(status.substr(0, c.status.size()), c.status) << status;
    EXPECT_TRUE(outputs().empty()) << status;
  }
  const std::string large = run({dir.file("near.sl2"), dir.file("far.sl2")}, 0.1, kLimit);
  EXPECT_NE(large.find(" cells, at most 2000000; --cell "), std::string::npos) << large;
  const size_t cell = large.find("--cell ");
  ASSERT_NE(cell, std::string::npos) << large;
  const double fits = std::stod(large.substr(cell + 7));
  EXPECT_EQ(large.substr(large.size() - 5), " fits") << large;
  EXPECT_EQ(run({dir.file("near.sl2"), dir.file("far.sl2")}, fits, kLimit).rfind(" mosaic files successfully created", 0), 0u)
      << fits;
}

// A Downscan scan of `rangeM` with the bottom at 5 m: samples dark above, 255 at it.
slb::FrameSpec DownscanScan(int k, double rangeM) {
  slb::FrameSpec f;
  f.channel = 2;
  f.frameIndex = k;
  f.lowerLimitFt = static_cast<float>(rangeM / kFt);
  f.depthFt = static_cast<float>(5 / kFt);
  f.elapsedMs = k * 100;
  f.gridEasting = 4000000, f.gridNorthing = 7000000;
  f.samples.resize(400);
  for (size_t j = 0; j < f.samples.size(); ++j) {
    const double m = rangeM * (j + 0.5) / 400;
    f.samples[j] = std::abs(m - 5) < 0.3 ? 255 : 20;
  }
  return f;
}

TEST(SonarImage, DownscanColumnsShareOneDepthScaleAcrossRangeChangesAndSplit) {
  TempDir dir;
  const int scans = maps::kImageMaxSide - maps::kDepthScaleWidth + 10;
  slb::RecordingBuilder b(2);
  for (int k = 0; k < scans; ++k) b.add(DownscanScan(k, k < scans / 2 ? 10 : 20));
  b.writeTo(dir.file("trip.sl2"));
  TestJob job;
  job.host.setControl("EhoSens", "30");
  maps::ImageOptions o;
  o.targetPath = dir.path();
  EXPECT_EQ(maps::ImageJob(job.ctx, dir.file("trip.sl2"), o),
            " pictures successfully created, scans " + std::to_string(scans) + ", pictures 2");
  const Raster first = ReadRaster(dir.file("trip_001.png"));
  const Raster second = ReadRaster(dir.file("trip_002.png"));
  ASSERT_EQ(first.bands, 3);
  EXPECT_EQ(first.width, maps::kImageMaxSide);
  EXPECT_EQ(second.width, maps::kDepthScaleWidth + 10);
  EXPECT_EQ(first.height, maps::kTopStrip + 400);
  // 400 rows over 20 m: the bottom at 5 m is row 100 below the strip in both ranges.
  const int bottomRow = maps::kTopStrip + 100;
  for (const Raster* r : {&first, &second}) {
    const int x = r->width - 3;
    EXPECT_EQ(r->pixel(x, bottomRow - 4, 0), EchoGrey(255, 30)) << "bottom";
    EXPECT_EQ(r->pixel(x, bottomRow - 10, 0), EchoGrey(20, 30)) << "water";
  }
  const int x = maps::kDepthScaleWidth + 5;  // a 10 m scan: nothing beyond its range
  EXPECT_EQ(first.pixel(x, maps::kTopStrip + 300, 1), 255);
  // The logged depth, blue, at its row.
  EXPECT_EQ(first.pixel(x, bottomRow, 2), 255);
  EXPECT_EQ(first.pixel(x, bottomRow, 0), 0);
}

// --marks: on Primary scans with weed 1.2 m high on a 4 m bottom and a second
// echo at 8 m, the canopy top's green and the second echo window's orange
// stand at their rows.
TEST(SonarImage, MarksShowTheCanopyTopAndTheSecondEchoWindow) {
  TempDir dir;
  constexpr double kRange = 12;
  constexpr int kSamples = 400;  // 0.03 m a sample, one pixel a sample
  slb::RecordingBuilder b(2);
  for (int k = 0; k < 30; ++k) {
    slb::FrameSpec f = DownscanScan(k, kRange);
    f.channel = 0;
    f.frequency = 0;
    f.depthFt = static_cast<float>(4 / kFt);
    for (int j = 0; j < kSamples; ++j) {
      const double m = kRange * j / kSamples;
      f.samples[static_cast<size_t>(j)] = m >= 2.8 && m < 4 ? 100 : m >= 4 && m < 4.3 ? 200 : m >= 8 && m < 8.3 ? 90 : 10;
    }
    b.add(f);
  }
  b.writeTo(dir.file("weed.sl2"));
  TestJob job;
  maps::ImageOptions o;
  o.channel = 0;
  o.marks = true;
  o.targetPath = dir.path();
  ASSERT_EQ(maps::ImageJob(job.ctx, dir.file("weed.sl2"), o).rfind(" pictures successfully created", 0), 0u);
  const Raster r = ReadRaster(dir.file("weed_001.png"));
  const auto row = [&](double m) { return maps::kTopStrip + static_cast<int>(std::floor(m * kSamples / kRange)); };
  const auto green = [&](int x, int y) { return r.pixel(x, y, 0) == 0 && r.pixel(x, y, 1) == 190 && r.pixel(x, y, 2) == 0; };
  const auto orange = [&](int x, int y) { return r.pixel(x, y, 0) == 255 && r.pixel(x, y, 1) == 140 && r.pixel(x, y, 2) == 0; };
  const int x = maps::kDepthScaleWidth + 15;
  const auto near = [&](auto is, double m) { return is(x, row(m) - 1) || is(x, row(m)) || is(x, row(m) + 1); };
  EXPECT_TRUE(near(green, 2.8)) << "canopy top";
  EXPECT_TRUE(near(orange, 8.0)) << "second echo from twice the depth";
  EXPECT_TRUE(near(orange, 8.0 + 0.3)) << "over the first echo's length";
  for (int y = row(3.2); y < row(7.5); ++y) EXPECT_FALSE(green(x, y) || orange(x, y)) << y;
}

TEST(SonarImage, SidescanRowsHavePortOnTheLeft) {
  TempDir dir;
  slb::RecordingBuilder b(2);
  for (int k = 0; k < 30; ++k) {
    slb::FrameSpec f;
    f.channel = 5;
    f.frameIndex = k;
    f.upperLimitFt = -100, f.lowerLimitFt = 100;
    f.samples.assign(600, 10);
    std::fill(f.samples.begin(), f.samples.begin() + 100, 200);  // far port
    b.add(f);
  }
  b.writeTo(dir.file("side.sl2"));
  TestJob job;
  maps::ImageOptions o;
  o.channel = 5;
  o.targetPath = dir.path();
  o.targetName = "s";
  EXPECT_EQ(maps::ImageJob(job.ctx, dir.file("side.sl2"), o), " pictures successfully created, scans 30, pictures 1");
  const Raster r = ReadRaster(dir.file("s_001.png"));
  ASSERT_EQ(r.bands, 1);
  EXPECT_EQ(r.width, maps::kTimeScaleWidth + 600);
  EXPECT_EQ(r.height, maps::kTopStrip + 30);
  EXPECT_EQ(r.pixel(maps::kTimeScaleWidth + 10, maps::kTopStrip + 5), EchoGrey(200, 0));
  EXPECT_EQ(r.pixel(r.width - 10, maps::kTopStrip + 5), EchoGrey(10, 0));
}

TEST(SonarImage, NamesNumberThePicturesInOrder) {
  EXPECT_EQ(maps::PictureName("trip", 0, 2), "trip_001.png");
  EXPECT_EQ(maps::PictureName("trip", 1233, 1500), "trip_1234.png");
  EXPECT_EQ(maps::PictureName("trip", 11, 12), "trip_012.png");
}

}  // namespace
}  // namespace sondrex::test

namespace sondrex::test {
namespace {

// The real SL3 recordings through sondrex-cli: the mosaic's CRS and its
// ground overlay as gdalinfo reads them, the pictures of every channel.
TEST(RealRecordingsImagery, MosaicAndPicturesOpenInGdal) {
  const std::string path = SamplePath("fionnbanks_22mm_20MCAL1.sl3");
  if (path.empty()) GTEST_SKIP() << "no real recordings beside the checkout";
  TempDir dir;
  const std::string cli = Quoted(SONDREX_CLI_PATH);
  const ToolRun mosaic = RunTool(cli + " mosaic --target-path " + Quoted(dir.path()) + " " + Quoted(path));
  ASSERT_EQ(mosaic.exitCode, 0) << mosaic.output;
  EXPECT_NE(mosaic.output.find(" mosaic files successfully created, scans 223,"), std::string::npos) << mosaic.output;
  const ToolRun tif = RunTool("gdalinfo " + Quoted(dir.file("mosaic.tif")));
  EXPECT_NE(tif.output.find("WGS 84 / UTM zone 55S"), std::string::npos) << tif.output;
  const ToolRun kmz = RunTool("gdalinfo " + Quoted(dir.file("mosaic.kmz")));
  EXPECT_EQ(kmz.exitCode, 0) << kmz.output;
  EXPECT_NE(kmz.output.find("GEOGCRS[\"WGS 84\""), std::string::npos) << kmz.output;
  for (const char* channel : {"primary", "Downscan", "sidescan"}) {
    const ToolRun image = RunTool(cli + " image --channel " + channel + " --target-name " + channel + " --target-path " +
                                  Quoted(dir.path()) + " " + Quoted(path));
    EXPECT_EQ(image.exitCode, 0) << image.output;
    EXPECT_NE(image.output.find(" pictures successfully created, scans 223, pictures 1"), std::string::npos)
        << image.output;
    EXPECT_GT(ReadRaster(dir.file(std::string(channel) + "_001.png")).width, 0) << channel;
  }
}

TEST(ImageryCommands, UsageErrors) {
  TempDir dir;
  const std::string cli = Quoted(SONDREX_CLI_PATH);
  struct Case {
    std::string args;
    std::string says;
  };
  const Case cases[] = {
      {"mosaic --cell 0 x.sl2", "--cell"},
      {"mosaic --cell abc x.sl2", "--cell"},
      {"image --channel 3d x.sl2", "--channel: primary, downscan or sidescan, not 3d"},
      {"image --channel sidescan --marks x.sl2", "--marks: the bottom is measured on Primary or Downscan"},
      {"image a.sl2 b.sl2", ""},
      {"mosaic --set NoSuchKey=1 x.sl2", "unknown key"},
      {"mosaic", "FILE"},
  };
  for (const Case& c : cases) {
    const ToolRun r = RunTool(cli + " " + c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args << ": " << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << ": " << r.output;
  }
  const ToolRun help = RunTool(cli + " --help");
  EXPECT_NE(help.output.find("sondrex-cli mosaic [OPTIONS] FILE..."), std::string::npos) << help.output;
}

}  // namespace
}  // namespace sondrex::test
