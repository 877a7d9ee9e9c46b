// The waypoint buttons during a replay and between jobs.
#include <QCheckBox>
#include <QTimer>

#include "formats/wpt_writer.h"
#include "window_rig.h"

namespace sondrex::test {
namespace {

std::vector<std::string> WaypointRecords(const std::string& path) {
  std::vector<std::string> lines = NonEmptyLines(ReadFile(path));
  return lines.size() > 4 ? std::vector<std::string>(lines.begin() + 4, lines.end()) : std::vector<std::string>{};
}

TEST(WaypointButtons, LastClickWinsAndEachMarkComesWithItsSnapshot) {
  StartRig rig(40);
  QPushButton* wpt = Child<QPushButton>(*rig.w, "WPT");
  QPushButton* wpf = Child<QPushButton>(*rig.w, "WPF");
  // Clicked while the job runs: relief then fish before the next point.
  QTimer::singleShot(0, rig.w.get(), [&] {
    ASSERT_TRUE(rig.w->jobRunning());
    wpt->click();
    wpf->click();
  });
  rig.go->click();
  const std::vector<std::string> records = WaypointRecords(rig.dir.file("out/lake_usr.wpt"));
  ASSERT_EQ(records.size(), 1u);
  const std::vector<std::string> fields = CommaFields(records[0]);
  EXPECT_EQ(fields[0], "0");
  EXPECT_EQ(fields[5], " 23");  // fish
  EXPECT_EQ(fields[9], "  16776960");
  // The description: the marked scan's index and the speed box (every scan has one speed).
  const std::string scan = fields[10].substr(1, fields[10].find(' ') - 1);
  EXPECT_EQ(fields[10], "#" + scan + " " + rig.w->host().control("SPD"));
  EXPECT_TRUE(FileExists(rig.dir.file("out/" + scan + ".bmp")));
  // The record's position is that scan's point.
  bool found = false;
  for (const std::string& line : NonEmptyLines(ReadFile(rig.dir.file("out/lake.csv")))) {
    const std::vector<std::string> p = CommaFields(line);
    if ("  " + p[0] == fields[2] && "  " + p[1] == fields[3]) found = true;
  }
  EXPECT_TRUE(found) << records[0];
}

TEST(WaypointButtons, ClickBetweenJobsIsServedByTheNextJob) {
  StartRig rig(10);
  Child<QPushButton>(*rig.w, "WPT")->click();
  EXPECT_EQ(rig.w->flags().WaypointRequest, static_cast<int32_t>(WptKind::Relief));
  rig.go->click();
  EXPECT_EQ(rig.w->flags().WaypointRequest, 0);
  const std::vector<std::string> records = WaypointRecords(rig.dir.file("out/lake_usr.wpt"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(CommaFields(records[0])[10].substr(0, 3), "#0 ");  // the job's first point
  // A second job without a click writes no waypoint file of its own.
  rig.w->host().setControl("TargetName", "again");
  rig.go->click();
  EXPECT_FALSE(FileExists(rig.dir.file("out/again_usr.wpt")));
}

}  // namespace
}  // namespace sondrex::test
