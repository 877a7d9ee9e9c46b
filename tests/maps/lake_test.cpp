// The map of a synthetic lake of known depth, and every output file read by a
// real client: gdalinfo, ogrinfo, mkgmap, our MP job and an image reader.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include "maps/map_fixture.h"
#include "support/test_host.h"

namespace sondrex::test {
namespace {

namespace fs = std::filesystem;

// A round lake in Tasmania (UTM zone 55 south): a bowl 10 m deep within
// 200 m of its centre, on a flat 0.5 m shelf that the track also covers.
constexpr int kEpsg = 32755;
constexpr double kCentreX = 520000, kCentreY = 5252000;  // metres
// The bowl's depth is added to the shelf's, so the centre lies 10.5 m down.
constexpr double kBowlM = 200, kShelfM = 0.5, kBowlDepthM = 10;
constexpr double kHalfSideM = 260;  // the track covers this square around the centre
// A point midway between two lines is 10 m from both, well under kReachM, so the whole square
// should be filled without holes.
constexpr double kLineGapM = 20, kAlongM = 2;
// Greatest distance in metres from a track point at which the grid test expects a cell to hold a
// depth.
constexpr double kReachM = 20;

// Depth is a raised cosine of the distance r from the centre: 10.5 m at r = 0, 5.5 m at 100 m, and
// 0.5 m at 200 m, where it joins the shelf without a step. The tests use it as the truth for any
// easting and northing in metres.
double LakeDepthM(double x, double y) {
  const double r = std::hypot(x - kCentreX, y - kCentreY);
  if (r >= kBowlM) return kShelfM;
  return kShelfM + kBowlDepthM * (1 + std::cos(M_PI * r / kBowlM)) / 2;
}

struct Track {
  std::vector<double> lineY;               // northing of each line
  // Ascending order is what NearestTrackPointM's binary search relies on, whichever way the boat
  // ran the line.
  std::vector<std::vector<double>> lineX;  // eastings along it, ascending
  size_t points = 0;
};

// The boat's lawnmower track, written as a point file of ours (lat,lon,depth,time).
Track WriteSurvey(const std::string& path, const UtmFrame& frame) {
  Track t;
  std::string text;
  char line[160];
  int k = 0;
  // The 1e-6 slack keeps the last line in if the running sum lands a hair over the edge. That
  // gives 27 lines (520 / 20 + 1) of 261 points (520 / 2 + 1), 7047 in all.
  for (double y = kCentreY - kHalfSideM; y <= kCentreY + kHalfSideM + 1e-6; y += kLineGapM, ++k) {
    std::vector<double> xs;
    for (double x = kCentreX - kHalfSideM; x <= kCentreX + kHalfSideM + 1e-6; x += kAlongM) xs.push_back(x);
    // Odd lines run from east to west, so the points in the file follow one continuous path.
    if (k % 2) std::reverse(xs.begin(), xs.end());
    t.lineY.push_back(y);
    t.lineX.emplace_back();
    for (double x : xs) {
      // toDegrees converts in place: easting becomes longitude and northing latitude. The file
      // then takes latitude first, with depth rounded to the centimetre.
      double lon = x, lat = y;
      frame.toDegrees(lon, lat);
      std::snprintf(line, sizeof line, "%.9f,%.9f,%.2f,2024-08-05T10:00:00\r\n", lat, lon, LakeDepthM(x, y));
      text += line;
      t.lineX.back().push_back(x);
      ++t.points;
    }
    // Reversed lines went in descending, so restore the order the search needs.
    std::sort(t.lineX.back().begin(), t.lineX.back().end());
  }
  WriteFile(path, text);
  return t;
}

// Finds the distance from (x, y) to the closest sounding, not to the line between soundings. It
// returns infinity for a track without points.
double NearestTrackPointM(const Track& t, double x, double y) {
  double best = INFINITY;
  for (size_t k = 0; k < t.lineY.size(); ++k) {
    const double dy = std::abs(t.lineY[k] - y);
    // Every point of this line is at least dy away, so it cannot beat the best so far.
    if (dy > best) continue;
    const auto& xs = t.lineX[k];
    const auto it = std::lower_bound(xs.begin(), xs.end(), x);
    // Only the neighbours on either side of x can be nearest. Before the first point just that one
    // is tried; past the last, `it` is the end and only the point before it is measured.
    for (auto j = it == xs.begin() ? it : it - 1; j != xs.end() && j <= it; ++j) best = std::min(best, std::hypot(*j - x, dy));
  }
  return best;
}

// Takes the text between the 15-character label and the end of its line, so "Feature Count: 7047"
// gives "7047". A missing label gives an empty string, which matches no count.
std::string FeatureCount(const ToolRun& r) {
  const size_t at = r.output.find("Feature Count: ");
  return at == std::string::npos ? "" : r.output.substr(at + 15, r.output.find('\n', at) - at - 15);
}

struct Contour {
  double depth;
  std::vector<double> lon, lat;
};

// Returns the contours in file order, with X as longitude and Y as latitude, or an empty vector if
// the file does not open. The points are copied out because the geometry belongs to its feature.
std::vector<Contour> ReadContours(const std::string& path) {
  std::vector<Contour> out;
  GDALDataset* ds = GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR);
  if (!ds) return out;
  OGRLayer* layer = ds->GetLayer(0);
  for (auto& f : *layer) {
    const OGRLineString* ls = f->GetGeometryRef()->toLineString();
    Contour c{f->GetFieldAsDouble("depth"), {}, {}};
    for (int i = 0; i < ls->getNumPoints(); ++i) c.lon.push_back(ls->getX(i)), c.lat.push_back(ls->getY(i));
    out.push_back(std::move(c));
  }
  GDALClose(ds);
  return out;
}

// The survey is written and mapped once for the whole suite, and the tests only read the results.
// Each test first asserts run_.exitCode, since the output files mean nothing after a failed run.
class LakeMap : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    GDALAllRegister();
    dir_ = new TempDir;
    frame_ = new UtmFrame(kEpsg);
    // Needs frame_ already built, and must write lake.csv before the command below reads it.
    track_ = WriteSurvey(dir_->file("lake.csv"), *frame_);
    run_ = RunCli("map --target-path " + Quoted(dir_->file("out")) + " " + Quoted(dir_->file("lake.csv")));
  }
  static void TearDownTestSuite() {
    delete frame_;
    delete dir_;
  }
  static std::string Out(const std::string& name) { return dir_->file("out/" + name); }

  static TempDir* dir_;
  static UtmFrame* frame_;
  static Track track_;
  static CliRun run_;
};
TempDir* LakeMap::dir_ = nullptr;
UtmFrame* LakeMap::frame_ = nullptr;
Track LakeMap::track_;
CliRun LakeMap::run_;

TEST_F(LakeMap, GridMeetsTheKnownBottomWithinReachOnly) {
  ASSERT_EQ(run_.exitCode, 0) << run_.output;
  // rfind from position 0 matches only at the start of the line, so the number of cells that
  // follows is left open.
  EXPECT_EQ(LastLine(run_.output).rfind(" map files successfully created, points " + std::to_string(track_.points) + ", cells with depth ", 0), 0u)
      << run_.output;
  GDALDataset* ds = GDALDataset::Open(Out("map.tif").c_str(), GDAL_OF_RASTER);
  ASSERT_NE(ds, nullptr);
  // Depth, uncertainty, trips, contributor.
  ASSERT_EQ(ds->GetRasterCount(), 4);
  GDALRasterBand* band = ds->GetRasterBand(1);
  EXPECT_EQ(band->GetRasterDataType(), GDT_Float32);
  int hasNoData = 0;
  const double noData = band->GetNoDataValue(&hasNoData);
  ASSERT_TRUE(hasNoData);
  ASSERT_STREQ(ds->GetSpatialRef()->GetAuthorityCode(nullptr), "32755");
  double gt[6];
  ds->GetGeoTransform(gt);
  EXPECT_EQ(gt[1], 2.0);
  // A negative row step means north is up: row 0 is the northernmost, and y falls by 2 m with each
  // row.
  EXPECT_EQ(gt[5], -2.0);
  const int w = ds->GetRasterXSize(), h = ds->GetRasterYSize();
  std::vector<float> cells(static_cast<size_t>(w) * h);
  ASSERT_EQ(band->RasterIO(GF_Read, 0, 0, w, h, cells.data(), w, h, GDT_Float32, 0, 0, nullptr), CE_None);
  GDALClose(ds);

  double sumSq = 0;
  long filled = 0, withinReach = 0, withinMissing = 0, beyondFilled = 0;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      // The half steps move from a cell's corner to its centre, where its depth is compared.
      const double x = gt[0] + (c + 0.5) * gt[1], y = gt[3] + (r + 0.5) * gt[5];
      const float d = cells[static_cast<size_t>(r) * w + c];
      const bool has = d != noData;
      const double reach = NearestTrackPointM(track_, x, y);
      // Centres within a centimetre of the reach may fall either way.
      if (reach < kReachM - 0.01) {
        ++withinReach;
        withinMissing += !has;
      } else if (reach > kReachM + 0.01) {
        beyondFilled += has;
      }
      if (has) {
        ++filled;
        sumSq += (d - LakeDepthM(x, y)) * (d - LakeDepthM(x, y));
      }
    }
  // With no filled cell this is 0 / 0, and the NaN fails the limit below instead of passing as a
  // perfect fit.
  const double rms = std::sqrt(sumSq / static_cast<double>(filled));
  std::cout << "lake: " << track_.points << " points, " << w << " x " << h << " cells, " << filled
            << " with depth, RMS error " << rms * 100 << " cm, within reach " << withinReach << " (missing "
            << withinMissing << "), beyond reach with depth " << beyondFilled << "\n";
  RecordProperty("rms_cm", std::to_string(rms * 100));
  EXPECT_LE(rms, 0.05);
  // Guards against an empty comparison. The square widened by 20 m covers about 313,000 square
  // metres, or some 78,000 cells of 4 square metres.
  EXPECT_GT(withinReach, 70000);
  EXPECT_EQ(withinMissing, 0);
  EXPECT_EQ(beyondFilled, 0);
}

TEST_F(LakeMap, GisClientsReadEveryFileWithItsSystemAndCounts) {
  ASSERT_EQ(run_.exitCode, 0) << run_.output;
  const ToolRun tif = RunTool("gdalinfo " + Quoted(Out("map.tif")));
  ASSERT_EQ(tif.exitCode, 0) << tif.output;
  EXPECT_NE(tif.output.find("WGS 84 / UTM zone 55S"), std::string::npos) << tif.output;
  EXPECT_NE(tif.output.find("Type=Float32"), std::string::npos);
  EXPECT_NE(tif.output.find("NoData Value=-9999"), std::string::npos);

  const std::vector<Contour> contours = ReadContours(Out("map_contours.geojson"));
  // Whole metres from 1 to 10 all lie between the 0.5 m shelf and the 10.5 m centre, so at least
  // one contour is due for each.
  ASSERT_GE(contours.size(), 10u);
  // The GeoJSON count is the yardstick for the GeoPackage and GPX layers, which must hold the same
  // number of features.
  const std::string lines = std::to_string(contours.size());
  const ToolRun points = RunTool("ogrinfo -so " + Quoted(Out("map.gpkg")) + " points");
  EXPECT_EQ(FeatureCount(points), std::to_string(track_.points)) << points.output;
  EXPECT_NE(points.output.find("WGS 84 / UTM zone 55S"), std::string::npos);
  EXPECT_NE(points.output.find("depth: Real"), std::string::npos);
  const ToolRun gpkg = RunTool("ogrinfo -so " + Quoted(Out("map.gpkg")) + " contours");
  EXPECT_EQ(FeatureCount(gpkg), lines) << gpkg.output;
  EXPECT_NE(gpkg.output.find("WGS 84 / UTM zone 55S"), std::string::npos);
  EXPECT_NE(gpkg.output.find("depth: Real"), std::string::npos);
  const ToolRun json = RunTool("ogrinfo -so " + Quoted(Out("map_contours.geojson")) + " contours");
  EXPECT_EQ(FeatureCount(json), lines) << json.output;
  EXPECT_NE(json.output.find("ID[\"EPSG\",4326]"), std::string::npos) << json.output;
  const ToolRun gpx = RunTool("ogrinfo -so " + Quoted(Out("map.gpx")) + " tracks");
  EXPECT_EQ(FeatureCount(gpx), lines) << gpx.output;

  // Each contour runs where the known bottom has its depth, at whole metres.
  for (const Contour& c : contours) {
    EXPECT_EQ(c.depth, std::round(c.depth));
    // Every seventh vertex is enough of a sample and keeps the loop short.
    for (size_t i = 0; i < c.lon.size(); i += 7) {
      double x = c.lon[i], y = c.lat[i];
      ASSERT_TRUE(frame_->toMetres(x, y));
      // The bowl's steepest slope is about 0.08 m per metre, at r = 100, so 0.15 m of depth allows
      // a line to stray some 2 m sideways there.
      ASSERT_NEAR(LakeDepthM(x, y), c.depth, 0.15) << c.lon[i] << "," << c.lat[i];
    }
  }
}

TEST_F(LakeMap, MkgmapCompilesTheMpAndOurMpJobReadsTheContoursBack) {
  ASSERT_EQ(run_.exitCode, 0) << run_.output;
  // The cd makes the relative output directory land inside the temporary one, where the loop below
  // looks for it.
  const ToolRun gmap = RunTool("cd " + Quoted(dir_->path()) + " && mkgmap --output-dir=garmin " + Quoted(Out("map.mp")));
  ASSERT_EQ(gmap.exitCode, 0) << gmap.output;
  // The unit draws what the tile's RGN holds: every contour, some 10 bytes
  // each at least, beyond the RGN's own header.
  const std::vector<Contour> drawn = ReadContours(Out("map_contours.geojson"));
  // Stays -1 if no tile image is found, which fails the size check. The cast to long there keeps
  // that comparison signed.
  long rgn = -1;
  for (const auto& e : fs::directory_iterator(dir_->file("garmin")))
    if (e.path().extension() == ".img" && e.path().stem() != "osmmap") rgn = GarminRgnBodyBytes(ReadFile(e.path().string()));
  EXPECT_EQ(gmap.output.find("cannot be written"), std::string::npos) << gmap.output;
  EXPECT_GE(rgn, static_cast<long>(10 * drawn.size())) << rgn;

  const CliRun back = RunCli(Quoted(Out("map.mp")));
  ASSERT_EQ(back.exitCode, 0) << back.output;
  const std::vector<std::string> lines = NonEmptyLines(ReadFile(Out("map.txt")));
  const std::vector<Contour> contours = ReadContours(Out("map_contours.geojson"));
  // Runs on across contours, so the text file must list every vertex in the same order as the
  // GeoJSON, one per line.
  size_t n = 0;
  for (const Contour& c : contours) {
    for (size_t i = 0; i < c.lon.size(); ++i, ++n) {
      // Stops before lines[n] would read past the end when the text file is too short.
      ASSERT_LT(n, lines.size());
      const std::vector<std::string> f = CommaFields(lines[n]);
      ASSERT_EQ(f.size(), 3u) << lines[n];
      // 2e-7 degrees of latitude is about 2 cm on the ground.
      EXPECT_NEAR(std::stod(f[0]), c.lat[i], 2e-7) << lines[n];
      EXPECT_NEAR(std::stod(f[1]), c.lon[i], 2e-7) << lines[n];
      EXPECT_EQ(std::stod(f[2]), c.depth) << lines[n];
    }
  }
  // Catches surplus lines after the last contour, which the loop would not see.
  EXPECT_EQ(n, lines.size());
}

TEST_F(LakeMap, PictureOpensInAnImageReader) {
  ASSERT_EQ(run_.exitCode, 0) << run_.output;
  const ToolRun id = RunTool("identify " + Quoted(Out("map.png")));
  ASSERT_EQ(id.exitCode, 0) << id.output;
  EXPECT_NE(id.output.find(" PNG "), std::string::npos) << id.output;
  // The map part is as wide as the grid (282 cells of 2 m, two pixels each),
  // the legend beside it (90 dots of 2 pixels at this size).
  GDALDataset* tif = GDALDataset::Open(Out("map.tif").c_str(), GDAL_OF_RASTER);
  ASSERT_NE(tif, nullptr);
  const int cells = tif->GetRasterXSize();
  GDALClose(tif);
  // stoi stops at the "x" of the size, so "744x" and whatever follows gives 744, which is 282 * 2
  // + 180.
  const int width = std::stoi(id.output.substr(id.output.find(" PNG ") + 5));
  EXPECT_EQ(width, cells * 2 + 180) << id.output;
}

}  // namespace
}  // namespace sondrex::test
