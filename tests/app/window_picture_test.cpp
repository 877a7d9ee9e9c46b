// The window as the user sees it, in each language, wide and folded, pixel for
// pixel against pictures kept in tests/data/window. A layout change that moves
// anything shows here; to take new pictures on purpose, run this test with
// SONDREX_WINDOW_PICTURES=DIR, look at them and copy them over the old ones.
#include <QFontDatabase>
#include <QImage>
#include <QPushButton>

#include <filesystem>

#include "window_rig.h"

namespace sondrex::test {
namespace {

struct PictureCase {
  int32_t lang;
  bool folded;
  const char* name;
};

QImage WindowPicture(const PictureCase& c) {
  WindowRig rig;
  rig.systemLang = c.lang;
  auto w = rig.open();
  // The text cursor shows without blinking, so two pictures of one state agree.
  QApplication::setCursorFlashTime(0);
  w->host().setControl("TargetPath", "/home/angler/lake");
  if (c.folded) Child<QPushButton>(*w, "FrmSize")->click();
  QApplication::processEvents();
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(WindowPicture, EveryLanguageWideAndFoldedAsKept) {
#ifdef _WIN32
  GTEST_SKIP() << "the kept pictures are drawn by Linux's font rendering";
#endif
  {
    WindowRig probe;
    auto w = probe.open();
    if (!QFontDatabase::families().contains(QStringLiteral("Tahoma")))
      GTEST_SKIP() << "no Tahoma: the kept pictures are drawn with it (Debian: fonts-wine)";
    if (!w->findChild<QPushButton*>(QStringLiteral("btnMap")))
      GTEST_SKIP() << "a build without the map layer has no MAP button: the kept pictures show it";
  }
  const PictureCase cases[] = {
      {kLangRus, false, "rus_wide"}, {kLangRus, true, "rus_folded"}, {kLangEng, false, "eng_wide"},
      {kLangEng, true, "eng_folded"}, {kLangDeu, false, "deu_wide"}, {kLangDeu, true, "deu_folded"},
  };
  const QString saveDir = qEnvironmentVariable("SONDREX_WINDOW_PICTURES");
  for (const PictureCase& c : cases) {
    const QImage shown = WindowPicture(c);
    if (!saveDir.isEmpty()) {
      std::filesystem::create_directories(saveDir.toStdString());
      ASSERT_TRUE(shown.save(saveDir + "/" + c.name + ".png", "PNG")) << c.name;
    }
    const std::string keptPath = std::string(SONDREX_TEST_DATA_DIR) + "/window/" + c.name + ".png";
    QImage kept(QString::fromStdString(keptPath));
    if (kept.isNull()) {
      ADD_FAILURE() << "no kept picture " << keptPath;
      continue;
    }
    kept = kept.convertToFormat(QImage::Format_RGB32);
    if (shown.size() != kept.size()) {
      ADD_FAILURE() << c.name << ": " << shown.width() << "x" << shown.height() << " pixels, kept "
                    << kept.width() << "x" << kept.height();
      continue;
    }
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (shown.pixel(x, y) != kept.pixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0) << c.name << ": pixels differing from " << keptPath;
  }
}

}  // namespace
}  // namespace sondrex::test
