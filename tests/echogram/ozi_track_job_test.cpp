// The echogram job with the OziExplorer link and user waypoints: the calls it makes
// in order, the waypoint file, the snapshots and their failures.
#include <gtest/gtest.h>

#include <filesystem>

#include "echo_fixture.h"
#include "formats/wpt_writer.h"
#include "geo/datetime.h"
#include "ozi/ozi_api.h"

namespace sondrex::test {
namespace {

// Scans 0..n-1 one grid metre apart; speed 1 up to scan 150, 7 after.
std::vector<slb::FrameSpec> Survey(int n, uint8_t channel = 2) {
  std::vector<slb::FrameSpec> frames;
  for (int i = 0; i < n; ++i) {
    slb::FrameSpec f = Scan(i, 4200000 + i, 7500000, 11.25f, channel, 64);
    f.speed = i < 150 ? 1.0f : 7.0f;
    f.elapsedMs = i * 500;
    frames.push_back(f);
  }
  return frames;
}

struct MapRun : EchoRun {
  RecordingOzi ozi;
  MapRun(int scans = 320) {
    write(Survey(scans));
    job.ctx.ozi = &ozi;
    job.host.controls["ViewOzi"] = "1";
  }
  void write(const std::vector<slb::FrameSpec>& frames) {
    job.host.controls["Source"] = WriteRecording(dir, "in.sl2", 2, frames);
  }
  std::vector<std::string> callNames() const {
    std::vector<std::string> n;
    for (const auto& c : ozi.calls) n.push_back(c.name);
    return n;
  }
};

TEST(EchoJobOziTrack, StartStepsThenTrackPointsBySpeed) {
  MapRun r;
  r.ozi.onMapResult = 0;
  r.run();
  ASSERT_GE(r.ozi.calls.size(), 2u);
  EXPECT_EQ(r.ozi.calls[0].name, "oziShowAllTracks");
  EXPECT_EQ(r.ozi.calls[1].name, "oziShowTrack");
  std::vector<double> trackLons;
  std::vector<double> codes;
  for (const auto& c : r.ozi.calls) {
    if (c.name != "oziCreateTrackPoint") continue;
    codes.push_back(c.numbers[1]);
    trackLons.push_back(c.numbers[3]);
  }
  // Scan counts 0 and 200 at speed 1, then every 50th at speed 7: 250, 300.
  ASSERT_EQ(codes, (std::vector<double>{1, 0, 0, 0}));
  const auto points = r.points();
  for (size_t i = 0; i < trackLons.size(); ++i) {
    const size_t scan = std::vector<size_t>{0, 200, 250, 300}[i];
    EXPECT_DOUBLE_EQ(trackLons[i], std::stod(CommaFields(points[scan])[1])) << scan;
  }
  // The first point lies on no map: one box, then the search, never again.
  EXPECT_EQ(r.job.host.messageBoxes, std::vector<std::string>{"Point is not on the map: Load relevant map in OziExplorer"});
  const std::vector<std::string> names = r.callNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "oziIsPositionOnMap"), 1);
  EXPECT_EQ(names[5], "oziFindMapAtPosition");
  // Altitude in feet to 1 decimal; the date of scan 200 is 100 s after the start.
  const auto& second = r.ozi.calls[6];
  ASSERT_EQ(second.name, "oziCreateTrackPoint");
  EXPECT_EQ(second.numbers[4], 11.3);
  EXPECT_EQ(second.numbers[5], OleDate(kMay2019 + 100));
  EXPECT_FALSE(FileExists(r.dir.file("out_usr.wpt")));  // no waypoint marked
}

TEST(EchoJobOziTrack, RequestMadeBetweenJobsIsServedAtTheFirstPoint) {
  MapRun r(10);
  r.ozi.nextWaypoint = 12;
  r.job.flags.WaypointRequest = static_cast<int32_t>(WptKind::Fish);
  r.job.host.controls["SPD"] = "1.6 km/h ";
  r.run();
  EXPECT_EQ(r.job.flags.WaypointRequest, 0);
  const auto created = std::find_if(r.ozi.calls.begin(), r.ozi.calls.end(),
                                    [](const RecordingOzi::Call& c) { return c.name == "oziCreateWP"; });
  ASSERT_NE(created, r.ozi.calls.end());
  // After the first track point and its centring.
  EXPECT_EQ(created - r.ozi.calls.begin(), 5);
  const std::vector<std::string> first = CommaFields(r.points()[0]);
  EXPECT_EQ(ReadFile(r.dir.file("out_usr.wpt")),
            WptHeader() + WptRecord(12, first[2], first[0], first[1], WptKind::Fish, "0 1.6 km/h ") + "\r\n");
  EXPECT_EQ(ReadFile(r.dir.file("0.bmp")), "BM graphs");
}

TEST(EchoJobOziTrack, WithoutTheLinkNoCallsAndNumberZero) {
  MapRun r(10);
  r.job.host.controls["ViewOzi"] = "0";
  r.job.flags.WaypointRequest = static_cast<int32_t>(WptKind::Relief);
  r.run();
  EXPECT_TRUE(r.ozi.calls.empty());
  EXPECT_EQ(ReadFile(r.dir.file("out_usr.wpt")).substr(WptHeader().size(), 2), "0,");
}

TEST(EchoJobOziTrack, ThreeDimensionalScansMarkTheirOwnPoint) {
  MapRun r(12);
  std::vector<slb::FrameSpec> frames = Survey(12, 9);
  for (auto& f : frames) {
    f.left3d = {{10, 40}};
    f.right3d = {{10, 40}};
  }
  r.write(frames);
  r.job.host.controls["ViewOzi"] = "0";
  r.job.flags.WaypointRequest = static_cast<int32_t>(WptKind::Relief);
  r.run(9);
  const std::string wpt = ReadFile(r.dir.file("out_usr.wpt"));
  const std::vector<std::string> fields = CommaFields(SplitCrLf(wpt)[4]);
  EXPECT_EQ(fields[0], "0");
  EXPECT_EQ(fields[1], "3.43");  // 11.25 ft as the point file writes it
  EXPECT_EQ(fields[10].substr(0, 3), "#0 ");
}

TEST(EchoJobOziTrack, SnapshotThatCannotBeSavedEndsTheJobAndKeepsTheOutputs) {
  MapRun r(40);
  r.job.host.controls["ViewOzi"] = "0";
  r.job.host.bitmap = "";  // the pictures cannot be written
  r.job.host.onEvents = [&](long n) {
    if (n == 30) r.job.flags.WaypointRequest = static_cast<int32_t>(WptKind::Relief);
  };
  r.run();
  EXPECT_EQ(r.status().rfind(" ! error JobSl: ", 0), 0u) << r.status();
  EXPECT_FALSE(r.points().empty());
  EXPECT_TRUE(FileExists(r.dir.file("out_usr.wpt")));
  EXPECT_EQ(r.job.flags.WaypointRequest, 0);
}

TEST(EchoJobOziTrack, SnapshotFolderThatCannotBeMadeLetsTheJobRunOn) {
  MapRun r(10);
  r.job.host.controls["ViewOzi"] = "0";
  r.job.host.controls["SaveGraf"] = "1";
  r.job.host.keepHistory = true;
  WriteFile(r.dir.file("echo"), "");
  r.run();
  EXPECT_EQ(r.job.host.beeps, 1);
  EXPECT_NE(std::find(r.job.host.statusHistory.begin(), r.job.host.statusHistory.end(),
                      " ! error creating target folder..."),
            r.job.host.statusHistory.end());
  EXPECT_EQ(r.points().size(), 10u);
  EXPECT_EQ(r.status().rfind(" 100%  scan 10 ", 0), 0u) << r.status();
  EXPECT_EQ(r.status().substr(r.status().size() - 7), " * done");
}

TEST(EchoJobOziTrack, WaypointFileThatCannotBeWrittenFailsTheJob) {
  MapRun r(10);
  r.job.host.controls["ViewOzi"] = "0";
  r.job.host.controls["TargetName"] = "out";
  r.job.flags.WaypointRequest = static_cast<int32_t>(WptKind::Relief);
  std::filesystem::create_directory(r.dir.file("out_usr.wpt"));  // a folder in the way
  r.job.host.keepHistory = true;
  r.run();
  EXPECT_EQ(r.status().rfind(" ! error JobSl: ", 0), 0u) << r.status();
  EXPECT_EQ(r.points().size(), 10u);
  // The final-status rule drops the first three characters of the write
  // failure's Russian label, not three bytes of it.
  const auto& seen = r.job.host.statusHistory;
  EXPECT_NE(std::find_if(seen.begin(), seen.end(),
                         [](const std::string& s) { return s.rfind(" 100бка WriteF: ", 0) == 0; }),
            seen.end());
}

}  // namespace
}  // namespace sondrex::test
