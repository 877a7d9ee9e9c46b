// The window's map button: the map job over the chosen files.
#ifdef SONDREX_WITH_MAPS
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <filesystem>

#include "window_rig.h"

namespace sondrex::test {
namespace {

TEST(MapButton, MakesTheMapOfTheChosenFilesAndOpensItsPicture) {
  WindowRig rig;
  auto w = rig.open();
  // Three points here and two in b.csv make the five that the status must report.
  WriteFile(rig.dir.file("a.csv"), "55.80,37.90,3.1\r\n55.8002,37.9002,3.4\r\n55.8001,37.9004,3.9\r\n");
  WriteFile(rig.dir.file("b.csv"), "55.8003,37.9001,4.2\r\n55.8004,37.9003,4.8\r\n");
  w->host().setControl("TargetPath", rig.dir.file("out"));
  w->host().setControl("TargetName", "lake");
  QPushButton* map = Child<QPushButton>(*w, "btnMap");
  ASSERT_NE(map, nullptr);

  map->click();  // cancelled: nothing happens
  EXPECT_FALSE(std::filesystem::exists(rig.dir.file("out")));
  EXPECT_TRUE(rig.shellOpened.empty());

  // The same button again, now with two files chosen: both go into one map.
  rig.dialogs->filesAnswer = {rig.dir.file("a.csv"), rig.dir.file("b.csv")};
  map->click();
  EXPECT_EQ(rig.dialogs->lastFilter.rfind("File CSV/LOG/TXT or SL2/SL3 (*.CSV", 0), 0u);
  // Only the beginning is compared, up to the number of cells, which is left open.
  EXPECT_EQ(w->host().status().rfind(" map files successfully created, points 5, cells with depth ", 0), 0u) << w->host().status();
  // The window has no level options: the status says the map took the defaults.
  const std::string defaults = "; each trip at its own level, no calibration (levels: sondrex-cli map --level, --calibrate)";
  const std::string status = w->host().status();
  // Compares the end of the status. The min keeps substr in range when the status is shorter than
  // the expected ending, so the test then fails with the text shown instead of throwing.
  EXPECT_EQ(status.substr(status.size() - std::min(status.size(), defaults.size())), defaults) << status;
  // The target name "lake" is the stem of every file, and the folder "out", absent after the
  // cancelled click, now exists.
  for (const char* f : {"lake.tif", "lake.gpkg", "lake_contours.geojson", "lake.gpx", "lake.mp", "lake.png",
                        "lake_areas.geojson", "lake_uncertainty.png", "lake_levels.csv"})
    EXPECT_TRUE(FileExists(rig.dir.file(std::string("out/") + f))) << f;
  // One opening in all, the picture's; an assertion, since the next line reads element 0.
  ASSERT_EQ(rig.shellOpened.size(), 1u);
  EXPECT_EQ(rig.shellOpened[0], rig.dir.file("out/lake.png"));
  // The job is over once the click returns: a new one can be started and there is none left to
  // stop.
  EXPECT_TRUE(Child<QPushButton>(*w, "btnGO")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(*w, "RunEnd")->isEnabled());
}

// Where the desktop opens no picture, the window shows it itself and the
// status line keeps what the job said, in the window's language.
TEST(MapButton, ShowsThePictureItselfWhereNothingOpensIt) {
  WindowRig rig;
  // The rig's shell now answers that it could not open the file.
  rig.shellAnswer = false;
  auto w = rig.open();
  WriteFile(rig.dir.file("a.csv"), "55.80,37.90,3.1\r\n55.8002,37.9002,3.4\r\n55.8001,37.9004,3.9\r\n");
  w->host().setControl("TargetPath", rig.dir.file("out"));
  rig.dialogs->filesAnswer = {rig.dir.file("a.csv")};
  Child<QPushButton>(*w, "btnMap")->click();
  // The desktop is still asked first, once, before the window shows the picture itself.
  ASSERT_EQ(rig.shellOpened.size(), 1u);
  EXPECT_EQ(w->host().status().rfind(" map files successfully created, points 3, cells with depth ", 0), 0u)
      << w->host().status();
  // Found by object name among the main window's children, so the picture's window must stay a
  // descendant of it.
  QWidget* shown = w->findChild<QWidget*>(QStringLiteral("imageWindow"));
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  // No target name was set in this test, so the files are called "map".
  EXPECT_EQ(shown->windowTitle(), QStringLiteral("map.png"));
  const QLabel* image = shown->findChild<QLabel*>(QStringLiteral("image"));
  ASSERT_NE(image, nullptr);
  // The label holds the picture at the full size of the file, not scaled down; the width check
  // below rules out two empty pixmaps agreeing.
  EXPECT_EQ(image->pixmap().size(), QPixmap(QString::fromStdString(rig.dir.file("out/map.png"))).size());
  EXPECT_GT(image->pixmap().width(), 100);
  shown->close();
}

}  // namespace
}  // namespace sondrex::test
#endif
