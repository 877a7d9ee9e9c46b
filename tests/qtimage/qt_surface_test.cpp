// The Qt-image drawing surface: scale to pixels, clipping at the edges, the
// scroll against a plain pixel shift, text and bitmaps.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "qtimage/qt_surface.h"
#include "support/test_host.h"

namespace sondrex {
namespace {

QImage Painted(const QtSurface& s) {
  QImage out(s.widthPx(), s.heightPx(), QImage::Format_RGB32);
  out.fill(Qt::black);
  QPainter p(&out);
  s.paint(p, QPoint(0, 0));
  return out;
}

int NonWhite(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) != qRgb(255, 255, 255);
  return n;
}

TEST(QtSurface, ScalePositionsFallIntoTheirPixels) {
  QtSurface echo(227, 420);
  echo.setScale(512, 1920);
  EXPECT_EQ(echo.toPixel(511, 1919), QPoint(226, 419));
  EXPECT_EQ(echo.toPixel(0, 0), QPoint(0, 0));
  EXPECT_EQ(echo.toPixel(256, 960), QPoint(113, 210));
  echo.point(511, 1919, Grey(7));
  EXPECT_EQ(echo.pixel(226, 419), qRgb(7, 7, 7));
  // Outside the picture, or no number at all: nothing is drawn.
  for (auto [x, y] : {std::pair{512.0, 0.0}, {-0.1, 5.0}, {10.0, 1920.0}, {10.0, -3.0}, {NAN, 3.0}, {1e300, 1.0}})
    echo.point(x, y, kBlack);
  EXPECT_EQ(NonWhite(echo.image()), 1);
}

TEST(QtSurface, LinesAreClippedAtTheEdges) {
  QtSurface metr(26, 420);
  metr.setScale(100, 1000);
  metr.line(0, 80, 20, 80, kBlack);  // a depth-scale tick
  const QImage img = metr.image();
  for (int x = 0; x <= 5; ++x) EXPECT_EQ(img.pixel(x, 33), qRgb(0, 0, 0)) << x;
  EXPECT_EQ(NonWhite(img), 6);

  QtSurface crs(40, 40);
  crs.line(19, 19, 59, 19, kBlack);  // a needle longer than the picture
  crs.line(19, 19, 19, -1e9, kBlue);
  crs.line(-50, -50, -10, -10, kRed);  // wholly outside
  const QImage n = crs.image();
  for (int x = 20; x < 40; ++x) EXPECT_EQ(n.pixel(x, 19), qRgb(0, 0, 0)) << x;
  for (int y = 0; y <= 19; ++y) EXPECT_EQ(n.pixel(19, y), qRgb(0, 0, 255)) << y;
  EXPECT_EQ(NonWhite(n), 20 + 20);
}

// Scrolling by turning a ring of columns shows what moving every pixel one
// column to the left shows, also after more scans than the picture is wide.
TEST(QtSurface, ScrollMatchesAPixelShift) {
  const int w = 23, h = 9;
  QtSurface s(w, h);
  s.setScale(512, h);
  QImage reference(w, h, QImage::Format_RGB32);
  reference.fill(Qt::white);
  for (int scan = 0; scan < 3 * w + 5; ++scan) {
    s.scrollLeft(1);
    QImage shifted = reference.copy();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x + 1 < w; ++x) shifted.setPixel(x, y, reference.pixel(x + 1, y));
    reference = shifted;
    for (int y = 0; y < h; ++y) {
      const auto g = static_cast<uint8_t>((scan * 37 + y * 11) & 0xFF);
      if ((scan + y) % 3 == 0) continue;  // some rows keep the scrolled pixel
      s.point(511, y, Grey(g));
      reference.setPixel(w - 1, y, qRgb(g, g, g));
    }
    ASSERT_EQ(s.image(), reference) << "scan " << scan;
  }
  EXPECT_EQ(Painted(s), reference);
  s.scrollLeft(4);
  QImage four = reference.copy();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x + 4 < w; ++x) four.setPixel(x, y, reference.pixel(x + 4, y));
  EXPECT_EQ(s.image(), four);
  s.clear();
  EXPECT_EQ(NonWhite(Painted(s)), 0);
}

// A picture handed out stays as it was: the surface writes its pixels
// directly, so it must never share them with an image it gave away.
TEST(QtSurface, ImagesHandedOutDoNotChange) {
  QtSurface s(10, 10);
  const QImage before = s.image();
  s.point(3, 3, kBlack);
  s.scrollLeft(1);
  const QImage turned = s.image();
  s.point(9, 9, kRed);
  EXPECT_EQ(NonWhite(before), 0);
  EXPECT_EQ(NonWhite(turned), 1);
  EXPECT_EQ(NonWhite(s.image()), 2);
}

// Texts need a GUI application; the command line makes one off-screen.
TEST(QtSurface, TextAndBitmap) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "tests_qtimage";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  QtSurface smpl(152, 420);
  smpl.setScale(256, 1000);
  smpl.scrollLeft(1);  // the text is drawn where it is shown, also on a turned ring
  smpl.text(22, 80, "18", kBlack);
  const QImage img = smpl.image();
  int inBox = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      if (img.pixel(x, y) == qRgb(255, 255, 255)) continue;
      EXPECT_GE(x, 13);  // 22 / 256 * 152
      EXPECT_GE(y, 33);  // 80 / 1000 * 420
      EXPECT_LT(y, 33 + 40);
      ++inBox;
    }
  EXPECT_GT(inBox, 5);
  test::TempDir dir;
  ASSERT_TRUE(smpl.saveBitmap(dir.file("s.bmp")));
  QImage back(QString::fromStdString(dir.file("s.bmp")));
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), img);
  EXPECT_FALSE(smpl.saveBitmap(dir.file("no/such/folder/s.bmp")));
}

}  // namespace
}  // namespace sondrex
