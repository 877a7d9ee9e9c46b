// Details of the window a user meets: fixed size, its font, greyed captions,
// the display rule after loading, decimal fields, pictures kept over a
// language change.
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "app/picture_box.h"
#include "core/controls.h"
#include "window_rig.h"

namespace sondrex::test {
namespace {

TEST(WindowDetails, FixedSizeWithoutMaximiseFoldedOrNot) {
  WindowRig rig;
  auto w = rig.open();
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
  for (int fold = 0; fold < 2; ++fold) {
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "fold " << fold;
    EXPECT_EQ(w->maximumSize(), w->size());
    QTest::mouseClick(Child<QPushButton>(*w, "FrmSize"), Qt::LeftButton);
  }
}

TEST(WindowDetails, CaptionsInTahoma) {
  if (!std::filesystem::exists("/usr/share/wine/fonts/tahoma.ttf"))
    GTEST_SKIP() << "fonts-wine is not installed";
  WindowRig rig;
  auto w = rig.open();
  for (const char* name : {"lblDucerX", "lblSource", "Att"})
    EXPECT_EQ(QFontInfo(Child<QWidget>(*w, name)->font()).family().toStdString(), "Tahoma") << name;
  const QFontInfo bold(Child<QWidget>(*w, "btnGO")->font());
  EXPECT_EQ(bold.family().toStdString(), "Tahoma");
  EXPECT_TRUE(bold.bold());
}

// A box locked for the job, or by the display rule, greys its caption with it.
TEST(WindowDetails, LockedCheckBoxesGreyTheirCaptions) {
  WindowRig rig;
  auto w = rig.open();
  w->host().setSettingsLocked(true);
  EXPECT_FALSE(Child<QLabel>(*w, "lblUseUTM")->isEnabled());
  EXPECT_FALSE(Child<QLabel>(*w, "lblMakeCut")->isEnabled());
  EXPECT_TRUE(Child<QLabel>(*w, "lblMakeGraf")->isEnabled()) << "the display switches stay usable";
  w->host().setSettingsLocked(false);
  EXPECT_TRUE(Child<QLabel>(*w, "lblUseUTM")->isEnabled());
  QTest::mouseClick(Child<QCheckBox>(*w, "MakeGraf"), Qt::LeftButton);
  EXPECT_FALSE(Child<QLabel>(*w, "lblSaveGraf")->isEnabled());
}

// The rule of the display box holds after a restart as after a click.
TEST(WindowDetails, DisplayRuleAppliedAfterLoading) {
  WindowRig rig;
  WriteFile(rig.settingsPath(), SettingsText({{ctl::MakeGraf, "0"}, {ctl::SaveGraf, "1"}}));
  auto w = rig.open();
  EXPECT_FALSE(Child<QCheckBox>(*w, "MakeGraf")->isChecked());
  EXPECT_FALSE(Child<QCheckBox>(*w, "SaveGraf")->isChecked());
  EXPECT_FALSE(Child<QCheckBox>(*w, "SaveGraf")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(*w, "MakeScrn")->isEnabled());

  WindowRig on;
  WriteFile(on.settingsPath(), SettingsText({{ctl::SaveGraf, "1"}}));
  auto w2 = on.open();
  EXPECT_TRUE(Child<QCheckBox>(*w2, "SaveGraf")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(*w2, "SaveGraf")->isEnabled());
  EXPECT_TRUE(Child<QPushButton>(*w2, "MakeScrn")->isEnabled());
}

// "." and "," are the decimal point in the window's fields, whatever the locale.
TEST(WindowDetails, DecimalFieldsTakeEitherPoint) {
  for (const char* typed : {"2.5", "2,5"}) {
    WindowRig rig;
    float distDiff = -1, ducerX = -1;
    JobTable jobs;
    jobs.csv = [&](JobContext& c) {
      distDiff = c.settings.DistDiff;
      ducerX = c.settings.DucerX;
      return std::string();
    };
    rig.jobs = jobs;
    auto w = rig.open();
    w->host().setControl(ctl::Source, rig.dir.file("track.csv"));
    w->host().setControl(ctl::TargetPath, rig.dir.path());
    QLineEdit* field = Child<QLineEdit>(*w, ctl::DistDiff);
    field->clear();
    QTest::keyClicks(field, typed);
    ASSERT_EQ(field->text().toStdString(), typed);
    w->host().setControl(ctl::DucerX, std::string("-4") + typed);  // pasted: its filter takes no point
    QTest::mouseClick(Child<QPushButton>(*w, "btnGO"), Qt::LeftButton);
    EXPECT_FLOAT_EQ(distDiff, 2.5f) << typed;
    EXPECT_FLOAT_EQ(ducerX, -0.425f) << typed;
    EXPECT_FLOAT_EQ(w->ducerAcross(), -0.425f) << "the offset diagram reads it too";
  }
}

// What a job drew stays when the language changes; before any job the
// diagram follows the language.
TEST(WindowDetails, LanguageChangeKeepsTheJobsPictures) {
  WindowRig rig;
  JobTable jobs;
  jobs.csv = [](JobContext& c) {
    c.host.setStatus(" drawn");
    return std::string();
  };
  rig.jobs = jobs;
  auto w = rig.open();
  PictureBox* echo = w->picture("ECHO");
  const QImage diagram = echo->image();
  w->host().setControl(ctl::Source, rig.dir.file("track.csv"));
  w->host().setControl(ctl::TargetPath, rig.dir.path());
  QTest::mouseClick(Child<QPushButton>(*w, "btnGO"), Qt::LeftButton);
  echo->image().setPixelColor(5, 5, Qt::red);  // the job's last picture
  const QImage drawn = echo->image();
  ASSERT_NE(drawn, diagram);
  QComboBox* box = Child<QComboBox>(*w, "boxLang");
  box->setCurrentIndex(box->findText("DEU"));
  emit box->activated(box->currentIndex());
  EXPECT_EQ(w->messages()[Msg::Done], " * Ausgeführt");
  EXPECT_EQ(echo->image(), drawn);
}

}  // namespace
}  // namespace sondrex::test
