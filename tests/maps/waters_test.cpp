// Maps of synthetic waters where the plain case does not reach: the 180°
// meridian, points on one line, a noisy flat bottom, an island with its shore.
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include "maps/map_fixture.h"
#include "support/process.h"
#include "support/test_host.h"

namespace sondrex::test {
namespace {

using DepthOf = std::function<double(double x, double y)>;  // metres in the frame

// A lawnmower survey of the square of half side `halfM` around (cx, cy):
// lines `gapM` apart, a point every `alongM`, as a point file of ours.
std::string Survey(const UtmFrame& frame, double cx, double cy, double halfM, double gapM, double alongM,
                   const DepthOf& depth) {
  std::string text;
  char line[128];
  for (double y = cy - halfM; y <= cy + halfM + 1e-6; y += gapM)
    for (double x = cx - halfM; x <= cx + halfM + 1e-6; x += alongM) {
      double lon = x, lat = y;
      frame.toDegrees(lon, lat);
      if (lon > 180) lon -= 360;
      if (lon < -180) lon += 360;
      std::snprintf(line, sizeof line, "%.9f,%.9f,%.3f\r\n", lat, lon, depth(x, y));
      text += line;
    }
  return text;
}

struct Grid {
  int w = 0, h = 0;
  double gt[6] = {};
  double noData = 0;
  std::string epsg;
  std::vector<float> cells;
  bool has(int c, int r) const { return cells[static_cast<size_t>(r) * w + c] != noData; }
  float at(int c, int r) const { return cells[static_cast<size_t>(r) * w + c]; }
  double x(int c) const { return gt[0] + (c + 0.5) * gt[1]; }
  double y(int r) const { return gt[3] + (r + 0.5) * gt[5]; }
};

Grid ReadGrid(const std::string& path) {
  Grid g;
  GDALDataset* ds = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER);
  if (!ds) return g;
  g.w = ds->GetRasterXSize(), g.h = ds->GetRasterYSize();
  ds->GetGeoTransform(g.gt);
  g.epsg = ds->GetSpatialRef()->GetAuthorityCode(nullptr);
  GDALRasterBand* band = ds->GetRasterBand(1);
  g.noData = band->GetNoDataValue();
  g.cells.resize(static_cast<size_t>(g.w) * g.h);
  if (band->RasterIO(GF_Read, 0, 0, g.w, g.h, g.cells.data(), g.w, g.h, GDT_Float32, 0, 0, nullptr) != CE_None) g.w = 0;
  GDALClose(ds);
  return g;
}

// The parts of every feature's line, as longitude/latitude vertices.
std::vector<std::vector<std::pair<double, double>>> LineParts(const std::string& path, size_t* multi = nullptr) {
  std::vector<std::vector<std::pair<double, double>>> out;
  GDALDataset* ds = GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR);
  if (!ds) return out;
  for (auto& f : *ds->GetLayer(0)) {
    const OGRGeometry* g = f->GetGeometryRef();
    std::vector<const OGRLineString*> lines;
    if (wkbFlatten(g->getGeometryType()) == wkbMultiLineString) {
      if (multi) ++*multi;
      for (const OGRLineString* ls : *g->toMultiLineString()) lines.push_back(ls);
    } else {
      lines.push_back(g->toLineString());
    }
    for (const OGRLineString* ls : lines) {
      out.emplace_back();
      for (int i = 0; i < ls->getNumPoints(); ++i) out.back().emplace_back(ls->getX(i), ls->getY(i));
    }
  }
  GDALClose(ds);
  return out;
}

class Waters : public ::testing::Test {
protected:
  static void SetUpTestSuite() { GDALAllRegister(); }
  TempDir dir;
};

// A bowl on Taveuni (Fiji) right across the meridian, deeper to the east:
// one zone, a north-up grid of the known bottom, lines cut at 180°.
TEST_F(Waters, AcrossTheMeridianOneNorthUpMap) {
  const UtmFrame frame(32760);
  // Easting 833,970 m lies on the meridian at this northing.
  double cx = 180, cy = -16.8;
  ASSERT_TRUE(frame.toMetres(cx, cy));
  const auto depth = [&](double x, double y) {
    const double r = std::hypot(x - cx, y - cy);
    return 1 + (r < 150 ? 6 * (1 + std::cos(M_PI * r / 150)) / 2 : 0) + (x - cx + 200) / 100;
  };
  WriteFile(dir.file("fiji.csv"), Survey(frame, cx, cy, 200, 10, 2, depth));
  const CliRun run = RunCli("map --target-path " + Quoted(dir.file("out")) + " " + Quoted(dir.file("fiji.csv")));
  ASSERT_EQ(run.exitCode, 0) << run.output;

  const Grid g = ReadGrid(dir.file("out/map.tif"));
  ASSERT_GT(g.w, 0);
  // The zone of the centre on the meridian: 60 or 1 south, never the zone of 0°.
  EXPECT_TRUE(g.epsg == "32760" || g.epsg == "32701") << g.epsg;
  EXPECT_GT(g.gt[1], 0);
  EXPECT_LT(g.gt[5], 0);
  const UtmFrame grid(std::stoi(g.epsg));
  double sumSq = 0;
  long n = 0;
  for (int r = 0; r < g.h; r += 3)
    for (int c = 0; c < g.w; c += 3) {
      if (!g.has(c, r)) continue;
      double lon = g.x(c), lat = g.y(r);
      ASSERT_TRUE(grid.toDegrees(lon, lat));
      ASSERT_TRUE(frame.toMetres(lon, lat));
      sumSq += std::pow(g.at(c, r) - depth(lon, lat), 2), ++n;
    }
  ASSERT_GT(n, 3000);
  EXPECT_LT(std::sqrt(sumSq / static_cast<double>(n)), 0.05);

  // GeoJSON: lines cut at 180°, no step of a degree between two vertices.
  size_t multi = 0;
  const auto parts = LineParts(dir.file("out/map_contours.geojson"), &multi);
  ASSERT_GE(parts.size(), 8u);
  EXPECT_GT(multi, 0u);
  size_t onMeridian = 0;
  for (const auto& p : parts) {
    for (size_t i = 1; i < p.size(); ++i) ASSERT_LT(std::abs(p[i].first - p[i - 1].first), 0.01);
    onMeridian += std::abs(p.front().first) == 180 || std::abs(p.back().first) == 180;
  }
  EXPECT_GE(onMeridian, 2 * multi);
  for (const auto& p : LineParts(dir.file("out/map.gpx")))
    for (size_t i = 1; i < p.size(); ++i) ASSERT_LT(std::abs(p[i].first - p[i - 1].first), 0.01);

  // The picture is not mirrored: its eastern side is the deeper, darker one.
  GDALDataset* png = GDALDataset::Open(dir.file("out/map.png").c_str(), GDAL_OF_RASTER);
  ASSERT_NE(png, nullptr);
  auto brightness = [&](int x, int y) {
    int sum = 0;
    for (int b = 1; b <= 3; ++b) {
      uint8_t v = 0;
      EXPECT_EQ(png->GetRasterBand(b)->RasterIO(GF_Read, x, y, 1, 1, &v, 1, 1, GDT_Byte, 0, 0, nullptr), CE_None);
      sum += v;
    }
    return sum;
  };
  const double perPixel = (g.w * g.gt[1]) / (g.w * 2.0);  // small grids are drawn two pixels a cell
  const int midY = static_cast<int>(g.h), westX = static_cast<int>(40 / perPixel), eastX = static_cast<int>((g.w * g.gt[1] - 40) / perPixel);
  EXPECT_GT(brightness(westX, midY), brightness(eastX, midY) + 60);
  GDALClose(png);
}

// Points on one straight line: no triangulation to try, no reports of its
// library on standard error, one line saying what was done instead.
TEST_F(Waters, PointsOnOneLineSayWhatWasDone) {
  const UtmFrame frame(32637);
  std::string text;
  char line[96];
  for (int i = 0; i < 300; ++i) {
    // Along the zone's central meridian: straight in the grid's metres too.
    double lon = 500000, lat = 6100000 + 2.0 * i;
    frame.toDegrees(lon, lat);
    std::snprintf(line, sizeof line, "%.9f,%.9f,%.2f\r\n", lat, lon, 3 + 0.01 * i);
    text += line;
  }
  WriteFile(dir.file("line.csv"), text);
  std::string output;
  const int code = RunShell(Quoted(SONDREX_CLI_PATH) + " map --target-path " + Quoted(dir.file("out")) + " " +
                                Quoted(dir.file("line.csv")),
                            output, true);
  EXPECT_EQ(code, 0) << output;
  EXPECT_EQ(output.find("QH"), std::string::npos) << output;
  EXPECT_EQ(output.find("hull"), std::string::npos) << output;
  EXPECT_NE(output.find(" * points on one straight line: no triangles between them, cells take the depth of the "
                        "nearest point\n"),
            std::string::npos)
      << output;
  EXPECT_LT(output.size(), 600u) << output;
}

}  // namespace
}  // namespace sondrex::test
