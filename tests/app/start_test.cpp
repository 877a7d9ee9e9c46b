/*
 * Presses the start button and its neighbours and checks the jobs, the files they write and the
 * state the window returns to. The click on go returns only when the job has ended, while events
 * are still handled during the run. Whatever must happen in mid-job is therefore queued with a
 * zero timer before the click, and the lines after it see the finished state. StartRig supplies
 * the window, the buttons and the folders for each test.
 */
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "window_rig.h"

namespace sondrex::test {
namespace {

TEST(StartButton, RunsTheEchogramJobAndRestoresTheWindow) {
  StartRig rig(20);
  bool sawRunning = false;
  QTimer::singleShot(0, rig.w.get(), [&] {
    // Copied out to a local, so the test also fails if the timer never ran during the job.
    sawRunning = !rig.go->isEnabled() && rig.runSet->isEnabled() && rig.runEnd->isEnabled();
    EXPECT_TRUE(rig.w->jobRunning());
    EXPECT_FALSE(Child<QLineEdit>(*rig.w, "DucerX")->isEnabled()) << "settings locked";
    EXPECT_TRUE(Child<QCheckBox>(*rig.w, "MakeGraf")->isEnabled()) << "display switches stay usable";
    EXPECT_EQ(rig.w->host().control("TargetName"), "lake");
  });
  rig.go->click();
  EXPECT_TRUE(sawRunning);
  const std::string points = ReadFile(rig.dir.file("out/lake.csv"));
  // Only a lower bound: the number of points selected is not fixed here.
  EXPECT_GE(std::count(points.begin(), points.end(), '\n'), 2) << points;
  // The job leaves the target folder in its field with a closing separator.
  EXPECT_EQ(rig.w->host().control("TargetPath"), rig.dir.file("out") + "/");
  EXPECT_EQ(rig.w->host().control("TargetName"), "") << "the name filled in is emptied again";
  EXPECT_NE(rig.w->host().status().find(" * done"), std::string::npos) << rig.w->host().status();
  EXPECT_TRUE(rig.go->isEnabled());
  EXPECT_FALSE(rig.runSet->isEnabled());
  EXPECT_FALSE(rig.runEnd->isEnabled());
  EXPECT_TRUE(Child<QLineEdit>(*rig.w, "DucerX")->isEnabled());
  EXPECT_EQ(rig.w->host().control("DepthMP"), "0x1000");
}

TEST(StartButton, WithoutSourceAsksForOne) {
  StartRig rig(2);
  rig.w->host().setControl("Source", "");
  rig.go->click();
  EXPECT_EQ(rig.w->host().status(), " * select source file...");
  // No job was started, so the button must be ready for another try.
  EXPECT_TRUE(rig.go->isEnabled());
}

TEST(StartButton, RunEndStopsTheRunningJob) {
  StartRig rig(200);
  // The stop button is also the timer's context object, so the callback is dropped if the button
  // is destroyed first.
  QTimer::singleShot(0, rig.runEnd, [&] { rig.runEnd->click(); });
  rig.go->click();
  EXPECT_EQ(rig.w->host().status(), " * processing aborted by user");
  // The request stays set after the job has ended. The points file exists all the same, since
  // stopping does not remove it.
  EXPECT_TRUE(rig.w->flags().StopRequest);
  EXPECT_TRUE(FileExists(rig.dir.file("out/lake.csv")));
  EXPECT_TRUE(rig.go->isEnabled());
}

TEST(StartButton, PauseThenStop) {
  StartRig rig(200);
  std::string pausedCaption;
  // The stop is queued from inside the pause, 50 ms later, so the test finishes only if a paused
  // job goes on handling events. The caption is read right after the click because it is back to
  // "II" once the job ends.
  QTimer::singleShot(0, rig.runSet, [&] {
    rig.runSet->click();
    pausedCaption = rig.runSet->text().toStdString();
    QTimer::singleShot(50, rig.runEnd, [&] { rig.runEnd->click(); });
  });
  rig.go->click();
  EXPECT_EQ(pausedCaption, ">>");
  EXPECT_TRUE(rig.w->flags().PauseRequest) << "kept until the next start";
  EXPECT_EQ(rig.w->host().status(), " * processing aborted by user");
  EXPECT_EQ(rig.runSet->text().toStdString(), "II");

  // The next start clears the pause and runs to the end.
  rig.go->click();
  // Had the old pause survived, this second run would have hung, as nothing is queued to end it.
  EXPECT_FALSE(rig.w->flags().PauseRequest);
  EXPECT_NE(rig.w->host().status().find(" * done"), std::string::npos) << rig.w->host().status();
}

// A close during a job is refused and turned into a stop request: the window stays visible and no
// settings file is written. The second close, with no job running, succeeds and writes it.
TEST(StartButton, ClosingDuringAJobStopsItInstead) {
  StartRig rig(200);
  bool closed = true;
  QTimer::singleShot(0, rig.w.get(), [&] { closed = rig.w->close(); });
  rig.go->click();
  EXPECT_FALSE(closed);
  EXPECT_TRUE(rig.w->isVisible());
  EXPECT_EQ(rig.w->host().status(), " * processing aborted by user");
  EXPECT_FALSE(FileExists(rig.settingsPath()));
  EXPECT_TRUE(rig.w->close());
  EXPECT_TRUE(FileExists(rig.settingsPath()));
}

// The log jobs run from the window through the same job functions; the
// window's fields are read with the system's number conversion.
TEST(StartButton, RunsTheLogJobs) {
  StartRig rig(2);
  const std::string csv =
      "Channel;a;b;c;d;Depth;e;f;g;h;i;X;Y;Time\r\n"
      "Downscan;0;0;0;0;10.0;0;0;0;0;0;4200000;7500000;0\r\n"
      "Downscan;0;0;0;0;12.0;0;0;0;0;0;4200100;7500000;1000\r\n";
  WriteFile(rig.dir.file("track.csv"), csv);
  // The fixes differ by 0.01 minute of latitude, about 18.5 m. The first fix only starts the
  // measuring and the second is far enough from it, so two fixes give one selected point.
  const std::string nmea =
      "$GPGGA,101500,5545.5000,N,03737.2500,E,1,08,0.9,150.0,M,14.0,M,,*47\r\n"
      "$SDDBT,32.8,f,10.0,M,5.4,F*3E\r\n"
      "$GPGGA,101501,5545.5100,N,03737.2500,E,1,08,0.9,150.0,M,14.0,M,,*47\r\n"
      "$SDDBT,36.1,f,11.0,M,6.0,F*3E\r\n";
  WriteFile(rig.dir.file("boat.log"), nmea);
  // The NMEA job selects its first fix only once it lies the minimum distance away.
  const struct {
    const char* source;
    const char* output;
    const char* status;
  } jobs[] = {{"track.csv", "track.txt", " files successfully created, selected points 2 from 4 lines"},
              {"boat.log", "boat.drd.txt", " files successfully created, selected points 1"}};
  // Both jobs run in the same window, so the second also depends on the first having restored it.
  // No target name is set, and the outputs take their stems from the sources, track and boat.
  for (const auto& [source, output, status] : jobs) {
    rig.w->host().setControl("Source", rig.dir.file(source));
    rig.go->click();
    EXPECT_EQ(rig.w->host().status(), status) << source;
    EXPECT_TRUE(FileExists(rig.dir.file(std::string("out/") + output))) << output;
    EXPECT_TRUE(rig.go->isEnabled());
  }
}

// The values are 0x00FFFF for WPT and 0xFFFF00 for WPF. With no job running the request simply
// stays set, and the second click replaces the first instead of adding to it.
TEST(WaypointButtons, SetTheRequest) {
  StartRig rig(2);
  Child<QPushButton>(*rig.w, "WPT")->click();
  EXPECT_EQ(rig.w->flags().WaypointRequest, 65535);
  Child<QPushButton>(*rig.w, "WPF")->click();
  EXPECT_EQ(rig.w->flags().WaypointRequest, 16776960);
}

}  // namespace
}  // namespace sondrex::test
