// The per-scan steps of the echogram job, in the order the consumers see them.
#include <gtest/gtest.h>

#include <filesystem>

#include "echo_fixture.h"
#include "echogram/echo_consumers.h"
#include "formats/sl_layout.h"

namespace sondrex::test {
namespace {

constexpr int32_t kE = 4200000, kN = 7440000;

class StepLog : public EchoConsumer {
public:
  std::vector<std::string> steps;
  void BeginEchoView(EchoState& s) override { add("Begin", s); }
  void SetupEchoView(EchoState& s) override { add("Setup" + std::to_string(s.viewHeight), s); }
  void ShowSpeed(EchoState& s) override { add("Speed", s); }
  void ShowCourse(EchoState& s) override { add("Course", s); }
  void ShowHeading(EchoState& s) override { add("Heading", s); }
  void PlotTrackPoint(EchoState& s) override { add("Track", s); }
  void ServeWaypointRequest(EchoState& s) override { add("Waypoint", s); }
  void DrawDepthScale(EchoState& s) override { add("Scale", s); }
  void DrawScanColumn(EchoState& s) override { add("Column", s); }
  void ReviewScan(EchoState& s) override { add("Review", s); }
  void CreateUserWpt(EchoState& s) override { add("UserWpt", s); }
  void EndEchoView(EchoState& s) override { add("End", s); }

private:
  // Each step with the scan's index and the scan count it sees.
  void add(const std::string& step, const EchoState& s) {
    steps.push_back(s.scan ? step + "@" + std::to_string(s.scan->frameIndex) + "k" + std::to_string(s.scanCount)
                           : step);
  }
};

TEST(EchoSteps, OrderOfTheStepsForEachScan) {
  EchoRun r;
  r.job.host.controls["DistDiff"] = "5";
  slb::RecordingBuilder b(2);
  slb::FrameSpec first = Scan(10, kE, kN, 10, 2, 64);
  first.courseRad = 1;
  b.add(first);
  b.add(Scan(10, kE, kN, 10, 0, 64));  // another channel: no step
  slb::FrameSpec near = Scan(11, kE + 2, kN, 10, 2, 64);  // within 5 m: no needles, no point
  near.courseRad = 2;
  b.add(near);
  slb::FrameSpec shallow = Scan(12, kE + 20, kN, 0, 2, 64);  // depth 0: needles but no point
  shallow.courseRad = 2;  // new to the needle: the scan before it was filtered out
  shallow.headingRad = 3;
  b.add(shallow);
  r.write(b);
  StepLog log;
  SlReaderOptions o;
  o.observer = &log;
  r.run(2, o);
  const std::vector<std::string> expected = {
      "Begin",       "Setup64",     "Speed@10k0",  "Course@10k0", "Track@10k0",  "Waypoint@10k0",
      "Scale@10k1",  "Column@10k1", "Review@10k1", "Speed@11k1",  "Scale@11k2",  "Column@11k2",
      "Review@11k2", "Speed@12k2",  "Course@12k2", "Heading@12k2", "Scale@12k3", "Column@12k3", "Review@12k3",
      "UserWpt",     "End"};
  EXPECT_EQ(log.steps, expected);
  EXPECT_EQ(r.points().size(), 1u);
}

TEST(EchoSteps, ThreeDScansDrawTheirColumnWithTheirRecords) {
  EchoRun r;
  slb::RecordingBuilder b(3);
  slb::FrameSpec f = Scan(5, kE, kN, 10, kChannel3d, 0);
  f.left3d = {{3, 10}, {4, 20}};
  f.right3d = {{5, 10}};
  b.add(f);
  r.write(b, "in.sl3");
  struct Swaths : EchoConsumer {
    std::vector<size_t> left, right;
    std::vector<std::string> steps;
    void DrawDepthScale(EchoState&) override { steps.push_back("Scale"); }
    void ReviewScan(EchoState&) override { steps.push_back("Review"); }
    void DrawScanColumn(EchoState& s) override {
      ASSERT_NE(s.swath, nullptr);
      left.push_back(s.swath->leftY.size());
      right.push_back(s.swath->rightY.size());
    }
  } swaths;
  SlReaderOptions o;
  o.observer = &swaths;
  r.run(kChannel3d, o);
  EXPECT_EQ(swaths.left, std::vector<size_t>{2});
  EXPECT_EQ(swaths.right, std::vector<size_t>{1});
  EXPECT_TRUE(swaths.steps.empty());  // 3D scans have no depth scale and no review
}

// A job refused before it reads anything runs no step, and so does one whose
// source does not open: not even the snapshot folder is made.
TEST(EchoSteps, RefusedAndFailedJobs) {
  {
    EchoRun r;
    r.job.host.controls["ScanSkip"] = "10";
    r.job.host.controls["ScanCut"] = "5";
    StepLog log;
    SlReaderOptions o;
    o.observer = &log;
    r.run(2, o);
    EXPECT_TRUE(log.steps.empty());
  }
  {
    EchoRun r;
    r.job.host.controls["Source"] = r.source("missing.sl2");
    r.job.host.controls["SaveGraf"] = "1";
    StepLog log;
    SlReaderOptions o;
    o.observer = &log;
    r.run(2, o);
    EXPECT_TRUE(log.steps.empty());
    EXPECT_EQ(r.status(), " ! error JobSl: 53. File not found");
    EXPECT_FALSE(std::filesystem::exists(r.job.host.controls["TargetPath"] + "echo"));
  }
}

}  // namespace
}  // namespace sondrex::test
