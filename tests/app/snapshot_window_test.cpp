// The snapshot button: the three graphs as a 419 x 420 bitmap, named by the
// time of day, read back by ImageMagick and by Qt.
#include <QCheckBox>
#include <QDir>
#include <QPushButton>

#include "app/picture_box.h"
#include "support/process.h"
#include "window_rig.h"

namespace sondrex::test {
namespace {

// Gives format and size as one string without a line end. The path stands in single quotes for the
// shell, so it must not contain one itself.
std::string Identify(const std::string& path) {
  std::string out;
  RunShell("identify -format '%m %wx%h' '" + path + "'", out);
  return out;
}

// Paints a whole picture in one colour through its drawing surface.
void Fill(PictureBox* box, Rgb c) {
  QtSurface& s = box->surface();
  // With the scale set to the pixel size, one unit is one pixel and a line per row covers the
  // whole surface.
  s.setScale(s.widthPx(), s.heightPx());
  for (int y = 0; y < s.heightPx(); ++y) s.line(0, y, s.widthPx() - 1, y, c);
}

// Each graph gets its own colour, so single pixels of the saved bitmap show where it was placed.
// ECHO fills columns 0 to 226 and SMPL begins at 227, which the two neighbouring samples pin down.
TEST(MakeScrn, SavesTheGraphsNamedByTheTimeOfDay) {
  WindowRig rig;
  auto w = rig.open();
  w->host().setControl("TargetPath", rig.dir.path() + "/");
  Fill(w->picture("ECHO"), {10, 20, 30});
  Fill(w->picture("SMPL"), {200, 0, 0});
  Fill(w->picture("METR"), {0, 0, 250});
  auto* makeScrn = Child<QPushButton>(*w, "MakeScrn");
  ASSERT_TRUE(makeScrn->isEnabled());
  makeScrn->click();

  const QStringList shots = QDir(QString::fromStdString(rig.dir.path())).entryList({"*.bmp"});
  ASSERT_EQ(shots.size(), 1);
  const std::string name = shots[0].toStdString();
  // Six digits and the four characters of ".bmp" make ten.
  ASSERT_EQ(name.size(), 10u) << name;
  // The cast is needed because isdigit is undefined for negative char values.
  for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(name[i]))) << name;
  const std::string path = rig.dir.file(name);
  EXPECT_EQ(Identify(path), "BMP3 419x420");  // a Windows 3 bitmap

  const QImage back(QString::fromStdString(path));
  ASSERT_EQ(back.size(), QSize(419, 420));
  EXPECT_EQ(back.pixel(0, 0), qRgb(10, 20, 30));
  EXPECT_EQ(back.pixel(226, 419), qRgb(10, 20, 30));
  EXPECT_EQ(back.pixel(227, 0), qRgb(200, 0, 0));
  EXPECT_EQ(back.pixel(379, 200), qRgb(0, 0, 250));
  EXPECT_EQ(back.pixel(405, 200), qRgb(240, 240, 240));  // beside the pictures
}

TEST(MakeScrn, MissingTargetFolderShowsTheFailure) {
  WindowRig rig;
  auto w = rig.open();
  // This folder is never created, so saving fails and the reason must appear in the status line.
  w->host().setControl("TargetPath", rig.dir.file("gone") + "/");
  Child<QPushButton>(*w, "MakeScrn")->click();
  EXPECT_EQ(w->host().status(), " ! error MakeScrn: 76. Path not found");
}

TEST(MakeScrn, DisabledWithTheDisplay) {
  WindowRig rig;
  auto w = rig.open();
  auto* makeGraf = Child<QCheckBox>(*w, "MakeGraf");
  auto* saveGraf = Child<QCheckBox>(*w, "SaveGraf");
  // Ticked before the display goes off, so that finding it unticked below proves it was cleared
  // and not just disabled.
  saveGraf->setChecked(true);
  makeGraf->click();
  EXPECT_FALSE(Child<QPushButton>(*w, "MakeScrn")->isEnabled());
  EXPECT_FALSE(saveGraf->isEnabled());
  EXPECT_FALSE(saveGraf->isChecked());
}

}  // namespace
}  // namespace sondrex::test
