// The inputs of a map: offsets, the UTM frame, recordings, logs and point
// files together, and the failures that leave no file behind.
#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include "geo/utm.h"
#include "maps/map_fixture.h"
#include "maps/map_grid.h"
#include "support/process.h"
#include "maps/map_job.h"
#include "maps/map_sources.h"
#include "maps/sidescan_mosaic.h"
#include "maps/sonar_image.h"
#include "slbuilder/sample_survey.h"
#include "platform/files.h"
#include "support/test_host.h"
#include "support/tiny_disk.h"

namespace sondrex::test {
namespace {

namespace fs = std::filesystem;

// ParseMapSource splits at the last @ only when what follows reads as a number of metres, with a
// point or a comma as the decimal sign: "lake.sl2@+0,35" gives lake.sl2 and 0.35. The path before
// a valid offset need not exist, since no lake.sl2 is written here. A whole text that names an
// existing file wins over the split.
TEST(MapSource, FileAndWaterLevelOffset) {
  struct Case {
    const char* text;
    bool ok;
    const char* path;
    double offsetM;
  } cases[] = {
      {"lake.sl2", true, "lake.sl2", 0},        {"lake.sl2@+0.35", true, "lake.sl2", 0.35},
      {"a/b.csv@-0.2", true, "a/b.csv", -0.2},  {"boat.log@1", true, "boat.log", 1},
      {"lake.sl2@+0,35", true, "lake.sl2", 0.35}, {"lake.sl2@-0,2", true, "lake.sl2", -0.2},
      {"me@home.csv", true, "me@home.csv", 0},  // an existing file named so
      {"me@home/lake.sl2", false, "", 0},       // no such file: "home/lake.sl2" is no offset
      {"lake.sl2@abc", false, "", 0},           {"lake.sl2@+x", false, "", 0},
      {"lake.sl2@", false, "", 0},              {"lake.sl2@-", false, "", 0},
  };
  TempDir dir;
  WriteFile(dir.file("me@home.csv"), "55.1,37.1,3\r\n");
  const fs::path here = fs::current_path();
  fs::current_path(FsPath(dir.path()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto s = maps::ParseMapSource(c.text);
    EXPECT_EQ(s.has_value(), c.ok);
    // A rejected text has no value to look into, so its path and offset are not compared.
    if (!s || !c.ok) continue;
    EXPECT_EQ(s->path, c.path);
    EXPECT_DOUBLE_EQ(s->offsetM, c.offsetM);
  }
  fs::current_path(here);
}

TEST(MapFrame, UtmZoneOfTheCentreWithTheSouthernFalseNorthing) {
  // The zone is the whole part of (lon + 180) / 6, plus 1: 37.5 gives 217.5 / 6 = 36.25, so zone
  // 37 and EPSG 32637. The equator counts as north (326zz), and -0.1 is already south (327zz).
  struct Case {
    double lat, lon;
    int epsg;
  } cases[] = {{55.75, 37.5, 32637}, {-33.9, 18.4, 32734}, {60, -179.5, 32601}, {0, 3, 32631}, {-0.1, 3, 32731}};
  for (const Case& c : cases) EXPECT_EQ(maps::UtmEpsgFor(c.lat, c.lon), c.epsg) << c.lat << "," << c.lon;

  // Our own UTM series (no false northing) agrees once 10,000 km are added in the south.
  const std::vector<maps::DepthPoint> points = {{-33.9, 18.4, 5}, {-33.91, 18.41, 6}};
  maps::ProjectedPoints p;
  ASSERT_TRUE(maps::ProjectPoints(points, p));
  EXPECT_EQ(p.epsg, 32734);
  for (size_t i = 0; i < points.size(); ++i) {
    std::string n, e;
    // Geo2Utm hands back text, northing first. South of the equator its northing is negative,
    // about -3.75 million here, and becomes some 6.25 million after the shift; the easting needs
    // no correction.
    Geo2Utm(points[i].latDeg, points[i].lonDeg, n, e);
    EXPECT_NEAR(p.x[i], std::stod(e), 0.02);
    EXPECT_NEAR(p.y[i], std::stod(n) + 10'000'000, 0.02);
    EXPECT_EQ(p.depth[i], points[i].depthM);
  }
}

// A water across the 180° meridian lies in the zone of its own centre there,
// and its eastings run on without a jump.
TEST(MapFrame, CentreOfAWaterAcrossTheMeridian) {
  // The centre is the middle of the extent, not the mean of the points: 179.95, 179.99 and
  // -179.999 (180.001 when counted on) give (179.95 + 180.001) / 2 = 179.9755. A plain average of
  // 179.99 and -179.97 would fall near 0° and choose zone 31 instead of zone 1.
  struct Case {
    std::vector<double> lons;
    double centre;
    int epsg;
  } cases[] = {{{179.99, -179.97}, 179.99 + 0.02, 32701},
               {{179.95, 179.99, -179.999}, 179.9755, 32760},
               {{-179.9, 179.98}, -179.96, 32701},
               {{37.1, 37.3}, 37.2, 32737},
               {{-10, 10}, 0, 32731}};
  for (const Case& c : cases) {
    std::vector<maps::DepthPoint> points;
    for (double lon : c.lons) points.push_back({-16.5, lon, 3});
    double lat = 0, lon = 0;
    maps::CentreOf(points, lat, lon);
    // Expected centres may be written past 180 in the table; CentreOf must return them wrapped, so
    // 180.01 is compared as -179.99.
    EXPECT_NEAR(lon, c.centre > 180 ? c.centre - 360 : c.centre, 1e-9) << c.lons[0];
    maps::ProjectedPoints p;
    ASSERT_TRUE(maps::ProjectPoints(points, p));
    EXPECT_EQ(p.epsg, c.epsg) << c.lons[0];
    // Neighbours on the ground stay neighbours in metres.
    for (size_t i = 1; i < points.size(); ++i) EXPECT_LT(std::abs(p.x[i] - p.x[0]), 2.5e6) << c.lons[0];
  }
}

// The cell suggested for an extent too large: it fits, a tenth less does not.
TEST(MapFrame, CellThatFitsTheMemoryLimit) {
  // The points span 6,000 by 7,000 m. Before any reach is added, that is 168 million cells at 0.5
  // m, over the limit of 40 million, and 10.5 million at 2 m, which fits. At 1e-9 m the count
  // passes 1e25, more than a 64-bit integer holds, so it has to be kept as a double.
  maps::ProjectedPoints p;
  p.x = {430000, 436000, 431000};
  p.y = {6184000, 6181000, 6188000};
  for (double cell : {1e-9, 0.01, 0.5}) {
    const maps::GridPlan plan = maps::PlanGrid(p, cell, 20);
    EXPECT_FALSE(plan.fits());
    EXPECT_GT(plan.cellCount, 4e7);
    const double fit = maps::CellThatFitsM(p, cell, 20);
    ASSERT_GT(fit, 0);
    EXPECT_TRUE(maps::PlanGrid(p, fit, 20).fits()) << fit;
    // A cell a tenth smaller means 1 / 0.81, or about 1.23 times as many cells, so this bounds how
    // far the suggestion may be rounded up from the smallest cell that fits.
    EXPECT_FALSE(maps::PlanGrid(p, fit * 0.9, 20).fits()) << fit;
  }
  EXPECT_TRUE(maps::PlanGrid(p, 2, 20).fits());
  // A reach of 1e308 is still a finite double, but the cell count it leads to is not: it must
  // arrive as infinity rather than wrap or turn into a NaN. CellThatFitsM answers 0 when no cell
  // size can help.
  EXPECT_EQ(maps::PlanGrid(p, 2, 1e308).cellCount, INFINITY);
  EXPECT_EQ(maps::CellThatFitsM(p, 2, 1e308), 0);
}

TEST(MapPointText, OurPointFilesAndUnusableCoordinates) {
  std::vector<maps::DepthPoint> out;
  long bad = 0;
  // The offset is added to the depth, 3.05 + 0.25 = 3.30. The time in the fourth field and the
  // blank line between the points do no harm.
  ASSERT_TRUE(maps::ParsePointText("55.1,37.2,3.05,2019-05-01T10:12:34\r\n\r\n55.2,37.3,0.5\r\n",
                                   maps::SourceKind::LatLonPoints, 0.25, out, bad));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_DOUBLE_EQ(out[1].latDeg, 55.2);
  EXPECT_DOUBLE_EQ(out[1].lonDeg, 37.3);
  EXPECT_DOUBLE_EQ(out[0].depthM, 3.30);
  out.clear();
  // This kind of file has a heading, puts longitude before latitude and separates with semicolons,
  // so the source kind decides which field becomes latDeg.
  ASSERT_TRUE(maps::ParsePointText("Longitude;Latitude;Depth,m;Offset,m;Satellite,pc;HDOP,m\r\n37.2;55.1;3.05;0;8;0.9\r\n",
                                   maps::SourceKind::NmeaPoints, 0, out, bad));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_DOUBLE_EQ(out[0].latDeg, 55.1);
  // Each text has a good first line and a bad second one: metres in place of degrees, a latitude
  // beyond the 84° where UTM ends, and a word. One such line fails the whole text, and bad then
  // holds its number, counted from 1.
  for (const char* text : {"55.1,37.2,3\r\n430511.25,6184010.5,3.05\r\n", "55.1,37.2,3\r\n85.5,37.2,3\r\n",
                           "55.1,37.2,3\r\n55.1,abc,3\r\n"}) {
    EXPECT_FALSE(maps::ParsePointText(text, maps::SourceKind::LatLonPoints, 0, out, bad)) << text;
    EXPECT_EQ(bad, 2) << text;
  }
}

// A point as the program should deliver it, with the offset of its source already in the depth.
struct Expected {
  double lat, lon, depth;
};

// Reads a point file written by the program into the expected list, independently of the parser
// under test. With lonFirst and an offset of -0.25, "37.2;55.1;3.05" becomes latitude 55.1,
// longitude 37.2, depth 2.80. Semicolons turn into commas first, so numbers need a decimal point.
// Headings and lines of under three fields are skipped; other text in a number field makes
// std::stod throw.
void AppendPoints(const std::string& text, bool lonFirst, double offsetM, std::vector<Expected>& out) {
  for (const std::string& line : NonEmptyLines(text)) {
    std::string l = line;
    for (char& c : l)
      if (c == ';') c = ',';
    const std::vector<std::string> f = CommaFields(l);
    if (f.size() < 3 || f[0] == "Longitude") continue;
    const double a = std::stod(f[0]), b = std::stod(f[1]);
    out.push_back({lonFirst ? b : a, lonFirst ? a : b, std::stod(f[2]) + offsetM});
  }
}

// A recording, a CSV log and an NMEA log of one water, each with its offset:
// the points are those the jobs write, depths raised or lowered by the offsets.
TEST(MapSources, RecordingsAndLogsThroughTheirJobsWithOffsets) {
  GDALAllRegister();
  TempDir dir;
  slb::WriteSurveyRecording({.scans = 300}, dir.file("rec.sl2"));
  const CliRun rec = RunCli("--set DepthDiff=0 --target-path " + Quoted(dir.file("plain")) + " " + Quoted(dir.file("rec.sl2")));
  ASSERT_EQ(rec.exitCode, 0) << rec.output;
  // The logs start where the boat of the recording started.
  const std::vector<std::string> first = CommaFields(NonEmptyLines(ReadFile(dir.file("plain/rec.csv"))).at(0));
  const double lat0 = std::stod(first.at(0)), lon0 = std::stod(first.at(1));
  char row[200];
  std::string csv = "lat;lon;depth\r\n";
  for (int i = 0; i < 3; ++i) {
    std::snprintf(row, sizeof row, "%.6f;%.6f;%.2f\r\n", lat0 + 0.0001 * i, lon0 + 0.0001 * i, 3.05 + 0.5 * i);
    csv += row;
  }
  WriteFile(dir.file("log.csv"), csv);
  std::string log = "$GPRMC,100000,A,,,,,0.0,0.0,150624,,,A*00\r\n";
  for (int i = 0; i < 6; ++i) {
    // Each fix some 11 m north of the one before.
    const double lat = lat0 + 0.0001 * (i + 1);
    std::snprintf(row, sizeof row, "$GPGGA,10000%d,%02d%07.4f,N,%03d%07.4f,E,1,08,0.9,150.0,M,14.0,M,,*00\r\n", i,
                  static_cast<int>(lat), (lat - static_cast<int>(lat)) * 60, static_cast<int>(lon0),
                  (lon0 - static_cast<int>(lon0)) * 60);
    log += row;
    log += "$SDDBT," + std::to_string(10 + i) + ".5,f,3.2,M,1.7,F*00\r\n";
  }
  WriteFile(dir.file("boat.log"), log);
  for (const char* source : {"log.csv", "boat.log"}) {
    const CliRun plain = RunCli("--set DepthDiff=0 --target-path " + Quoted(dir.file("plain")) + " " + Quoted(dir.file(source)));
    ASSERT_EQ(plain.exitCode, 0) << source << plain.output;
  }
  std::vector<Expected> expected;
  AppendPoints(ReadFile(dir.file("plain/rec.csv")), false, 0, expected);
  const size_t fromRecording = expected.size();
  AppendPoints(ReadFile(dir.file("plain/log.txt")), false, 1.5, expected);
  ASSERT_EQ(expected.size(), fromRecording + 3);
  AppendPoints(ReadFile(dir.file("plain/boat.drd.txt")), true, -0.25, expected);
  // The NMEA job keeps the fixes from the first one a minimum distance away: five of six.
  ASSERT_EQ(expected.size(), fromRecording + 3 + 5);
  ASSERT_GT(fromRecording, 10u);
  const std::string count = std::to_string(expected.size());

  const std::string sources = Quoted(dir.file("rec.sl2")) + " " + Quoted(dir.file("log.csv") + "@+1.5") + " " +
                              Quoted(dir.file("boat.log") + "@-0.25");
  const CliRun points = RunCli("points --target-path " + Quoted(dir.file("gis")) + " " + sources);
  ASSERT_EQ(points.exitCode, 0) << points.output;
  EXPECT_EQ(LastLine(points.output), " point files successfully created, points " + count);
  GDALDataset* ds = GDALDataset::Open(dir.file("gis/points.gpkg").c_str(), GDAL_OF_VECTOR);
  ASSERT_NE(ds, nullptr);
  OGRLayer* layer = ds->GetLayerByName("points");
  ASSERT_NE(layer, nullptr);
  EXPECT_STREQ(layer->GetSpatialRef()->GetAuthorityCode(nullptr), "4326");
  ASSERT_EQ(layer->GetFeatureCount(), static_cast<GIntBig>(expected.size()));
  size_t i = 0;
  for (auto& f : *layer) {
    const OGRPoint* p = f->GetGeometryRef()->toPoint();
    EXPECT_NEAR(p->getY(), expected[i].lat, 1e-9) << i;
    EXPECT_NEAR(p->getX(), expected[i].lon, 1e-9) << i;
    EXPECT_NEAR(f->GetFieldAsDouble("depth"), expected[i].depth, 1e-9) << i;
    ++i;
  }
  GDALClose(ds);
  const ToolRun json = RunTool("ogrinfo -so " + Quoted(dir.file("gis/points.geojson")) + " points");
  EXPECT_NE(json.output.find("Feature Count: " + count + "\n"), std::string::npos) << json.output;
  EXPECT_NE(json.output.find("depth: Real"), std::string::npos) << json.output;

  const CliRun map = RunCli("map --target-path " + Quoted(dir.file("map")) + " --target-name lake " + sources);
  ASSERT_EQ(map.exitCode, 0) << map.output;
  const ToolRun gpkg = RunTool("ogrinfo -so " + Quoted(dir.file("map/lake.gpkg")) + " points");
  EXPECT_NE(gpkg.output.find("Feature Count: " + count + "\n"), std::string::npos) << gpkg.output;
  EXPECT_NE(gpkg.output.find("WGS 84 / UTM zone 37N"), std::string::npos) << gpkg.output;
}

// Failures end with their reason and exit 1; the target folder stays empty.
TEST(MapFailures, ReasonAndNoFileLeft) {
  TempDir dir;
  WriteFile(dir.file("a.csv"), "55.80,37.90,3.1\r\n55.8002,37.9002,3.4\r\n55.8004,37.9001,3.9\r\n");
  WriteFile(dir.file("utm.csv"), "430511.25,6184010.55,3.05,2019-05-01T10:12:34\r\n");
  WriteFile(dir.file("wide.csv"), "55.80,37.90,3.1\r\n55.81,37.91,3.4\r\n");
  WriteFile(dir.file("empty.csv"), "lat;lon;depth\r\n");
  WriteFile(dir.file("nan.csv"), "55.80,37.90,3.1\r\n55.8002,37.9002,nan\r\n");
  WriteFile(dir.file("inf.csv"), "55.80,37.90,3.1\r\n55.8002,37.9002,1e999\r\n");
  // Points on cell corners (even metres): no cell centre within a metre of them.
  {
    const UtmFrame frame(32637);
    std::string corners;
    for (const auto& [x0, y0] : {std::pair{430000.0, 6184000.0}, {430010.0, 6184000.0}, {430000.0, 6184010.0}}) {
      double x = x0, y = y0;
      frame.toDegrees(x, y);
      char line[64];
      std::snprintf(line, sizeof line, "%.9f,%.9f,3\r\n", y, x);
      corners += line;
    }
    WriteFile(dir.file("corners.csv"), corners);
  }
  struct Case {
    std::string args;
    std::string status;
  } cases[] = {
      {Quoted(dir.file("a.csv")) + " " + Quoted(dir.file("utm.csv")),
       " ! unusable coordinates in " + dir.file("utm.csv") + " in line 1"},
      {"--cell 0.1 " + Quoted(dir.file("wide.csv")), " ! map extent too large for memory: "},
      {"--cell 1e-9 " + Quoted(dir.file("a.csv")), " ! map extent too large for memory: "},
      {"--reach 1e308 " + Quoted(dir.file("a.csv")),
       " ! map extent too large for memory: --reach 1e+308 m leaves the grid no bounds"},
      {Quoted(dir.file("nan.csv")), " ! unusable depth (no finite number) in " + dir.file("nan.csv") + " in line 2"},
      {Quoted(dir.file("inf.csv")), " ! unusable depth (no finite number) in " + dir.file("inf.csv") + " in line 2"},
      {"--reach 1 " + Quoted(dir.file("corners.csv")),
       " ! no cell has a depth: no cell centre lies within --reach 1 m of a point"},
      {Quoted(dir.file("empty.csv")), " ! no depth points in " + dir.file("empty.csv")},
      {Quoted(dir.file("missing.csv")), " ! source cannot be read: " + dir.file("missing.csv")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string out = dir.file("out");
    const CliRun r = RunCli("map --target-path " + Quoted(out) + " " + c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(LastLine(r.output).rfind(c.status, 0), 0u) << r.output;
    if (c.status.find("too large") != std::string::npos && c.status.find("--reach") == std::string::npos) {
      // The count as it is (no overflow to a negative number), the limit and a cell to try.
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(LastLine(r.output)[c.status.size()]))) << r.output;
      EXPECT_NE(LastLine(r.output).find(" cells, at most 40000000; --cell "), std::string::npos) << r.output;
      EXPECT_EQ(LastLine(r.output).substr(LastLine(r.output).size() - 5), " fits") << r.output;
    }
    ASSERT_TRUE(fs::is_directory(out));
    EXPECT_TRUE(fs::is_empty(out)) << fs::directory_iterator(out)->path();
    fs::remove_all(out);
  }
  for (const char* usage : {"--cell 0", "--reach -1", "--interval x", ""}) {
    const CliRun r = RunCli(std::string("map ") + usage + " " + (std::string(usage).empty() ? "" : Quoted(dir.file("a.csv"))));
    EXPECT_EQ(r.exitCode, 2) << usage;
  }
  // The reason in the user's terms, the option first.
  for (const char* usage : {"--cell 0", "--reach -1", "--interval inf"}) {
    const std::string option = std::string(usage).substr(0, std::string(usage).find(' '));
    std::string errors;
    RunShell(Quoted(SONDREX_CLI_PATH) + " map " + usage + " " + Quoted(dir.file("a.csv")), errors, true);
    EXPECT_NE(errors.find(option + ": a number of metres above 0, not "), std::string::npos) << errors;
  }
  EXPECT_EQ(RunCli("map " + Quoted(dir.file("a.csv") + "@+x")).exitCode, 2);
  // The conventions of every command: plain usage errors, an offset with a
  // decimal comma, values in any letter case, --version.
  const struct {
    std::string args;
    int exit;
    const char* err;  // a part of standard error
  } usages[] = {
      {"map " + Quoted(dir.file("a.csv") + "@abc"), 2,
       "@abc: no such file, and what follows its last @ is no depth offset (FILE@+0.35 or FILE@+0,35)\n"},
      {"points " + Quoted(dir.file("none.sl2")), 1, "none.sl2: No such file or directory\n"},
      {"map --chanel 0 " + Quoted(dir.file("a.csv")), 2,
       "sondrex-cli map: unknown option --chanel (did you mean --channel?)"},
      {"points --target-path a --target-path b " + Quoted(dir.file("a.csv")), 2,
       "sondrex-cli points: --target-path given twice"},
      {"points --lang deu --channel Primary --target-path " + Quoted(dir.file("p")) + " " +
           Quoted(dir.file("a.csv") + "@+0,35"),
       0, ""},
  };
  for (const auto& c : usages) {
    std::string errors;
    const int exit = RunShell(Quoted(SONDREX_CLI_PATH) + " " + c.args, errors, true);
    EXPECT_EQ(exit, c.exit) << c.args << ": " << errors;
    EXPECT_NE(errors.find(c.err), std::string::npos) << errors;
  }
  EXPECT_EQ(LastLine(RunCli("points --version").output).rfind("sondrex-cli ", 0), 0u);
}

// A map is never written over one of its sources, here an MP map of ours.
TEST(MapFailures, NoOutputReplacesASource) {
  TempDir dir;
  WriteFile(dir.file("a.csv"), "55.80,37.90,3.1\r\n55.8002,37.9002,3.4\r\n55.8004,37.9001,3.9\r\n");
  // The depths lie between 3.1 and 3.9 m, so whole metres would give no contour; steps of 0.2 m
  // give the map lines. The next run has the same folder and default name, so its own map.mp would
  // land on its source.
  ASSERT_EQ(RunCli("map --interval 0.2 --target-path " + Quoted(dir.path()) + " " + Quoted(dir.file("a.csv"))).exitCode, 0);
  const std::string before = ReadFile(dir.file("map.mp"));
  const CliRun r = RunCli("map --target-path " + Quoted(dir.path()) + " " + Quoted(dir.file("map.mp")));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(LastLine(r.output), " ! map files cannot be written: 58. File already exists: map.mp is the source");
  EXPECT_EQ(ReadFile(dir.file("map.mp")), before);
}

// A full disk under the target folder is named as the map's files, not
// blamed on the source whose points the work folder could not hold.
TEST(MapFailures, AFullDiskIsNoFaultOfTheSource) {
  TempDir dir;
  slb::WriteSurveyRecording({.scans = 1500}, dir.file("rec.sl2"));
  const std::string disk = dir.file("disk");
  std::filesystem::create_directory(disk);
  ShellRun run;
  if (!OnTinyDisk(disk, 8,
                  "echo MOUNTED; " + std::string(SONDREX_CLI_PATH) + " map --lang ENG --target-path " + disk + " " +
                      dir.file("rec.sl2") + " 2>&1; echo EXIT=\\$?; ls -A " + disk,
                  run))
    GTEST_SKIP() << "no private tmpfs here";
  EXPECT_NE(run.output.find(" ! map files cannot be written: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("No space left on device"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("source cannot be read"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("EXIT=1\n"), std::string::npos) << run.output;
}

// The stop button during the grid: the job ends as stopped and writes nothing.
TEST(MapStop, StoppedJobLeavesNoFile) {
  TempDir dir;
  std::string text;
  // Starting at 1000 keeps four digits, so latitudes run evenly from 55.81000 to 55.81399. Since 3
  // and 400 share no factor, i * 3 % 400 takes each value once, which spreads the points over a
  // square instead of along one line.
  for (int i = 0; i < 400; ++i) text += "55.8" + std::to_string(1000 + i) + ",37.9" + std::to_string(1000 + i * 3 % 400) + ",3.5\r\n";
  WriteFile(dir.file("a.csv"), text);
  TestJob job;
  long stopAt = -1;
  // The job runs in this process and calls back here as it works, so the flag can be raised
  // midway. stopAt stays -1 until the status first speaks of the grid; the check after the job
  // thus proves that the stop came during that step and not before it.
  job.host.onEvents = [&](long count) {
    // Pressed once the grid has begun.
    if (stopAt < 0 && job.host.status().find(" map: grid of ") == 0) stopAt = count;
    if (stopAt >= 0) job.flags.StopRequest = true;
  };
  maps::MapOptions options;
  options.targetPath = dir.file("out");
  const std::string status = maps::MapJob(job.ctx, {{dir.file("a.csv"), 0}}, options);
  EXPECT_EQ(status, " * processing aborted by user");
  EXPECT_GE(stopAt, 0);
  EXPECT_TRUE(fs::is_empty(dir.file("out")));
}

// A source is streamed: the stop reaches a long point file and an overlong
// line while they are read, before the bad line at their end.
TEST(MapStop, ReadingStopsInALongSource) {
  TempDir dir;
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "55.8" + std::to_string(10000 + i) + ",37.9,3.5\r\n";
  WriteFile(dir.file("many.csv"), many + "bad\r\n");
  WriteFile(dir.file("endless.csv"), "55.1,37.2,3," + std::string(5 << 20, '5') + "\r\nbad\r\n");
  for (const char* name : {"many.csv", "endless.csv"}) {
    SCOPED_TRACE(name);
    TestJob job;
    long events = 0;
    job.host.onEvents = [&](long count) {
      events = count;
      if (job.host.status().find(" map: reading ") == 0) job.flags.StopRequest = true;
    };
    maps::MapOptions options;
    options.targetPath = dir.file("out");
    EXPECT_EQ(maps::MapJob(job.ctx, {{dir.file(name), 0}}, options), " * processing aborted by user");
    EXPECT_GT(events, 0);
    EXPECT_TRUE(!fs::exists(dir.file("out")) || fs::is_empty(dir.file("out")));
  }
}

#ifndef _WIN32
// A pipe or a device as a map source is refused before any output: it would be read twice.
TEST(MapFailures, APipeIsRefused) {
  TempDir dir;
  const std::string pipe = dir.file("pipe.csv");
  std::string out;
  ASSERT_EQ(RunShell("mkfifo " + ShellQuoted(pipe), out), 0);
  for (const std::string& source : {pipe, std::string("/dev/zero")}) {
    TestJob job;
    maps::MapOptions options;
    options.targetPath = dir.file("out");
    EXPECT_EQ(maps::MapJob(job.ctx, {{source, 0}}, options), " ! source cannot be read: " + source);
    EXPECT_EQ(job.host.notes.at(0), source + ": not a regular file; a map source is read more than once");
    EXPECT_TRUE(!fs::exists(dir.file("out")) || fs::is_empty(dir.file("out")));
  }
}
#endif

// A recording cut short by another program while a map, its points, a
// mosaic or a picture read it: the run fails with the reader's message,
// never a signal, and leaves no file, temporary file or lock.
TEST(MapFailures, ARecordingCutShortWhileReadFailsTheRun) {
  GDALAllRegister();
  using Run = std::function<std::string(JobContext&, const std::string& rec, const std::string& out)>;
  // The cut lands while the file is read: the picture polls the stop less often.
  const struct {
    const char* what;
    long cutAtEvent;
    Run run;
  } runs[] = {
      {"map", 100,
       [](JobContext& ctx, const std::string& rec, const std::string& out) {
         maps::MapOptions o;
         o.targetPath = out;
         return maps::MapJob(ctx, {{rec, 0}}, o);
       }},
      {"points", 100,
       [](JobContext& ctx, const std::string& rec, const std::string& out) {
         return maps::PointsJob(ctx, {{rec, 0}}, out, "rec");
       }},
      {"mosaic", 100,
       [](JobContext& ctx, const std::string& rec, const std::string& out) {
         maps::MosaicOptions o;
         o.targetPath = out;
         return maps::MosaicJob(ctx, {rec}, o);
       }},
      {"image", 2,
       [](JobContext& ctx, const std::string& rec, const std::string& out) {
         maps::ImageOptions o;
         o.targetPath = out;
         return maps::ImageJob(ctx, rec, o);
       }},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.what);
    const long cutAtEvent = r.cutAtEvent;
    TempDir dir;
    slb::WriteSurveyRecording({.scans = 3000}, dir.file("rec.sl2"));
    TestJob job;
    job.host.onEvents = [&](long count) {
      if (count == cutAtEvent) fs::resize_file(dir.file("rec.sl2"), 300000);
    };
    const std::string out = dir.file("out");
    const std::string status = r.run(job.ctx, dir.file("rec.sl2"), out);
    EXPECT_EQ(status.rfind(" ! ", 0), 0u) << status;
    EXPECT_NE(status.find(dir.file("rec.sl2")), std::string::npos) << status;
    const bool cutShort = std::any_of(job.host.notes.begin(), job.host.notes.end(), [&](const std::string& n) {
      return n.find("cut short while it was read") != std::string::npos;
    });
    EXPECT_TRUE(cutShort || status.find("75") != std::string::npos) << status;
    EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out));
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
      const std::string ext = e.path().extension().string();
      EXPECT_TRUE(ext != ".tmp" && ext != ".lock") << e.path();
    }
  }
}

// The points command's progress names its own work, never the map's.
TEST(PointsProgress, SaysPoints) {
  GDALAllRegister();
  TempDir dir;
  slb::WriteSurveyRecording({.scans = 300}, dir.file("rec.sl2"));
  TestJob job;
  job.host.keepHistory = true;
  const std::string status = maps::PointsJob(job.ctx, {{dir.file("rec.sl2"), 0}}, dir.file("out"), "rec");
  ASSERT_EQ(status.rfind(" point files successfully created", 0), 0u) << status;
  const std::vector<std::string>& h = job.host.statusHistory;
  EXPECT_NE(std::find(h.begin(), h.end(), " points: writing files..."), h.end());
  for (const std::string& s : h) EXPECT_NE(s.rfind(" map:", 0), 0u) << s;
}

}  // namespace
}  // namespace sondrex::test
