// The echogram job's map link and the user waypoints, on the recording fake
// and through the stand-in library.
#include <gtest/gtest.h>

#include <cstdio>

#include "echogram/ozi_track.h"
#include "echogram/user_waypoints.h"
#include "formats/wpt_writer.h"
#include "geo/datetime.h"
#include "base/failure.h"
#include "support/ozi_standin_env.h"
#include "support/process.h"

namespace sondrex::test {
namespace {

constexpr int64_t kStart = 1556705554;  // 2019-05-01T10:12:34

// The members are built in the order job, link, constructor body, so the link exists before the
// fake and the ViewOzi control are set. This works because the link looks at both later, when its
// methods run; job must stay declared ahead of link.
struct LinkRig {
  TestJob job;
  RecordingOzi ozi;
  EchoOziTrack link{job.ctx};
  explicit LinkRig(bool on = true) {
    job.ctx.ozi = &ozi;
    job.host.controls["ViewOzi"] = on ? "1" : "0";
  }
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& c : ozi.calls) n.push_back(c.name);
    return n;
  }
};

// Feet and metres are set separately (11.25 ft is 3.429 m, given here as 3.43) because both are
// used: track points send the feet, waypoint calls the metres.
OziPoint Point(float speed = 1, int32_t elapsedMs = 0) {
  OziPoint p;
  p.latDeg = 55.751234567;
  p.lonDeg = 37.501234567;
  p.depthFt = 11.25f;
  p.depthM = 3.43f;
  p.speed = speed;
  p.elapsedMs = elapsedMs;
  return p;
}

// With the link on, the number stays -1 until the map hands one out. With the link off or no
// library present, it is 0 from the start, and that 0 goes into the records.
TEST(EchoOziTrack, StartShowsTrackOneAndSetsTheWaypointNumber) {
  LinkRig on;
  on.link.start();
  EXPECT_EQ(on.names(), (std::vector<std::string>{"oziShowAllTracks", "oziShowTrack"}));
  EXPECT_EQ(on.ozi.calls[1].numbers, std::vector<double>{1});
  EXPECT_EQ(on.link.currentWaypoint(), -1);

  LinkRig off(false);
  off.link.start();
  EXPECT_TRUE(off.ozi.calls.empty());
  EXPECT_EQ(off.link.currentWaypoint(), 0);

  LinkRig absent;
  absent.job.ctx.ozi = nullptr;
  absent.link.start();
  EXPECT_EQ(absent.link.currentWaypoint(), 0);
}

// The next interval is picked when a track point is made, not when the speed changes. The cases
// give 200 scans at 2.5, 100 from 3 to 5.99 and 50 from 6. In the second case the speed rises to 7
// at scan 150, but the interval of 200 chosen at scan 0 still runs out first; the points at 250
// and later follow the new one.
TEST(EchoOziTrack, TrackIntervalFollowsTheSpeedAtEachTrackPoint) {
  struct Case {
    int32_t firstCount;
    std::vector<std::pair<int32_t, float>> speedFrom;  // scan count, speed from then on
    std::vector<int32_t> expected;
  } cases[] = {
      {0, {{0, 2.5f}}, {0, 200, 400}},
      {0, {{0, 2.5f}, {150, 7}}, {0, 200, 250, 300, 350, 400, 450}},
      {0, {{0, 4}, {150, 1}}, {0, 100, 200, 400}},
      {0, {{0, 6}}, {0, 50, 100, 150, 200, 250, 300, 350, 400, 450}},
      {0, {{0, 5.99f}, {260, 3}}, {0, 100, 200, 300, 400}},
      // A crop start counts from its scan: the first multiple of 200 comes first.
      {130, {{0, 1}}, {200, 400}},
  };
  for (const Case& c : cases) {
    LinkRig r;
    r.link.start();
    std::vector<int32_t> made;
    for (int32_t k = c.firstCount; k < 480; ++k) {
      // The last entry whose scan count has been reached wins, so the speedFrom entries must be in
      // ascending order.
      float speed = 0;
      for (const auto& [from, v] : c.speedFrom)
        if (k >= from) speed = v;
      // One track point makes two calls, and the first one of a run makes more, so growth of the
      // call list marks a point, not the number of calls added.
      const size_t before = r.ozi.calls.size();
      r.link.PlotTrackPoint(k, Point(speed), kStart);
      if (r.ozi.calls.size() > before) made.push_back(k);
    }
    EXPECT_EQ(made, c.expected) << "from " << c.firstCount;
  }
}

TEST(EchoOziTrack, TrackPointArgumentsAndTheNewTrackFlag) {
  LinkRig r;
  r.link.start();
  r.ozi.calls.clear();
  // 2500 ms is 2.5 s and goes to the even 2; the 3500 ms below goes to 4. Depth ties go the other
  // way: 11.25 ft, an exact half, becomes 11.3 and not 11.2.
  r.link.PlotTrackPoint(0, Point(1, 2500), kStart);
  OziPoint second = Point(1, 3500);
  second.depthFt = 7.04f;
  r.link.PlotTrackPoint(200, second, kStart);
  ASSERT_EQ(r.names(), (std::vector<std::string>{"oziCreateTrackPoint", "oziCenterMapAtPositionWithMark",
                                                 "oziIsPositionOnMap", "oziCreateTrackPoint",
                                                 "oziCenterMapAtPositionWithMark"}));
  // Track 1, new segment, position, feet to 1 decimal, start plus whole seconds (halves to even).
  EXPECT_EQ(r.ozi.calls[0].numbers,
            (std::vector<double>{1, 1, 55.751234567, 37.501234567, 11.3, OleDate(kStart + 2)}));
  EXPECT_EQ(r.ozi.calls[1].numbers, (std::vector<double>{55.751234567, 37.501234567}));
  EXPECT_EQ(r.ozi.calls[3].numbers,
            (std::vector<double>{1, 0, 55.751234567, 37.501234567, 7, OleDate(kStart + 4)}));
  EXPECT_TRUE(r.job.host.messageBoxes.empty());
}

// 32767500 ms is 32767.5 s, rounded to 32768, one more than a signed 16-bit integer holds; 40
// hours is 144000 s. Seven calls are two from start, three for the first point and two for the
// second, which puts the track points at indexes 2 and 5. A negative time also rounds its half to
// even: -1.5 s becomes -2.
TEST(EchoOziTrack, DatesPastNineHoursDoNotOverflow) {
  LinkRig r;
  r.link.start();
  r.link.PlotTrackPoint(0, Point(1, 32767500), kStart);
  r.link.PlotTrackPoint(200, Point(1, 40 * 3600 * 1000), kStart);
  ASSERT_EQ(r.ozi.calls.size(), 7u);
  EXPECT_EQ(r.ozi.calls[2].numbers[5], OleDate(kStart + 32768));
  EXPECT_EQ(r.ozi.calls[5].numbers[5], OleDate(kStart + 40 * 3600));
  EXPECT_EQ(OziPointSeconds(kStart, -1500), kStart - 2);
}

// The map answers 0 throughout, yet the second point brings neither a question nor a search: the
// check belongs to the first track point alone.
TEST(EchoOziTrack, FirstPointOffEveryMapAsksOnceAndSearches) {
  LinkRig r;
  r.ozi.onMapResult = 0;
  r.link.start();
  r.link.PlotTrackPoint(0, Point(), kStart);
  r.link.PlotTrackPoint(200, Point(), kStart);
  EXPECT_EQ(r.job.host.messageBoxes,
            std::vector<std::string>{"Point is not on the map: Load relevant map in OziExplorer"});
  EXPECT_EQ(r.names(), (std::vector<std::string>{"oziShowAllTracks", "oziShowTrack", "oziCreateTrackPoint",
                                                 "oziCenterMapAtPositionWithMark", "oziIsPositionOnMap",
                                                 "oziFindMapAtPosition", "oziCreateTrackPoint",
                                                 "oziCenterMapAtPositionWithMark"}));
}

// ViewOzi is read again at each point, so unticking it during a run takes effect at once. The two
// calls counted are those of start.
TEST(EchoOziTrack, LinkSwitchedOffMakesNoCalls) {
  LinkRig r;
  r.link.start();
  r.job.host.controls["ViewOzi"] = "0";
  r.link.PlotTrackPoint(0, Point(), kStart);
  EXPECT_EQ(r.ozi.calls.size(), 2u);
}

// The depth text 3.45 differs from the 3.43 of Point, which shows the source of each value:
// records and names use these texts, the numbers of a map call come from the point.
const WaypointTexts kTexts{1234, "3.45", "55.751234567", "37.501234567"};

TEST(ServeWaypointRequest, ReliefWithoutTheLinkKeepsNumberZeroAndSavesTheScan) {
  LinkRig r(false);
  r.link.start();
  r.job.host.controls["SPD"] = "4.8 km/h ";
  r.job.flags.WaypointRequest = 65535;
  std::vector<std::string> saved;
  ServeWaypointRequest(r.job.ctx, r.link, Point(), kTexts, kStart,
                       [&](const std::string& name) { saved.push_back(name); });
  // The date field holds 41569.5 although kStart is about 43586.43 as an OLE date, so the record
  // does not carry the time of the scan. The oziCreateWP call does.
  EXPECT_EQ(r.job.flags.UserWptText,
            "0,3.45,  55.751234567,  37.501234567,41569.5000000, 70, 0, 3,         0,     65535,#1234 "
            "4.8 km/h , 0, 0,    0,     -0, 6, 0,17,0,10.0,2,,,,240\r\n");
  EXPECT_EQ(saved, std::vector<std::string>{"1234"});
  EXPECT_EQ(r.job.flags.WaypointRequest, 0);
  EXPECT_TRUE(r.ozi.calls.empty());

  // Nothing pending: nothing happens.
  ServeWaypointRequest(r.job.ctx, r.link, Point(), kTexts, kStart,
                       [&](const std::string& name) { saved.push_back(name); });
  EXPECT_EQ(saved.size(), 1u);
}

TEST(ServeWaypointRequest, FishOnTheMapTakesTheNumberTheMapReturns) {
  LinkRig r;
  r.ozi.nextWaypoint = 7;
  r.link.start();
  // With an empty speed text the space after the scan number remains, hence "1234 " in the call.
  r.job.host.controls["SPD"] = "";
  r.job.flags.WaypointRequest = 16776960;
  // A request is served in full without a snapshot callback.
  ServeWaypointRequest(r.job.ctx, r.link, Point(1, 2500), kTexts, kStart, nullptr);
  ASSERT_EQ(r.ozi.calls.back().name, "oziCreateWP");
  EXPECT_EQ(r.ozi.calls.back().numbers,
            (std::vector<double>{23, 55.751234567, 37.501234567, 3.43f, OleDate(kStart + 2), 16776960}));
  EXPECT_EQ(r.ozi.calls.back().text, "3.45|1234 ");
  EXPECT_EQ(r.link.currentWaypoint(), 7);
  EXPECT_EQ(r.job.flags.UserWptText.rfind("7,3.45,", 0), 0u);

  // The link switched off later: the record keeps the last number.
  r.job.host.controls["ViewOzi"] = "0";
  r.job.flags.WaypointRequest = 65535;
  ServeWaypointRequest(r.job.ctx, r.link, Point(), kTexts, kStart, nullptr);
  // Records are appended, each ending in CR LF, so the second begins two characters after the
  // first line end.
  EXPECT_EQ(r.job.flags.UserWptText.substr(r.job.flags.UserWptText.find("\r\n") + 2, 7), "7,3.45,");
  EXPECT_EQ(r.ozi.calls.back().name, "oziCreateWP");
  EXPECT_EQ(r.ozi.calls.size(), 3u);
}

// The record is stored before the snapshot is tried, so a failing picture does not lose the mark.
// The request is cleared even though the exception passes through; left set, it would be served
// again at the next point.
TEST(ServeWaypointRequest, FailedSnapshotKeepsTheRecordAndClearsTheRequest) {
  LinkRig r(false);
  r.job.flags.WaypointRequest = 65535;
  EXPECT_THROW(ServeWaypointRequest(r.job.ctx, r.link, Point(), kTexts, kStart,
                                    [](const std::string&) { throw Failure(kFailPathNotFound, "Path not found"); }),
               Failure);
  EXPECT_FALSE(r.job.flags.UserWptText.empty());
  EXPECT_EQ(r.job.flags.WaypointRequest, 0);
}

TEST(CreateUserWpt, NoRecordNoFileElseHeaderRecordsAndALastEmptyLine) {
  TempDir dir;
  TestJob job;
  job.host.controls["TargetPath"] = dir.path() + "/";
  job.host.controls["TargetName"] = "lake";
  // Having no records counts as success, not as a failure to write.
  EXPECT_TRUE(CreateUserWpt(job.ctx));
  EXPECT_FALSE(FileExists(dir.file("lake_usr.wpt")));

  const std::string records = WptRecord(0, "3.45", "55.751234567", "37.501234567", WptKind::Relief, "12 ") +
                              WptRecord(0, "0.85", "-8.5", "-4.25", WptKind::Fish, "40 .5 km/h ");
  job.flags.UserWptText = records;
  EXPECT_TRUE(CreateUserWpt(job.ctx));
  EXPECT_EQ(ReadFile(dir.file("lake_usr.wpt")), WptHeader() + records + "\r\n");

  // GPSBabel reads both marks with their coordinates.
  if (!HaveTool("gpsbabel")) GTEST_SKIP() << "gpsbabel is not installed";
  std::string out;
  ASSERT_EQ(RunShell("gpsbabel -w -i ozi -f " + ShellQuoted(dir.file("lake_usr.wpt")) + " -o unicsv -F -", out), 0) << out;
  EXPECT_NE(out.find("55.751235,37.501235"), std::string::npos) << out;
  EXPECT_NE(out.find("-8.500000,-4.250000"), std::string::npos) << out;
  size_t lines = 0;
  for (char c : out) lines += c == '\n';
  EXPECT_EQ(lines, 3u) << out;  // the column line and two waypoints
}

TEST(CreateUserWpt, UnwritableTargetIsReported) {
  TestJob job;
  job.host.controls["TargetPath"] = "/nonexistent-sondrex-folder/";
  job.host.controls["TargetName"] = "lake";
  job.flags.UserWptText = "x\r\n";
  IoFailure failure{};
  // A missing folder is not created. The failure comes back as false with its code in the optional
  // second argument, not as an exception.
  EXPECT_FALSE(CreateUserWpt(job.ctx, &failure));
  EXPECT_EQ(failure.code, kFailPathNotFound);
}

TEST(EchoOziTrack, CallsReachTheLoadedLibraryInOrder) {
  StandInEnv env("1", "0", "5");
  auto api = LoadOziApiFile(StandInPath(SONDREX_OZI_STANDIN_DIR));
  ASSERT_NE(api, nullptr);
  TestJob job;
  // The context gets a plain pointer and does not own the library; api is declared before job and
  // link and so outlives both.
  job.ctx.ozi = api.get();
  job.host.controls["ViewOzi"] = "1";
  job.host.controls["SPD"] = "4.8 km/h ";
  EchoOziTrack link(job.ctx);
  link.start();
  link.PlotTrackPoint(0, Point(1, 2500), kStart);
  job.flags.WaypointRequest = 65535;
  ServeWaypointRequest(job.ctx, link, Point(1, 2500), kTexts, kStart, nullptr);
  char date[32];
  // Seven decimals of a day are about 0.009 s, fine enough to tell neighbouring seconds apart.
  std::snprintf(date, sizeof date, "%.7f", OleDate(kStart + 2));
  const std::vector<std::string> expected = {
      "oziShowAllTracks",
      "oziShowTrack 1",
      std::string("oziCreateTrackPoint 1 1 55.751234567 37.501234567 11.3000 ") + date,
      "oziCenterMapAtPositionWithMark 55.751234567 37.501234567",
      "oziIsPositionOnMap 55.751234567 37.501234567",
      "oziFindMapAtPosition 55.751234567 37.501234567",
      std::string("oziCreateWP \"3.45\" 70 55.751234567 37.501234567 3.4300 ") + date +
          " 3 0 0 0 65535 0 \"1234 4.8 km/h \" 6 0 17",
  };
  // The whole path in one list: start, the first track point with its search, then the waypoint.
  // Depth appears as 11.3 feet in the track point but as 3.4300 metres in the waypoint.
  EXPECT_EQ(env.calls(), expected);
  EXPECT_EQ(link.currentWaypoint(), 5);
  EXPECT_EQ(job.host.messageBoxes.size(), 1u);
}

}  // namespace
}  // namespace sondrex::test
