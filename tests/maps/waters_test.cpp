// Maps of synthetic waters where the plain case does not reach: the 180°
// meridian, points on one line, a noisy flat bottom, an island with its shore.
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <random>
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

// Closed lines shorter than `shortestM` among a contour file's lines, in
// degrees (turned into the frame's metres) or, without a frame, in metres.
size_t ShortRings(const std::string& path, const UtmFrame* frame, double shortestM) {
  size_t n = 0;
  for (const auto& p : LineParts(path)) {
    if (p.front() != p.back()) continue;
    double length = 0;
    for (size_t i = 1; i < p.size(); ++i) {
      double x0 = p[i - 1].first, y0 = p[i - 1].second, x1 = p[i].first, y1 = p[i].second;
      if (frame) frame->toMetres(x0, y0), frame->toMetres(x1, y1);
      length += std::hypot(x1 - x0, y1 - y0);
    }
    n += length < shortestM;
  }
  return n;
}

// A flat 4 m bottom with ±5 cm of noise, exactly at a contour level: at most
// half the lines drawn on the grid itself, none of them a ring of a few cells,
// and the GeoTIFF as gridded whatever the smoothing.
TEST_F(Waters, FlatNoisyBottomDrawsNoTangle) {
  const UtmFrame frame(32637);
  std::mt19937 noise(7);
  std::uniform_real_distribution<double> cm(-0.05, 0.05);
  WriteFile(dir.file("flat.csv"), Survey(frame, 430000, 6184000, 200, 20, 2, [&](double, double) { return 4 + cm(noise); }));
  for (const char* smooth : {"", "--smooth 0 "}) {
    const CliRun run = RunCli("map " + std::string(smooth) + "--target-path " + Quoted(dir.file(*smooth ? "raw" : "out")) +
                              " " + Quoted(dir.file("flat.csv")));
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }
  const ToolRun gdal = RunTool("gdal_contour -q -i 1 -a depth " + Quoted(dir.file("out/map.tif")) + " " +
                               Quoted(dir.file("gdal.geojson")));
  ASSERT_EQ(gdal.exitCode, 0) << gdal.output;
  const size_t theirs = LineParts(dir.file("gdal.geojson")).size();
  const size_t ours = LineParts(dir.file("out/map_contours.geojson")).size();
  const size_t raw = LineParts(dir.file("raw/map_contours.geojson")).size();
  std::cout << "flat bottom: " << ours << " lines (" << raw << " unsmoothed), gdal_contour " << theirs << "\n";
  EXPECT_GT(theirs, 50u);
  EXPECT_LE(2 * ours, theirs);
  EXPECT_LT(ours, raw);
  EXPECT_EQ(ShortRings(dir.file("out/map_contours.geojson"), &frame, 5 * 2.0), 0u);
  EXPECT_EQ(ShortRings(dir.file("raw/map_contours.geojson"), &frame, 5 * 2.0), 0u);
  EXPECT_GT(ShortRings(dir.file("gdal.geojson"), nullptr, 5 * 2.0), 0u);
  EXPECT_EQ(ReadGrid(dir.file("out/map.tif")).cells, ReadGrid(dir.file("raw/map.tif")).cells);
}

// A lake with an island of 60 m radius the boat went round: without its shore
// the island's cells take depths from the points around it; with the shore
// (a GeoJSON polygon with a hole, or the island alone as a GPX track) they
// stay dry, the water keeps every depth, and the shore is drawn.
TEST_F(Waters, IslandStaysDryWithItsShore) {
  const UtmFrame frame(32637);
  constexpr double cx = 430000, cy = 6184000, islandM = 60;
  const auto depth = [&](double x, double y) { return 0.5 + std::min(6.0, (std::hypot(x - cx, y - cy) - islandM) / 20); };
  std::string text;
  for (const std::string& line : NonEmptyLines(Survey(frame, cx, cy, 200, 10, 2, depth))) {
    double lat = std::stod(CommaFields(line)[0]), lon = std::stod(CommaFields(line)[1]);
    frame.toMetres(lon, lat);
    if (std::hypot(lon - cx, lat - cy) > islandM + 2) text += line + "\r\n";
  }
  WriteFile(dir.file("lake.csv"), text);
  // The shore rings in degrees: the island (72 vertices), the lake's square.
  std::string island = "[", gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\"><trk><trkseg>\n";
  char buf[96];
  for (int i = 0; i <= 72; ++i) {
    double x = cx + islandM * std::cos(i * M_PI / 36), y = cy + islandM * std::sin(i * M_PI / 36);
    frame.toDegrees(x, y);
    std::snprintf(buf, sizeof buf, "%s[%.9f,%.9f]", i ? "," : "", x, y);
    island += buf;
    std::snprintf(buf, sizeof buf, "<trkpt lat=\"%.9f\" lon=\"%.9f\"/>\n", y, x);
    gpx += buf;
  }
  island += "]";
  std::string square = "[";
  for (int i = 0; i <= 4; ++i) {
    double x = cx + (i % 4 == 0 || i == 3 ? -230 : 230), y = cy + (i < 2 || i == 4 ? -230 : 230);
    frame.toDegrees(x, y);
    std::snprintf(buf, sizeof buf, "%s[%.9f,%.9f]", i ? "," : "", x, y);
    square += buf;
  }
  square += "]";
  WriteFile(dir.file("shore.geojson"), "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{},"
                                        "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[" + square + "," + island + "]}}]}\n");
  WriteFile(dir.file("island.gpx"), gpx + "</trkseg></trk></gpx>\n");

  struct Run {
    const char* shore;
    const char* out;
  } runs[] = {{nullptr, "bare"}, {"shore.geojson", "polygon"}, {"island.gpx", "track"}};
  long bareWater = 0;
  for (const Run& run : runs) {
    SCOPED_TRACE(run.out);
    const std::string shore = run.shore ? "--shore " + Quoted(dir.file(run.shore)) + " " : "";
    const CliRun r = RunCli("map " + shore + "--target-path " + Quoted(dir.file(run.out)) + " " + Quoted(dir.file("lake.csv")));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Grid g = ReadGrid(dir.file(std::string(run.out) + "/map.tif"));
    long land = 0, landWet = 0, water = 0;
    for (int row = 0; row < g.h; ++row)
      for (int c = 0; c < g.w; ++c) {
        const double rM = std::hypot(g.x(c) - cx, g.y(row) - cy);
        if (rM < islandM - 0.1) land += 1, landWet += g.has(c, row);
        if (rM > islandM + 0.1) water += g.has(c, row);
      }
    ASSERT_GT(land, 2500);
    if (!run.shore) {
      EXPECT_GT(landWet, land / 4);  // what a shoreline mends
      bareWater = water;
      continue;
    }
    EXPECT_EQ(landWet, 0);
    // The water loses no more than the cells that straddle the shore.
    EXPECT_GE(water, bareWater - 200);
    for (const auto& p : LineParts(dir.file(std::string(run.out) + "/map_contours.geojson")))
      for (auto [x, y] : p) {
        ASSERT_TRUE(frame.toMetres(x, y));
        ASSERT_GT(std::hypot(x - cx, y - cy), islandM - 0.1);
      }
    GDALDataset* png = GDALDataset::Open(dir.file(std::string(run.out) + "/map.png").c_str(), GDAL_OF_RASTER);
    ASSERT_NE(png, nullptr);
    const int w = png->GetRasterXSize(), h = png->GetRasterYSize();
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    ASSERT_EQ(png->RasterIO(GF_Read, 0, 0, w, h, rgb.data(), w, h, GDT_Byte, 3, nullptr, 3, 3L * w, 1, nullptr), CE_None);
    GDALClose(png);
    long shorePixels = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) shorePixels += rgb[i] == 120 && rgb[i + 1] == 80 && rgb[i + 2] == 20;
    EXPECT_GT(shorePixels, 300);
  }
  const CliRun bad = RunCli("map --shore " + Quoted(dir.file("lake.csv")) + " --target-path " + Quoted(dir.file("x")) + " " +
                            Quoted(dir.file("lake.csv")));
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(LastLine(bad.output), " ! shoreline without polygon or line, or unreadable: " + dir.file("lake.csv"));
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
