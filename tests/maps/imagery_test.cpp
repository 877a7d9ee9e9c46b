// Sonar pictures and the sidescan mosaic of synthetic recordings whose
// ground and objects are known, read back through GDAL.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include "base/read_file.h"
#include "echogram/echo_display.h"
#include "geo/constants.h"
#include "maps/canvas.h"
#include "maps/map_fixture.h"
#include "maps/map_grid.h"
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
// The eastings sit 50 m from 500000, the central meridian's easting in UTM, so an azimuth can be
// used directly as a direction on the grid.
constexpr double kX0 = 500050, kY0 = 6100000;
// Slant range to each side and water depth. Over a flat bottom they reach sqrt(30² - 5²) = 29.58 m
// across the track.
constexpr double kRangeM = 30, kDepthM = 5;
constexpr int kSamples = 1000;
// Both lie well above any ground echo used here (at most 106), so a cell's value alone tells
// water, object and ground apart.
constexpr uint8_t kWater = 250, kTarget = 255;

struct Object {
  double x, y;  // UTM metres
};

// With the defaults the scans are 0.15 m apart and the last of the 600 lies 89.85 m from the
// start. The tests fill this by position, so the order of the members matters.
struct Pass {
  double x0, y0;        // start, UTM metres
  double azimuthRad;    // direction of travel and heading
  double speedMps = 1.5;
  int scans = 600;      // 10 a second
  uint8_t ground = 40;  // echo of the bare ground
};

// A survey line: straight stretches and turns at a steady speed; a turn
// (turnDeg, + to starboard) runs on a circle of radiusM.
struct Leg {
  double lengthM = 0;
  double turnDeg = 0, radiusM = 0;
};
struct Line {
  double x0 = 0, y0 = 0, azimuthRad = 0;  // start, UTM metres
  std::vector<Leg> legs;
  double crabRad = 0;      // the bow this far clockwise of the course
  bool compass = true;     // false: the heading logged is 0
  double speedMps = 1.5;
  uint8_t ground = 40;     // echo of the bare ground
  double nadirGlow = 0;    // echo added near nadir: ground + nadirGlow x sin^2 of the grazing angle
};

// The samples of a scan: the water column bright, the ground dull, an
// object bright where the ground point lies within 0.6 m of it.
std::vector<uint8_t> SidescanSamples(double bx, double by, double ux, double uy, const Line& line,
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
    const double sinGrazing = kDepthM / std::abs(s);
    v[j] = static_cast<uint8_t>(line.ground + line.nadirGlow * sinGrazing * sinGrazing + j % 7);
    for (const Object& o : objects)
      if (std::hypot(qx - o.x, qy - o.y) < 0.6) v[j] = kTarget;
  }
  return v;
}

double ZeroTo2Pi(double a) {
  const double r = std::fmod(a, 2 * kPi);
  return r < 0 ? r + 2 * kPi : r;
}

// The line as an SL2 recording of Sidescan frames, 10 a second, positions
// in whole grid units as a sounder logs them.
void WriteLine(const std::string& path, const Line& line, const std::vector<Object>& objects, const UtmFrame& utm) {
  slb::RecordingBuilder b(2);
  double x = line.x0, y = line.y0, course = line.azimuthRad;
  const double step = line.speedMps / 10;
  int k = 0;
  for (const Leg& leg : line.legs) {
    const double turnRad = leg.turnDeg * kPi / 180;
    const double length = leg.turnDeg != 0 ? std::abs(turnRad) * leg.radiusM : leg.lengthM;
    const long steps = std::lround(length / step);
    for (long i = 0; i < steps; ++i, ++k) {
      const double heading = course + line.crabRad;
      double lon = x, lat = y;
      utm.toDegrees(lon, lat);
      slb::FrameSpec f;
      f.channel = 5;
      f.frameIndex = k;
      f.upperLimitFt = static_cast<float>(-kRangeM / kFt);
      f.lowerLimitFt = static_cast<float>(kRangeM / kFt);
      f.depthFt = static_cast<float>(kDepthM / kFt);
      f.gridEasting = slb::GridEasting(lon * kPi / 180);
      f.gridNorthing = slb::GridNorthing(lat * kPi / 180);
      f.courseRad = static_cast<float>(ZeroTo2Pi(course));
      f.headingRad = line.compass ? static_cast<float>(ZeroTo2Pi(heading)) : 0.0f;
      f.elapsedMs = k * 100;
      f.recordingTime = 1722852000;
      f.samples = SidescanSamples(x, y, std::cos(heading), -std::sin(heading), line, objects);
      b.add(f);
      // Along the leg: straight, or on the circle by the arc of one step.
      if (leg.turnDeg == 0) {
        x += step * std::sin(course), y += step * std::cos(course);
      } else {
        const double d = std::copysign(step / leg.radiusM, turnRad);
        const double chord = 2 * leg.radiusM * std::sin(std::abs(d) / 2);
        x += chord * std::sin(course + d / 2), y += chord * std::cos(course + d / 2);
        course += d;
      }
    }
  }
  b.writeTo(path);
}

// One pass as an SL2 recording of Sidescan frames, positions in whole grid metres.
void WritePass(const std::string& path, const Pass& p, const std::vector<Object>& objects, const UtmFrame& utm) {
  Line line;
  line.x0 = p.x0, line.y0 = p.y0, line.azimuthRad = p.azimuthRad;
  line.speedMps = p.speedMps;
  line.ground = p.ground;
  line.legs = {Leg{p.speedMps * p.scans / 10.0}};
  WriteLine(path, line, objects, utm);
}

// An unopened file leaves the sizes at 0 and px empty. The geotransform is used as north-up,
// without its rotation terms.
struct Raster {
  int width = 0, height = 0, bands = 0;
  double gt[6] = {};
  std::string srs;
  std::vector<uint8_t> px;  // band-sequential
  // Value of the first band at a map position. Outside the raster it gives 0, the same as a cell
  // without data, so a caller can't tell the two apart.
  uint8_t at(double x, double y) const {
    // Floor rather than a plain cast: a point just left of the edge must give column -1 and be
    // rejected, while a cast would round it to 0.
    const int c = static_cast<int>(std::floor((x - gt[0]) / gt[1]));
    const int r = static_cast<int>(std::floor((y - gt[3]) / gt[5]));
    if (c < 0 || r < 0 || c >= width || r >= height) return 0;
    return px[static_cast<size_t>(r) * width + c];
  }
  // Unlike at(), this checks no bounds, so tests assert the number of bands before asking for a
  // higher one.
  uint8_t pixel(int x, int y, int band = 0) const {
    return px[(static_cast<size_t>(band) * height + y) * width + x];
  }
};

// Reads all bands as bytes into memory. Failure to open yields an empty Raster and a failed read
// clears px while the sizes stay, so callers check the bands or the width first.
Raster ReadRaster(const std::string& path) {
  GDALAllRegister();
  Raster r;
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!ds) return r;
  r.width = ds->GetRasterXSize(), r.height = ds->GetRasterYSize(), r.bands = ds->GetRasterCount();
  ds->GetGeoTransform(r.gt);
  // The authority code is null for a system without one, and a std::string can't be built from
  // null.
  if (const OGRSpatialReference* s = ds->GetSpatialRef()) r.srs = s->GetAuthorityCode(nullptr) ? s->GetAuthorityCode(nullptr) : "";
  r.px.resize(static_cast<size_t>(r.width) * r.height * r.bands);
  // Zero spacings mean tightly packed pixels, lines and bands, the layout that at() and pixel()
  // index.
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

  // The options every run starts from.
  maps::MosaicOptions base;

  std::string run(const std::vector<std::string>& files, double cellM = 0.1, int64_t maxCells = maps::kMaxMosaicCells) {
    maps::MosaicOptions o = base;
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
      // Half a cell is added to get the centre; the corner would shift the mean by half a cell.
      // The row term falls with the northing because gt[5] is negative.
      const double px = r.gt[0] + (col + 0.5) * r.gt[1], py = r.gt[3] + (row + 0.5) * r.gt[5];
      if (std::hypot(px - x, py - y) > radiusM) continue;
      sx += px, sy += py, ++n;
    }
  // Returning here avoids a division by zero and leaves cx and cy as the caller set them.
  if (n == 0) return false;
  cx = sx / n, cy = sy / n;
  return true;
}

// The progress names the mosaic's own step, not the depth map's.
TEST_F(Mosaic, ProgressSaysMosaic) {
  WritePass(dir.file("north.sl2"), Pass{kX0, kY0, 0}, {}, utm);
  job.host.keepHistory = true;
  ASSERT_EQ(run({dir.file("north.sl2")}).rfind(" mosaic files successfully created", 0), 0u);
  const std::vector<std::string>& h = job.host.statusHistory;
  EXPECT_NE(std::find(h.begin(), h.end(), " mosaic: writing files..."), h.end());
  for (const std::string& s : h) EXPECT_NE(s.rfind(" map:", 0), 0u) << s;
}

TEST_F(Mosaic, ObjectsLieWhereTheyAreTheSwathIsWholeAndTheWaterColumnIsOut) {
  base.gain = maps::GainMode::None;  // the echo as recorded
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

TEST_F(Mosaic, WithOverlapNearestTheNearerTrackWins) {
  base.gain = maps::GainMode::None;
  base.overlap = maps::OverlapRule::Nearest;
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

// Centre of the bright cells within 3 m of each target, against where it is.
void ExpectTargetsWithin(const Raster& r, const std::vector<Object>& targets, double toleranceM, const std::string& what) {
  for (const Object& o : targets) {
    double sx = 0, sy = 0;
    long n = 0;
    for (int row = 0; row < r.height; ++row)
      for (int col = 0; col < r.width; ++col) {
        if (r.px[static_cast<size_t>(row) * r.width + col] < 150) continue;
        const double px = r.gt[0] + (col + 0.5) * r.gt[1], py = r.gt[3] + (row + 0.5) * r.gt[5];
        if (std::hypot(px - o.x, py - o.y) > 3) continue;
        sx += px, sy += py, ++n;
      }
    ASSERT_GT(n, 0) << what << ": no target at " << o.x - kX0 << ", " << o.y - kY0;
    EXPECT_LT(std::hypot(sx / n - o.x, sy / n - o.y), toleranceM)
        << what << ": target at " << o.x - kX0 << ", " << o.y - kY0 << " laid at " << sx / n - kX0 << ", "
        << sy / n - kY0;
  }
}

// The synthetic survey: lines with a compass and a crab angle, without one
// (heading 0) southbound, through a 90-degree turn, and two crossing passes;
// every target where it lies, with UseHead ticked or not.
TEST_F(Mosaic, KnownTargetsOfTheSurveyLieWithinAFewCentimetres) {
  Line crab;
  crab.x0 = kX0, crab.y0 = kY0, crab.legs = {Leg{90}}, crab.crabRad = 8 * kPi / 180;
  Line south;
  south.x0 = kX0, south.y0 = kY0 + 90, south.azimuthRad = kPi, south.legs = {Leg{90}}, south.compass = false;
  Line turn;  // east, then a turn to port onto north
  turn.x0 = kX0 - 50, turn.y0 = kY0, turn.azimuthRad = kPi / 2, turn.compass = false;
  turn.legs = {Leg{40}, Leg{0, -90, 10}, Leg{40}};
  Line north, east;
  north.x0 = kX0, north.y0 = kY0 - 10, north.legs = {Leg{90}}, north.compass = false;
  east.x0 = kX0 - 40, east.y0 = kY0 + 40, east.azimuthRad = kPi / 2, east.legs = {Leg{90}}, east.compass = false;
  struct Case {
    std::string what;
    std::vector<Line> lines;
    std::vector<Object> targets;
    bool saysCourse;
  };
  const Case cases[] = {
      {"crab angle, compass", {crab}, {{kX0 + 12, kY0 + 40}, {kX0 - 21, kY0 + 60}, {kX0 + 6, kY0 + 25}}, false},
      {"no compass, southbound", {south}, {{kX0 + 12, kY0 + 40}, {kX0 - 21, kY0 + 60}, {kX0 + 6, kY0 + 25}}, true},
      {"90-degree turn", {turn}, {{kX0 - 35, kY0 - 12}, {kX0 - 22, kY0 + 8}, {kX0 + 2, kY0 + 30}, {kX0 - 12, kY0 + 40}}, true},
      {"two crossing passes", {north, east}, {{kX0 + 15, kY0 + 20}, {kX0 - 16, kY0 + 55}, {kX0 + 25, kY0 + 60}}, true},
  };
  for (const Case& c : cases)
    for (const char* useHead : {"1", "0"}) {
      const std::string what = c.what + ", UseHead=" + useHead;
      if (c.what == "crab angle, compass" && useHead[0] == '0') continue;  // the course cannot know the crab
      std::vector<std::string> files;
      for (size_t i = 0; i < c.lines.size(); ++i) {
        files.push_back(dir.file("line" + std::to_string(i) + ".sl2"));
        WriteLine(files.back(), c.lines[i], c.targets, utm);
      }
      job.host.setControl("UseHead", useHead);
      job.host.notes.clear();
      maps::MosaicOptions o;
      o.targetPath = dir.file("out");
      const std::string status = maps::MosaicJob(job.ctx, files, o);
      ASSERT_EQ(status.rfind(" mosaic files successfully created", 0), 0u) << what << ": " << status;
      ExpectTargetsWithin(ReadRaster(dir.file("out/mosaic.tif")), c.targets, 0.3, what);
      long courseNotes = 0;
      for (const std::string& n : job.host.notes) courseNotes += n.find("laid by the course") != std::string::npos;
      EXPECT_EQ(courseNotes, c.saysCourse && useHead[0] == '1' ? 1 : 0) << what;
    }
}

// Ground whose echo falls from about 190 near nadir to 45 at the far range:
// the mean across range varies by a factor of four as recorded, and by at
// most 10 % once evened out by distance or by grazing angle; the table
// beside the mosaic says what was done.
TEST_F(Mosaic, GainNormalisationEvensTheBrightnessAcrossRange) {
  Line line;
  line.x0 = kX0, line.y0 = kY0, line.legs = {Leg{90}}, line.ground = 40, line.nadirGlow = 150;
  WriteLine(dir.file("glow.sl2"), line, {}, utm);
  struct Case {
    maps::GainMode gain;
    std::string header;  // of the table; empty: none written
    double most, least;  // brightest band over darkest
  };
  const Case cases[] = {
      {maps::GainMode::None, "", 3.5, 100},
      {maps::GainMode::Range, "recording,side,distance_from_m,distance_to_m,samples,mean_echo,factor", 1, 1.1},
      {maps::GainMode::Angle, "recording,side,angle_from_deg,angle_to_deg,samples,mean_echo,factor", 1, 1.1},
  };
  const double reach = std::sqrt(kRangeM * kRangeM - kDepthM * kDepthM);
  for (const Case& c : cases) {
    base.gain = c.gain;
    fs::remove_all(dir.file("out"));
    ASSERT_EQ(run({dir.file("glow.sl2")}).rfind(" mosaic files successfully created", 0), 0u);
    const Raster r = ReadRaster(dir.file("out/mosaic.tif"));
    // Mean echo of 1 m bands across the track, both sides, away from the pass's ends.
    std::vector<double> means;
    for (double across = 1; across + 1 < reach; across += 1) {
      double sum = 0;
      long n = 0;
      for (double along = 10; along < 80; along += 0.1)
        for (double side : {-1.0, 1.0})
          for (double d = 0.05; d < 1; d += 0.1)
            if (const uint8_t v = r.at(kX0 + side * (across + d), kY0 + along); v != 0) sum += v, ++n;
      ASSERT_GT(n, 0) << across;
      means.push_back(sum / n);
    }
    const double ratio = *std::max_element(means.begin(), means.end()) / *std::min_element(means.begin(), means.end());
    EXPECT_GE(ratio, c.most) << static_cast<int>(c.gain);
    EXPECT_LE(ratio, c.least) << static_cast<int>(c.gain);
    std::string table;
    ReadWholeFile(dir.file("out/mosaic_gain.csv"), table);
    if (c.header.empty()) {
      EXPECT_FALSE(fs::exists(dir.file("out/mosaic_gain.csv")));
      continue;
    }
    EXPECT_EQ(table.substr(0, table.find("\r\n")), c.header);
    EXPECT_NE(table.find("\r\nglow.sl2,port,"), std::string::npos);
    EXPECT_NE(table.find("\r\nglow.sl2,starboard,"), std::string::npos);
  }
}

// Bright cells (150 or more) within 1.5 m of a place.
long BrightCells(const Raster& r, double x, double y) {
  long n = 0;
  for (double dx = -1.5; dx <= 1.5; dx += 0.1)
    for (double dy = -1.5; dy <= 1.5; dy += 0.1)
      if (std::hypot(dx, dy) <= 1.5 && r.at(x + dx + 0.05, y + dy + 0.05) >= 150) ++n;
  return n;
}

// A target midway between a northbound and a southbound pass, at the same
// range from both, where the seam between them runs: it keeps at least 80 %
// of the pixels one pass alone gives it. The passes' ground differs (40 and
// 100): ranked by grazing angle the seam goes over a few cells, no column
// stepping by more than a third of the difference; with the nearest track
// it is one hard step.
TEST_F(Mosaic, TheTargetBetweenTwoPassesKeepsItsPixelsAndTheSeamIsBlended) {
  const std::vector<Object> targets = {{kX0 + 10, kY0 + 45}};
  WritePass(dir.file("a.sl2"), Pass{kX0, kY0, 0, 1.5, 600, 40}, targets, utm);
  WritePass(dir.file("b.sl2"), Pass{kX0 + 20, kY0 + 90, kPi, 1.5, 600, 100}, targets, utm);
  base.gain = maps::GainMode::None;
  ASSERT_EQ(run({dir.file("a.sl2")}).rfind(" mosaic files successfully created", 0), 0u);
  const long alone = BrightCells(ReadRaster(dir.file("out/mosaic.tif")), kX0 + 10, kY0 + 45);
  ASSERT_GT(alone, 80);
  for (const maps::OverlapRule rule : {maps::OverlapRule::Rank, maps::OverlapRule::Nearest}) {
    base.overlap = rule;
    const bool nearest = rule == maps::OverlapRule::Nearest;
    ASSERT_EQ(run({dir.file("a.sl2"), dir.file("b.sl2")}).rfind(" mosaic files successfully created", 0), 0u);
    const Raster both = ReadRaster(dir.file("out/mosaic.tif"));
    EXPECT_GE(BrightCells(both, kX0 + 10, kY0 + 45), 0.8 * alone) << "alone " << alone << ", nearest " << nearest;
    // Mean of each 0.1 m column from 7 to 13 m east, away from the target.
    std::vector<double> columns;
    for (int c = 70; c <= 130; ++c) {
      double sum = 0;
      long n = 0;
      for (double y = 10; y < 35; y += 0.1) sum += both.at(kX0 + c / 10.0 + 0.05, kY0 + y), ++n;
      columns.push_back(sum / n);
    }
    double step = 0;
    for (size_t k = 1; k < columns.size(); ++k) step = std::max(step, std::abs(columns[k] - columns[k - 1]));
    const double total = std::abs(columns.back() - columns.front());
    EXPECT_GT(total, 50) << nearest;
    if (nearest) EXPECT_GT(step, 0.8 * total);
    else EXPECT_LT(step, total / 3);
  }
}

// Web Mercator metres of a place.
void ToWebMercator(double lonDeg, double latDeg, double& x, double& y) {
  constexpr double kR = 6378137, kPiExact = 3.141592653589793;
  x = kR * lonDeg * kPiExact / 180;
  y = kR * std::log(std::tan(kPiExact / 4 + latDeg * kPiExact / 360));
}

// The target of a pass at 55 N: in the zoom-20 tile that holds it, where
// it is (XYZ folder and MBTiles, read through GDAL); the KMZ's cells as
// large as the GeoTIFF's on the ground.
TEST_F(Mosaic, WebTilesHoldTheTargetWhereItIsAndTheOverlayKeepsTheCellSize) {
  const Object target{kX0 + 12, kY0 + 40};
  WritePass(dir.file("north.sl2"), Pass{kX0, kY0, 0}, {target}, utm);
  double lon = target.x, lat = target.y;
  utm.toDegrees(lon, lat);
  double mx = 0, my = 0;
  ToWebMercator(lon, lat, mx, my);
  constexpr double kHalf = 20037508.342789244;
  const double res = 2 * kHalf / 256 / (1 << 20);
  const long tx = static_cast<long>(std::floor((mx + kHalf) / (256 * res)));
  const long ty = static_cast<long>(std::floor((kHalf - my) / (256 * res)));
  const double px = (mx + kHalf) / res - tx * 256.0, py = (kHalf - my) / res - ty * 256.0;
  // Centre of the bright pixels of band 1 (grey) within 3 m, against the target's pixel.
  const auto expectTarget = [&](const Raster& r, double atX, double atY, const std::string& what) {
    ASSERT_GT(r.width, 0) << what;
    double sx = 0, sy = 0;
    long n = 0;
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x)
        if (r.pixel(x, y) >= 150 && r.pixel(x, y, r.bands - 1) != 0 && std::hypot(x + 0.5 - atX, y + 0.5 - atY) * res < 3)
          sx += x + 0.5, sy += y + 0.5, ++n;
    ASSERT_GT(n, 20) << what;
    // 0.3 m on the ground is 0.3 / cos(latitude) web Mercator metres.
    EXPECT_LT(std::hypot(sx / n - atX, sy / n - atY) * res * std::cos(lat * kPi / 180), 0.3) << what;
  };

  base.tiles = maps::TileFormat::Xyz;
  ASSERT_EQ(run({dir.file("north.sl2")}).rfind(" mosaic files successfully created", 0), 0u);
  const std::string tile = "out/mosaic_tiles/20/" + std::to_string(tx) + "/" + std::to_string(ty) + ".png";
  const Raster xyz = ReadRaster(dir.file(tile));
  EXPECT_EQ(xyz.bands, 2) << tile;
  expectTarget(xyz, px, py, tile);
  // Down to the zoom where the pass fits one tile: that zoom has one tile.
  int fewest = 99;
  size_t single = 0;
  for (int z = 20; z >= 0; --z) {
    const fs::path folder = dir.file("out/mosaic_tiles/" + std::to_string(z));
    if (!fs::exists(folder)) continue;
    fewest = z;
    single = 0;
    for (const auto& column : fs::directory_iterator(folder))
      for (const auto& f : fs::directory_iterator(column.path())) single += f.path().extension() == ".png";
  }
  EXPECT_LT(fewest, 20);
  EXPECT_EQ(single, 1u);
  // A second run replaces the folder.
  ASSERT_EQ(run({dir.file("north.sl2")}).rfind(" mosaic files successfully created", 0), 0u);
  EXPECT_TRUE(fs::exists(dir.file(tile)));

  base.tiles = maps::TileFormat::MbTiles;
  ASSERT_EQ(run({dir.file("north.sl2")}).rfind(" mosaic files successfully created", 0), 0u);
  const ToolRun info = RunTool("gdalinfo " + Quoted(dir.file("out/mosaic.mbtiles")));
  EXPECT_EQ(info.exitCode, 0) << info.output;
  EXPECT_NE(info.output.find("ZOOM_LEVEL=20"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("minzoom=" + std::to_string(fewest)), std::string::npos) << info.output;
  const Raster mb = ReadRaster(dir.file("out/mosaic.mbtiles"));
  expectTarget(mb, (mx - mb.gt[0]) / res, (my - mb.gt[3]) / -res, "mbtiles");
  EXPECT_NEAR(mb.gt[1], res, 1e-9);

  const Raster kmz = ReadRaster(dir.file("out/mosaic.kmz"));
  double eastM = 0, northM = 0;
  maps::MetresPerDegree(lat, eastM, northM);
  EXPECT_NEAR(kmz.gt[1] * eastM, 0.1, 0.02);
  EXPECT_NEAR(-kmz.gt[5] * northM, 0.1, 0.02);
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
      {{"down.sl2"}, " ! no scans of channel 5 (Sidescan) in " + dir.file("down.sl2") + "; channels found: 2 (Downscan)"},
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
    // Depth at the middle of the sample. The bright band spans 4.7 to 5.3 m: 24 samples at a 10 m
    // range, 12 at 20 m.
    const double m = rangeM * (j + 0.5) / 400;
    f.samples[j] = std::abs(m - 5) < 0.3 ? 255 : 20;
  }
  return f;
}

TEST(SonarImage, DownscanColumnsShareOneDepthScaleAcrossRangeChangesAndSplit) {
  TempDir dir;
  // The depth scale takes its width from each picture, so the first is full with ten scans left
  // over for a second.
  const int scans = maps::kImageMaxSide - maps::kDepthScaleWidth + 10;
  slb::RecordingBuilder b(2);
  for (int k = 0; k < scans; ++k) b.add(DownscanScan(k, k < scans / 2 ? 10 : 20));
  b.writeTo(dir.file("trip.sl2"));
  TestJob job;
  // The same 30 is passed to EchoGrey below; the expected greys depend on it.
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
    // Three columns in from the right edge is still a scan in the second picture, which holds only
    // ten.
    const int x = r->width - 3;
    // At 0.05 m a row the bright band covers rows 94 to 105. Row 96 is inside it and clear of the
    // blue depth mark at row 100; row 90 is water.
    EXPECT_EQ(r->pixel(x, bottomRow - 4, 0), EchoGrey(255, 30)) << "bottom";
    EXPECT_EQ(r->pixel(x, bottomRow - 10, 0), EchoGrey(20, 30)) << "water";
  }
  const int x = maps::kDepthScaleWidth + 5;  // a 10 m scan: nothing beyond its range
  // Row 300 is 15 m down on the shared 20 m scale, past the end of this scan, and must stay white.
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

// With the marks' legend at the strip's right end, a time label that would
// run under it is left out: no label is drawn cut in two.
TEST(SonarImage, MarksLegendCutsNoTimeLabel) {
  TempDir dir;
  constexpr int kScans = 400;
  slb::RecordingBuilder b(2);
  for (int k = 0; k < kScans; ++k) {
    slb::FrameSpec f = DownscanScan(k, 12);
    f.channel = 0;
    f.frequency = 0;
    b.add(f);
  }
  b.writeTo(dir.file("strip.sl2"));
  TestJob job;
  maps::ImageOptions o;
  o.channel = 0;
  o.marks = true;
  o.targetPath = dir.path();
  ASSERT_EQ(maps::ImageJob(job.ctx, dir.file("strip.sl2"), o).rfind(" pictures successfully created", 0), 0u);
  const Raster r = ReadRaster(dir.file("strip_001.png"));
  ASSERT_EQ(r.width, maps::kDepthScaleWidth + kScans);
  const int legendBox = r.width - 15 * maps::Canvas::kCharWidth - 4;
  const int labelWidth = maps::Canvas::TextWidth("00:00:00", maps::Canvas::kTextScale);
  const auto black = [&](int x, int y) { return r.pixel(x, y, 0) == 0 && r.pixel(x, y, 1) == 0 && r.pixel(x, y, 2) == 0; };
  int near = 0;
  for (int x = maps::kDepthScaleWidth; x < legendBox; ++x) {
    if (!black(x, maps::kTopStrip - 1) || x + 2 + labelWidth <= legendBox) continue;  // no tick, or room
    ++near;
    for (int y = 2; y < 2 + maps::Canvas::kCharHeight; ++y)
      for (int lx = x + 2; lx < legendBox; ++lx) EXPECT_FALSE(black(lx, y)) << "tick " << x << " at " << lx << "," << y;
  }
  EXPECT_GT(near, 0) << "no time mark near the legend: the case tests nothing";
}

// Ink (black) pixels of a grey picture in a box.
long Ink(const Raster& r, int x0, int y0, int x1, int y1) {
  long n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += r.pixel(x, y) == 0;
  return n;
}

// Port on the left, strong echoes bright as in the mosaic, the side words
// over the halves in the job's language, and the last time mark's label
// (5 rows from the bottom) whole inside the picture.
TEST(SonarImage, SidescanRowsHavePortOnTheLeftStrongEchoesBrightAndTheirLabelsInside) {
  TempDir dir;
  slb::RecordingBuilder b(2);
  constexpr int kScans = 130;
  for (int k = 0; k < kScans; ++k) {
    slb::FrameSpec f;
    f.channel = 5;
    f.frameIndex = k;
    f.upperLimitFt = -100, f.lowerLimitFt = 100;
    f.elapsedMs = 7500 + k * 100;  // marks every 10 s: at scans 25 and 125
    f.samples.assign(600, 10);
    std::fill(f.samples.begin(), f.samples.begin() + 100, 200);  // far port
    b.add(f);
  }
  b.writeTo(dir.file("side.sl2"));
  struct Case {
    int32_t lang;
    std::string port, starboard;
  };
  for (const Case& c : {Case{1033, "port", "starboard"}, Case{1049, "левый борт", "правый борт"},
                        Case{1031, "Backbord", "Steuerbord"}}) {
    TestJob job;
    job.msg.apply(c.lang);
    maps::ImageOptions o;
    o.channel = 5;
    o.targetPath = dir.path();
    o.targetName = "s";
    const std::string status = maps::ImageJob(job.ctx, dir.file("side.sl2"), o);
    ASSERT_NE(status.rfind(" ! ", 0), 0u) << status;
    const Raster r = ReadRaster(dir.file("s_001.png"));
    ASSERT_EQ(r.bands, 1);
    EXPECT_EQ(r.width, maps::kTimeScaleWidth + 600);
    EXPECT_EQ(r.height, maps::kTopStrip + kScans);
    EXPECT_EQ(r.pixel(maps::kTimeScaleWidth + 10, maps::kTopStrip + 5), 255 - EchoGrey(200, 0));
    EXPECT_EQ(r.pixel(r.width - 10, maps::kTopStrip + 5), 255 - EchoGrey(10, 0));
    EXPECT_GT(r.pixel(maps::kTimeScaleWidth + 10, maps::kTopStrip + 5), r.pixel(r.width - 10, maps::kTopStrip + 5));
    // The words as the canvas draws them, at the ends of the top strip.
    std::vector<uint8_t> strip(static_cast<size_t>(r.width) * maps::kTopStrip, 255);
    maps::Canvas canvas(strip.data(), r.width, maps::kTopStrip, 1);
    const uint8_t ink[3] = {0, 0, 0};
    const int portX = maps::kTimeScaleWidth + 4;
    const int starboardX = r.width - 4 - maps::Canvas::TextWidth(c.starboard, maps::Canvas::kTextScale);
    canvas.text(portX, 2, c.port, ink);
    canvas.text(starboardX, 2, c.starboard, ink);
    const auto same = [&](int x0, int x1) {
      for (int y = 2; y < 2 + maps::Canvas::kCharHeight; ++y)
        for (int x = x0; x < x1; ++x)
          if ((strip[static_cast<size_t>(y) * r.width + x] == 0) != (r.pixel(x, y) == 0)) return false;
      return true;
    };
    EXPECT_TRUE(same(portX, portX + maps::Canvas::TextWidth(c.port, maps::Canvas::kTextScale))) << c.port;
    EXPECT_TRUE(same(starboardX, r.width)) << c.starboard;
    EXPECT_GT(Ink(r, portX, 2, portX + 40, 16), 20) << c.port;
    // Both time labels whole: as many dots as the canvas draws for them.
    const auto dots = [&](const std::string& text) {
      std::vector<uint8_t> px(200 * maps::Canvas::kCharHeight, 255);
      maps::Canvas scratch(px.data(), 200, maps::Canvas::kCharHeight, 1);
      scratch.text(0, 0, text, ink);
      return static_cast<long>(std::count(px.begin(), px.end(), 0));
    };
    const int labelRight = maps::kTimeScaleWidth - 6;
    const int first = maps::kTopStrip + 25, last = r.height - maps::Canvas::kCharHeight;
    EXPECT_EQ(Ink(r, 0, first, labelRight, first + maps::Canvas::kCharHeight), dots("00:00:10"));
    EXPECT_EQ(Ink(r, 0, last, labelRight, r.height), dots("00:00:20"));
  }
}

TEST(SonarImage, NamesNumberThePicturesInOrder) {
  EXPECT_EQ(maps::PictureName("trip", 0, 2), "trip_001.png");
  // The index counts from 0 and the number from 1. Three digits are the least, and 1234 takes
  // four.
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
  // The mixed case of Downscan checks that the option accepts it. Each channel also names its own
  // picture, so the three runs don't overwrite each other.
  for (const char* channel : {"primary", "Downscan", "sidescan"}) {
    const ToolRun image = RunTool(cli + " image --channel " + channel + " --target-name " + channel + " --target-path " +
                                  Quoted(dir.path()) + " " + Quoted(path));
    EXPECT_EQ(image.exitCode, 0) << image.output;
    EXPECT_NE(image.output.find(" pictures successfully created, scans 223, pictures 1"), std::string::npos)
        << image.output;
    EXPECT_GT(ReadRaster(dir.file(std::string(channel) + "_001.png")).width, 0) << channel;
  }
}

// A log given to image or mosaic is named as no recording; nothing is written.
TEST(ImageryCommands, ALogIsNoRecording) {
  TempDir dir;
  const std::string cli = Quoted(SONDREX_CLI_PATH);
  WriteFile(dir.file("track.csv"), "lat,lon,depth\r\n55.1,37.2,3.4\r\n");
  for (const char* command : {"image", "mosaic"}) {
    const ToolRun r = RunTool(cli + " " + command + " --target-path " + Quoted(dir.file("out")) + " " +
                              Quoted(dir.file("track.csv")));
    EXPECT_EQ(r.exitCode, 1) << command << ": " << r.output;
    EXPECT_NE(r.output.find(dir.file("track.csv") + ": not an SL2/SL3 recording"), std::string::npos) << r.output;
    EXPECT_TRUE(!std::filesystem::exists(dir.file("out")) || std::filesystem::is_empty(dir.file("out"))) << command;
  }
}

// A recording without the channel asked for: each command names it and those
// found in its own terms, mosaic (no --channel, Sidescan alone) by the names.
TEST(ImageryCommands, NoScansOfTheChannelInTheCommandsTerms) {
  TempDir dir;
  slb::RecordingBuilder downscan(2);
  slb::FrameSpec f;
  f.channel = 2;
  f.samples.assign(100, 20);
  f.gridEasting = 4000000, f.gridNorthing = 7000000;
  downscan.add(f).add(f).writeTo(dir.file("down.sl2"));
  const struct {
    std::string command, said;
  } cases[] = {
      {"mosaic", "no scans of channel 5 (Sidescan) in " + dir.file("down.sl2") + "; channels found: 2 (Downscan)"},
      {"image --channel sidescan", "no scans of channel 5 (--channel sidescan) in " + dir.file("down.sl2") +
                                       "; channels found: --channel downscan"},
  };
  for (const auto& c : cases) {
    const ToolRun r = RunTool(Quoted(SONDREX_CLI_PATH) + " " + c.command + " --target-path " + Quoted(dir.file("out")) +
                              " " + Quoted(dir.file("down.sl2")));
    EXPECT_EQ(r.exitCode, 1) << c.command << ": " << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << c.command << ": " << r.output;
  }
}

// The mosaic's choices from the command line, in any letter case, reach the job.
TEST(ImageryCommands, MosaicChoicesReachTheJob) {
  TempDir dir;
  const UtmFrame utm{kEpsg};
  WritePass(dir.file("north.sl2"), Pass{kX0, kY0, 0, 1.5, 100}, {}, utm);
  const ToolRun r = RunTool(Quoted(SONDREX_CLI_PATH) + " mosaic --gain RANGE --overlap Nearest --tiles XYZ --target-path " +
                            Quoted(dir.file("out")) + " " + Quoted(dir.file("north.sl2")));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::string table;
  ReadWholeFile(dir.file("out/mosaic_gain.csv"), table);
  EXPECT_EQ(table.rfind("recording,side,distance_from_m,", 0), 0u) << table.substr(0, 80);
  EXPECT_TRUE(fs::is_directory(dir.file("out/mosaic_tiles/20"))) << r.output;
  const ToolRun none = RunTool(Quoted(SONDREX_CLI_PATH) + " mosaic --gain none --target-path " + Quoted(dir.file("none")) +
                               " " + Quoted(dir.file("north.sl2")));
  ASSERT_EQ(none.exitCode, 0) << none.output;
  EXPECT_FALSE(fs::exists(dir.file("none/mosaic_gain.csv")));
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
      {"mosaic --gain loud x.sl2", "--gain: none, range or angle, not loud"},
      {"mosaic --overlap best x.sl2", "--overlap: grazing or nearest, not best"},
      {"mosaic --tiles png x.sl2", "--tiles: xyz or mbtiles, not png"},
      {"mosaic", "FILE"},
      {"image --target-name '' x.sl2", "--target-name is empty"},
  };
  for (const Case& c : cases) {
    const ToolRun r = RunTool(cli + " " + c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args << ": " << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << ": " << r.output;
    // Named by its command, as every usage error of sondrex-cli is.
    const std::string command = c.args.substr(0, c.args.find(' '));
    EXPECT_EQ(r.output.rfind("sondrex-cli " + command + ": ", 0), 0u) << c.args << ": " << r.output;
  }
  const ToolRun help = RunTool(cli + " --help");
  EXPECT_NE(help.output.find("sondrex-cli mosaic [OPTIONS] FILE..."), std::string::npos) << help.output;
}

}  // namespace
}  // namespace sondrex::test
