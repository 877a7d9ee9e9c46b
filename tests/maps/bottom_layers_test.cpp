// The bottom layers of whole recordings: each point's values from its
// position, and the sample lake's weed beds and hard and soft patches found
// on the maps where the generator put them.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include "maps/bottom_layers.h"
#include "maps/map_fixture.h"
#include "slbuilder/sample_survey.h"
#include "slbuilder/sl_builder.h"
#include "support/test_host.h"

namespace sondrex::test {
namespace {

using maps::DepthPoint;
using maps::PositionBottom;

// Only the hardness is set; in the tests below it serves as a tag that tells which position a
// point was given.
PositionBottom At(double lat, double lon, double hardness) {
  PositionBottom p;
  p.latDeg = lat, p.lonDeg = lon;
  p.values.hardness = hardness;
  return p;
}

// About 1.1 m of latitude a step.
constexpr double kStepDeg = 0.00001;

TEST(AttachBottom, EachPointTakesItsPositionInOrder) {
  // The boat passes the same place twice: the second pass's point gets the second pass's value.
  const std::vector<PositionBottom> positions = {At(55, 37, 0.1), At(55 + kStepDeg, 37, 0.2),
                                                 At(55 + 2 * kStepDeg, 37, 0.3), At(55 + kStepDeg, 37, 0.7),
                                                 At(55, 37, 0.9)};
  std::vector<DepthPoint> points = {{55, 37, 3}, {55 + 2 * kStepDeg, 37, 3}, {55 + 2 * kStepDeg, 37, 3},
                                    {55 + kStepDeg, 37, 3}, {55, 37, 3}, {56, 37, 3}};
  maps::AttachBottom(positions, points.begin(), points.end());
  // Point 3 lies exactly on positions 1 and 3, so distance alone can't choose between 0.2 and 0.7.
  // It gets 0.7 because the point before it already took position 2. Points 1 and 2 are equal and
  // share position 2, so a position is not used up by its first point.
  const double expected[] = {0.1, 0.3, 0.3, 0.7, 0.9};
  for (size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(points[i].bottom.hardness, expected[i]) << i;
  // Nowhere near any position: no values.
  EXPECT_FALSE(maps::Measured(points[5].bottom.hardness));
}

TEST(AttachBottom, TheNearestWithinTheTolerance) {
  // A point of the other channel lies a few centimetres from its position, a metre from the next.
  const std::vector<PositionBottom> positions = {At(55, 37, 0.1), At(55 + kStepDeg, 37, 0.2)};
  // The point is 0.9 of a step (about 1 m) from the first position and 0.1 of a step (about 11 cm)
  // from the second. A search that settled for the first position in reach could answer 0.1.
  std::vector<DepthPoint> points = {{55 + 0.9 * kStepDeg, 37, 3}};
  maps::AttachBottom(positions, points.begin(), points.end());
  EXPECT_DOUBLE_EQ(points[0].bottom.hardness, 0.2);
}

TEST(BottomLayersCommand, UnknownLayerIsAUsageError) {
  for (const char* layers : {"bogus", "hardness,", "hardness,weed"}) {
    // Nothing here creates x.sl2, so the message looked for below has to come from the check of
    // the option, not from reading a recording.
    const ToolRun r = RunTool(Quoted(SONDREX_CLI_PATH) + " map --layers '" + layers + "' x.sl2");
    EXPECT_EQ(r.exitCode, 2) << layers << r.output;
    EXPECT_NE(r.output.find("--layers: hardness, vegetation or hardness,vegetation, not "), std::string::npos)
        << r.output;
  }
}

// What share of the cells of a region a class takes.
struct Share {
  long cells = 0, inClass = 0;
  // An empty region gives 0 instead of a division by zero. That 0 would also meet an upper bound,
  // so a low share means something only together with a count of cells.
  double value() const { return cells ? static_cast<double>(inClass) / cells : 0; }
};

// One generated lake and one map run serve all the tests of this fixture. The tests share the
// folder, so those that run the tool again write to target folders of their own and leave "out" as
// the setup made it.
class SampleLakeLayers : public ::testing::Test {
protected:
  // Runs once, before the first test. The result of the map run is only stored here; each test
  // that reads "out" asserts its exit code first, so a failed run shows up there with its output.
  // The recording and the CSV log come from the same options.
  static void SetUpTestSuite() {
    GDALAllRegister();
    dir_ = new TempDir;
    slb::SurveyOptions o;
    slb::RecordingBuilder b(2);
    slb::GenerateSurvey(o, [&](const slb::FrameSpec& f) { b.add(f); });
    b.writeTo(dir_->file("lake.sl2"));
    WriteFile(dir_->file("track.csv"), slb::SurveyCsvLog(o));
    run_ = RunCli("map --layers hardness,vegetation --cell 1 --target-path " + Quoted(dir_->file("out")) + " " +
                  Quoted(dir_->file("lake.sl2")));
  }
  static void TearDownTestSuite() { delete dir_; }

  // Cells of map_LAYER.tif near a sounding, inside (more than the margin
  // inside) and outside (more than the margin away from every patch) the
  // patches `isPatch` picks, in the class `inClass` says.
  template <typename IsPatch, typename InClass>
  static void Classify(const std::string& layer, IsPatch isPatch, InClass inClass, Share& inside, Share& outside,
                       const std::string& folder = "out") {
    GDALDataset* ds =
        static_cast<GDALDataset*>(GDALOpen(dir_->file(folder + "/map_" + layer + ".tif").c_str(), GA_ReadOnly));
    // An ASSERT in this helper leaves only the helper, and the calling test goes on. The shares
    // then stay empty, and the caller's minimum for the inside cells fails as well.
    ASSERT_NE(ds, nullptr);
    double gt[6];
    ds->GetGeoTransform(gt);
    const int w = ds->GetRasterXSize(), h = ds->GetRasterYSize();
    std::vector<float> v(static_cast<size_t>(w) * h);
    ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, w, h, v.data(), w, h, GDT_Float32, 0, 0, nullptr), CE_None);
    // Read before GDALClose, because the spatial reference belongs to the dataset. The code picks
    // the frame in which the patches are placed, so that they and the cells use the same metres.
    const int epsg = std::stoi(ds->GetSpatialRef()->GetAuthorityCode(nullptr));
    GDALClose(ds);
    UtmFrame frame(epsg);
    // The patches in the grid's metres.
    struct Circle {
      double x, y, r;
      // Patches that were not picked stay in the list too: their cells must be kept out of the
      // outside region.
      bool picked;
    };
    std::vector<Circle> circles;
    for (const slb::SurveyPatch& p : slb::kSurveyPatches) {
      double lat, lon;
      slb::SurveyPlaceDeg(p.eastM, p.northM, lat, lon);
      // Converts in place: afterwards lon holds the easting and lat the northing, which is the
      // order the circle takes them in.
      ASSERT_TRUE(frame.toMetres(lon, lat));
      circles.push_back({lon, lat, p.radiusM, isPatch(p)});
    }
    // Cells within a few metres of a sounding: the grid guesses farther out,
    // for every layer as for the depth.
    std::vector<std::pair<double, double>> soundings;
    {
      GDALDataset* gpkg =
          static_cast<GDALDataset*>(GDALOpenEx(dir_->file(folder + "/map.gpkg").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
      ASSERT_NE(gpkg, nullptr);
      for (auto& f : *gpkg->GetLayerByName("points")) {
        const OGRPoint* p = f->GetGeometryRef()->toPoint();
        // The coordinates are compared with the cell centres as they are, which relies on the
        // points layer and the raster having the same reference system. They are copied out
        // because the geometry goes with its feature.
        soundings.emplace_back(p->getX(), p->getY());
      }
      GDALClose(gpkg);
    }
    constexpr double kSoundedM = 5;
    // For a patch of radius 10 m, cells up to 8 m from the centre are inside and cells from 12 m
    // on can be outside. The ring between counts for neither, as the grid blurs values across the
    // edge.
    constexpr double kMarginM = 2;
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) {
        const float value = v[static_cast<size_t>(row) * w + col];
        // The no-data value; -9999 is exact in a float, so the plain comparison holds.
        if (value == -9999.0f) continue;
        // The half cell moves from the corner to the centre. The rotation terms gt[2] and gt[4]
        // are left out, so this holds for a grid aligned with its axes.
        const double x = gt[0] + (col + 0.5) * gt[1], y = gt[3] + (row + 0.5) * gt[5];
        bool sounded = false;
        for (const auto& [sx, sy] : soundings) sounded = sounded || std::hypot(x - sx, y - sy) < kSoundedM;
        if (!sounded) continue;
        bool in = false, near = false;
        for (const Circle& c : circles) {
          const double d = std::hypot(x - c.x, y - c.y);
          if (d < c.r + kMarginM) near = true;
          if (c.picked && d < c.r - kMarginM) in = true;
        }
        // Inside a picked patch wins, even close to another patch. A cell near any patch but
        // inside no picked one is dropped, so a hard patch does not count against the outside
        // share when the soft ones are checked.
        Share* s = in ? &inside : near ? nullptr : &outside;
        if (!s) continue;
        ++s->cells;
        if (inClass(value)) ++s->inClass;
      }
    // The figures, for the record.
    std::printf("%s: inside %ld of %ld cells, outside %ld of %ld\n", layer.c_str(), inside.inClass, inside.cells,
                outside.inClass, outside.cells);
  }

  static TempDir* dir_;
  static CliRun run_;
};
// A pointer, so that the folder is made in the suite's setup and not during static initialisation.
TempDir* SampleLakeLayers::dir_ = nullptr;
CliRun SampleLakeLayers::run_;

TEST_F(SampleLakeLayers, MapsWriteBothLayersAsCloudOptimisedGeoTiffs) {
  ASSERT_EQ(run_.exitCode, 0) << run_.output;
  for (const char* name : {"map_hardness.tif", "map_vegetation.tif"}) {
    const ToolRun info = RunTool("gdalinfo " + Quoted(dir_->file(std::string("out/") + name)));
    EXPECT_NE(info.output.find("LAYOUT=COG"), std::string::npos) << name << info.output;
  }
  for (const char* name : {"map_hardness.png", "map_vegetation.png", "map.tif"})
    EXPECT_TRUE(FileExists(dir_->file(std::string("out/") + name))) << name;
}

TEST_F(SampleLakeLayers, HardAndSoftPatchesWhereTheSamplePutThem) {
  ASSERT_EQ(run_.exitCode, 0) << run_.output;
  // Each pass needs fresh shares, since Classify adds to what it is given. A value of 0.4 is in
  // neither class: it raises the cell count in both passes and the class count in none.
  for (const bool hard : {true, false}) {
    SCOPED_TRACE(hard ? "hard" : "soft");
    Share inside, outside;
    Classify(
        "hardness", [&](const slb::SurveyPatch& p) { return hard ? p.secondEcho > 0.5 : p.secondEcho > 0 && p.secondEcho < 0.2; },
        [&](float v) { return hard ? v >= 0.6f : v < 0.2f; }, inside, outside);
    EXPECT_GT(inside.cells, 100);
    // Without this minimum an empty outside region would pass the upper bound below with its share
    // of 0.
    EXPECT_GT(outside.cells, 1000);
    EXPECT_GE(inside.value(), 0.9) << inside.inClass << " of " << inside.cells;
    EXPECT_LE(outside.value(), 0.1) << outside.inClass << " of " << outside.cells;
  }
}

TEST_F(SampleLakeLayers, WeedBedsWhereTheSamplePutThem) {
  ASSERT_EQ(run_.exitCode, 0) << run_.output;
  Share inside, outside;
  Classify(
      "vegetation", [](const slb::SurveyPatch& p) { return p.weedM > 0; }, [](float v) { return v >= 5; }, inside,
      outside);
  EXPECT_GT(inside.cells, 50);
  EXPECT_GE(inside.value(), 0.9) << inside.inClass << " of " << inside.cells;
  EXPECT_LE(outside.value(), 0.1) << outside.inClass << " of " << outside.cells;
}

// Two trips over the lake (the second with other noise) merge as the depth's
// trips do: the patches stay where they are.
TEST_F(SampleLakeLayers, TwoTripsMergeAndKeepThePatches) {
  slb::SurveyOptions o;
  o.seed = 2;
  slb::RecordingBuilder b(2);
  slb::GenerateSurvey(o, [&](const slb::FrameSpec& f) { b.add(f); });
  b.writeTo(dir_->file("again.sl2"));
  // Both recordings go into a single run, and Classify then reads the grid and the soundings from
  // "two".
  const CliRun r = RunCli("map --layers hardness --cell 1 --target-path " + Quoted(dir_->file("two")) + " " +
                          Quoted(dir_->file("lake.sl2")) + " " + Quoted(dir_->file("again.sl2")));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  Share inside, outside;
  Classify(
      "hardness", [](const slb::SurveyPatch& p) { return p.secondEcho > 0.5; }, [](float v) { return v >= 0.6f; },
      inside, outside, "two");
  EXPECT_GT(inside.cells, 100);
  EXPECT_GE(inside.value(), 0.9) << inside.inClass << " of " << inside.cells;
  EXPECT_LE(outside.value(), 0.1) << outside.inClass << " of " << outside.cells;
}

long FeatureCount(const std::string& gpkg) {
  GDALDataset* ds = static_cast<GDALDataset*>(GDALOpenEx(gpkg.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
  // The -1 makes a file that can't be opened fail the caller's minimum instead of passing as an
  // empty layer.
  if (!ds) return -1;
  const long n = static_cast<long>(ds->GetLayerByName("points")->GetFeatureCount());
  GDALClose(ds);
  return n;
}

// The points of a recording carry the layers; a log's points have the fields, NULL.
TEST_F(SampleLakeLayers, PointsCarryTheLayersAndLogsNone) {
  const CliRun alone = RunCli("points --target-path " + Quoted(dir_->file("alone")) + " " + Quoted(dir_->file("lake.sl2")));
  ASSERT_EQ(alone.exitCode, 0) << alone.output;
  // The count from the recording alone marks where the log's points begin in the joint run. This
  // relies on the points being written in the order of the input files.
  const long fromRecording = FeatureCount(dir_->file("alone/points.gpkg"));
  ASSERT_GT(fromRecording, 100);
  const CliRun r = RunCli("points --target-path " + Quoted(dir_->file("pts")) + " " + Quoted(dir_->file("lake.sl2")) +
                          " " + Quoted(dir_->file("track.csv")));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  GDALDataset* ds = static_cast<GDALDataset*>(GDALOpenEx(dir_->file("pts/points.gpkg").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
  ASSERT_NE(ds, nullptr);
  OGRLayer* layer = ds->GetLayerByName("points");
  ASSERT_NE(layer, nullptr);
  long n = 0, measured = 0, weed = 0, logNull = 0, log = 0;
  for (auto& f : *layer) {
    // With 500 points from the recording, features 0 to 499 are the recording's and number 500 is
    // the first of the log.
    if (n++ >= fromRecording) {
      ++log;
      bool allNull = true;
      for (const char* name : {"hardness", "e1", "e2", "canopy_m", "biovolume"})
        allNull = allNull && f->IsFieldNull(f->GetFieldIndex(name));
      if (allNull) ++logNull;
      continue;
    }
    if (f->IsFieldSetAndNotNull(f->GetFieldIndex("hardness")) && f->IsFieldSetAndNotNull(f->GetFieldIndex("e2")))
      ++measured;
    const int canopy = f->GetFieldIndex("canopy_m");
    if (f->IsFieldSetAndNotNull(canopy) && std::abs(f->GetFieldAsDouble(canopy) - 1.2) < 0.05) ++weed;
  }
  GDALClose(ds);
  // Up to a tenth of the recording's points may lack a hardness or e2. The division is of whole
  // numbers: 501 points need 450.
  EXPECT_GE(measured, fromRecording * 9 / 10);
  EXPECT_GT(weed, 3);  // the 1.2 m bed
  // Keeps the next check from passing on 0 equal to 0 when no log point was written.
  EXPECT_GT(log, 100);
  EXPECT_EQ(logNull, log);
}

}  // namespace
}  // namespace sondrex::test
