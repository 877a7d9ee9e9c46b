// The sample survey in every source format, as the quickstart makes it for the
// README's examples: each runs through its job and gives points.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "slbuilder/sample_survey.h"

namespace sondrex::test {
namespace {

size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(CliSamples, SurveyLogsAndContoursRunThroughTheirJobs) {
  Cli cli;
  slb::SurveyOptions o;
  o.scans = 300;
  WriteFile(cli.dir.file("track.csv"), slb::SurveyCsvLog(o));
  WriteFile(cli.dir.file("boat.log"), slb::SurveyNmeaLog(o));
  WriteFile(cli.dir.file("contours.mp"), slb::SurveyContoursMp());

  Result r = cli.run({"--lang", "ENG", "--set", "DistDiff=0", "--set", "DepthDiff=0", "--target-path",
                      cli.dir.path(), cli.dir.file("track.csv")});
  ASSERT_EQ(r.exit, 0) << r.err;
  // A point for every row whose whole-metre grid position moved (the job skips repeats).
  int moved = 0;
  int32_t lastE = 0, lastN = 0;
  slb::GenerateSurvey(o, [&](const slb::FrameSpec& f) {
    if (f.channel != 2 || (f.gridEasting == lastE && f.gridNorthing == lastN)) return;
    ++moved;
    lastE = f.gridEasting;
    lastN = f.gridNorthing;
  });
  EXPECT_GT(moved, 30);
  EXPECT_EQ(r.lastLine(), " files successfully created, selected points " + std::to_string(moved) + " from 302 lines");
  EXPECT_FALSE(FileExists(cli.dir.file("track_bad.txt")));  // no zero depth, no gap

  r = cli.run({"--lang", "ENG", "--set", "DistDiff=0", "--set", "DepthDiff=0", "--target-path", cli.dir.path(),
               cli.dir.file("boat.log")});
  ASSERT_EQ(r.exit, 0) << r.err;
  // One fix a second over 300 scans of 80 ms: 24 or 25 seconds, each a point.
  const size_t fixes = Lines(ReadFile(cli.dir.file("boat.drd.txt"))) - 2;  // header, end
  EXPECT_GE(fixes, 23u);
  EXPECT_LE(fixes, 25u);
  EXPECT_EQ(r.lastLine(), " files successfully created, selected points " + std::to_string(fixes));
  EXPECT_FALSE(FileExists(cli.dir.file("boat.bad.txt")));

  r = cli.run({"--lang", "ENG", cli.dir.file("contours.mp")});
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::vector<std::string> vertices = NonEmptyLines(ReadFile(cli.dir.file("contours.txt")));
  ASSERT_EQ(vertices.size(), 5u * 37);  // 2, 4, 6, 8, 10 m, each a closed ring of 36 rays
  EXPECT_EQ(CommaFields(vertices.front()).at(2), "2");
  EXPECT_EQ(CommaFields(vertices.back()).at(2), "10");
}

// The fish drawn into the sample are found by the depth review: its report
// marks several of their arches " fish?".
TEST(CliSamples, ReviewMarksTheSampleFish) {
  Cli cli;
  slb::SurveyOptions o;  // the quickstart's lake.sl2
  slb::RecordingBuilder b(2);
  slb::GenerateSurvey(o, [&](const slb::FrameSpec& f) { b.add(f); });
  b.writeTo(cli.dir.file("lake.sl2"));
  const Result r = cli.run({"--lang", "ENG", "--set", "MakeGraf=1", "--target-path", cli.dir.path(),
                            cli.dir.file("lake.sl2")});
  ASSERT_EQ(r.exit, 0) << r.err;
  int arches = 0;
  long previous = -100;
  for (const std::string& line : NonEmptyLines(ReadFile(cli.dir.file("lake_bad.txt")))) {
    if (line.find(" fish?") == std::string::npos) continue;
    const long scan = std::stol(line.substr(line.find("scan ") + 5));
    if (scan - previous > 5) ++arches;  // the marks of one arch lie a few scans apart
    previous = scan;
  }
  EXPECT_GE(arches, 5);
}

// The shore for --shore: one closed ring.
TEST(CliSamples, ShoreIsAClosedTrack) {
  const std::string gpx = slb::SurveyShoreGpx();
  std::vector<std::string> points;
  for (size_t at = gpx.find("<trkpt "); at != std::string::npos; at = gpx.find("<trkpt ", at + 1))
    points.push_back(gpx.substr(at, gpx.find("/>", at) - at));
  ASSERT_EQ(points.size(), 37u);
  EXPECT_EQ(points.front(), points.back());
}

// --3d: a scan of the 3D channel gives the 24 points of each side.
TEST(CliSamples, SurveyWithThreeDimensionalScans) {
  Cli cli;
  slb::SurveyOptions o;
  o.format = 3;
  o.scans = 20;
  o.threeD = true;
  slb::RecordingBuilder b(3);
  slb::GenerateSurvey(o, [&](const slb::FrameSpec& f) { b.add(f); });
  b.writeTo(cli.dir.file("lake.sl3"));
  const Result r = cli.run({"--channel", "3d", "--set", "DistDiff=0", "--set", "MaxProc=0", "--target-path",
                            cli.dir.path(), cli.dir.file("lake.sl3")});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Lines(ReadFile(cli.dir.file("lake.csv"))), 20u * 48 + 1);
}

}  // namespace
}  // namespace sondrex::test
