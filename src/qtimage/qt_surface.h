#pragma once
// The drawing surface on a Qt image (Qt GUI only, no widgets), for the
// window's pictures and the command line's off-screen ones. The scroll turns
// a ring of columns instead of moving the pixels, so a scan costs one column,
// not a copy of the picture; the picture is put together when it is shown.
#include <QFont>
#include <QImage>
#include <QPoint>

#include "core/surface.h"

class QPainter;

namespace sondrex {

// The font of the texts on the pictures, in the window and off-screen alike
// (the size of the window's control font).
QFont PictureFont();

class QtSurface : public Surface {
public:
  QtSurface(int widthPx, int heightPx);

  void setScale(double width, double height) override;
  double scaleWidth() const override { return scaleW_; }
  double scaleHeight() const override { return scaleH_; }
  void clear() override;
  void line(double x1, double y1, double x2, double y2, Rgb colour) override;
  void point(double x, double y, Rgb colour) override;
  void circle(double x, double y, double radius, Rgb colour) override;
  void text(double x, double y, std::string_view utf8, Rgb colour) override;
  double textWidth(std::string_view utf8) const override;
  double textHeight() const override;
  void scrollLeft(int pixels) override;
  bool saveBitmap(const std::string& path) override;

  // The font of the texts (the window's control font; a plain one off-screen).
  void setFont(const QFont& font) { font_ = font; }

  int widthPx() const { return image_.width(); }
  int heightPx() const { return image_.height(); }
  // Pixel of a scale position (the pixel that contains it).
  QPoint toPixel(double x, double y) const;
  // The picture as shown.
  QImage image() const;
  QRgb pixel(int px, int py) const;
  // Draws the picture with its top left corner at `at`.
  void paint(QPainter& painter, QPoint at) const;
  // Grows with every change, so a view repaints only what changed.
  uint64_t revision() const { return revision_; }

private:
  // Puts the ring back in order before a drawing that spans columns.
  void straighten();
  // The pixel buffer and the scale factors, kept at hand for the column loop.
  void refresh();
  void setPixel(int px, int py, QRgb c) {
    if (px < 0 || py < 0 || px >= w_ || py >= h_) return;
    int stored = px + ringStart_;
    if (stored >= w_) stored -= w_;
    bits_[static_cast<ptrdiff_t>(py) * stride_ + stored] = c;
  }

  QImage image_;
  double scaleW_, scaleH_;
  QRgb* bits_ = nullptr;
  ptrdiff_t stride_ = 0;  // pixels per row
  int w_ = 0, h_ = 0;
  double kx_ = 1, ky_ = 1;  // pixels per scale unit
  int ringStart_ = 0;  // stored column of the leftmost shown column
  QFont font_;
  uint64_t revision_ = 0;
};

}  // namespace sondrex
