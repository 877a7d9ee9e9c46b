/*
 * Draws on a 32-bit image whose columns form a ring: shown column k is stored at (ringStart_ + k)
 * modulo the width. Points and lines go straight to the cached pixel pointer through that mapping,
 * while circles and texts use QPainter, which knows only stored columns, so the ring is
 * straightened first. Whatever may replace the pixel buffer or change the scale must end in
 * refresh(), or the cached pointer, stride and factors go stale. The drawing calls, clear() and an
 * effective scroll also raise the revision.
 */
#include "qtimage/qt_surface.h"

#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace sondrex {

namespace {

QRgb ToQRgb(Rgb c) { return qRgb(c.r, c.g, c.b); }
QColor ToQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

// Pixel index of a scale coordinate, held far inside int range.
int PixelOf(double v, double pixelsPerUnit) {
  // Rounds down, not towards zero: -0.5 becomes pixel -1, outside the picture, instead of landing
  // on column 0.
  const double p = std::floor(v * pixelsPerUnit);
  // Written as a negated comparison so that NaN, which fails every comparison, also ends here and
  // is never cast to int.
  if (!(p > -1e6)) return -1000000;
  if (p > 1e6) return 1000000;
  return static_cast<int>(p);
}

}  // namespace

QFont PictureFont() {
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSizeF(8.25);
  return f;
}

// Sizes below 1 become 1, which keeps the later divisions by the scale and the width away from
// zero. The scale starts at one unit per pixel.
QtSurface::QtSurface(int widthPx, int heightPx)
    : image_(std::max(1, widthPx), std::max(1, heightPx), QImage::Format_RGB32),
      scaleW_(image_.width()),
      scaleH_(image_.height()) {
  image_.fill(Qt::white);
  refresh();
}

void QtSurface::refresh() {
  bits_ = reinterpret_cast<QRgb*>(image_.bits());  // detaches once, here
  stride_ = image_.bytesPerLine() / static_cast<ptrdiff_t>(sizeof(QRgb));
  w_ = image_.width();
  h_ = image_.height();
  kx_ = w_ / scaleW_;
  ky_ = h_ / scaleH_;
}

void QtSurface::setScale(double width, double height) {
  scaleW_ = width > 0 ? width : image_.width();
  scaleH_ = height > 0 ? height : image_.height();
  refresh();
}

// Keeps the scale; only the pixels and the ring position start afresh.
void QtSurface::clear() {
  image_.fill(Qt::white);
  ringStart_ = 0;
  refresh();
  ++revision_;
}

QPoint QtSurface::toPixel(double x, double y) const { return {PixelOf(x, kx_), PixelOf(y, ky_)}; }

void QtSurface::point(double x, double y, Rgb colour) {
  const QPoint p = toPixel(x, y);
  setPixel(p.x(), p.y(), ToQRgb(colour));
  ++revision_;
}

void QtSurface::line(double x1, double y1, double x2, double y2, Rgb colour) {
  const QPoint a = toPixel(x1, y1), b = toPixel(x2, y2);
  const QRgb c = ToQRgb(colour);
  // Clip to a frame just around the picture so long needles cost little.
  const int w = w_, h = h_;
  int x = a.x(), y = a.y();
  const int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
  const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
  if ((x < 0 && b.x() < 0) || (y < 0 && b.y() < 0) || (x >= w && b.x() >= w) || (y >= h && b.y() >= h)) {
    ++revision_;
    return;
  }
  // Bresenham's walk with one error term for both axes. From (0,0) to (3,1), dx = 3, dy = -1 and
  // err = 2, which plots (0,0), (1,0), (2,1), (3,1). Ends are held within a million pixels by
  // PixelOf, so 2 * err fits an int.
  int err = dx + dy;
  for (int steps = 0; steps <= dx - dy; ++steps) {
    setPixel(x, y, c);
    if (x == b.x() && y == b.y()) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  ++revision_;
}

void QtSurface::circle(double x, double y, double radius, Rgb colour) {
  straighten();
  QPainter p(&image_);
  const double unitX = image_.width() / scaleW_;
  const double unitY = image_.height() / scaleH_;
  p.setPen(QPen(ToQColor(colour), 1));
  p.setBrush(Qt::NoBrush);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The horizontal factor serves both radii, so the shape stays round in pixels even when the two
  // axes are scaled differently.
  const double r = radius * unitX;
  if (std::isfinite(r) && std::isfinite(x * unitX) && std::isfinite(y * unitY))
    p.drawEllipse(QPointF(x * unitX, y * unitY), r, r);
  p.end();
  refresh();
  ++revision_;
}

void QtSurface::text(double x, double y, std::string_view utf8, Rgb colour) {
  straighten();
  const double unitX = image_.width() / scaleW_;
  const double unitY = image_.height() / scaleH_;
  const double px = x * unitX, py = y * unitY;
  ++revision_;
  if (!std::isfinite(px) || !std::isfinite(py) || std::fabs(px) > 1e6 || std::fabs(py) > 1e6) return;
  QPainter p(&image_);
  p.setFont(font_);
  p.setPen(ToQColor(colour));
  const QFontMetrics fm(font_);
  // drawText takes the baseline; adding the ascent makes y the top of the text.
  p.drawText(QPointF(px, py + fm.ascent()),
             QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
  p.end();
  refresh();
}

double QtSurface::textWidth(std::string_view utf8) const {
  const QFontMetrics fm(font_);
  const int px = fm.horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
  // Pixels back to scale units, the inverse of the factor used in text().
  return px * scaleW_ / image_.width();
}

double QtSurface::textHeight() const { return QFontMetrics(font_).height() * scaleH_ / image_.height(); }

void QtSurface::scrollLeft(int pixels) {
  const int w = image_.width();
  if (pixels <= 0) return;
  if (pixels >= w) pixels = w - 1;  // the rightmost column stays
  // Shown column k now shows what k + pixels showed; the last `pixels`
  // columns keep theirs, copied from where they were stored.
  const int oldStart = ringStart_;
  // With width 5, start 0 and pixels 2, the start becomes 2: shown columns 0 to 2 are stored
  // columns 2 to 4 untouched, and shown 3 and 4 are stored 0 and 1, filled from stored 3 and 4.
  // The loop must run upwards: when more than half the width scrolls, a target column is also the
  // source of an earlier k, which has been read by then.
  ringStart_ = (ringStart_ + pixels) % w;
  for (int k = w - pixels; k < w; ++k) {
    const int from = (oldStart + k) % w, to = (ringStart_ + k) % w;
    for (int py = 0; py < h_; ++py) bits_[py * stride_ + to] = bits_[py * stride_ + from];
  }
  ++revision_;
}

void QtSurface::straighten() {
  if (ringStart_ == 0) return;
  image_ = image();
  ringStart_ = 0;
  refresh();
}

// Always a copy of its own: the surface writes its pixels without Qt's
// copy-on-write, so a shared image would change under its holder.
QImage QtSurface::image() const {
  if (ringStart_ == 0) return image_.copy();
  QImage out(image_.size(), image_.format());
  const int w = image_.width();
  // The shown picture begins at stored column ringStart_: with width 5 and start 2, stored columns
  // 2 to 4 are copied first, then 0 and 1 behind them.
  const size_t tail = static_cast<size_t>(w - ringStart_) * sizeof(QRgb);
  const size_t head = static_cast<size_t>(ringStart_) * sizeof(QRgb);
  for (int py = 0; py < image_.height(); ++py) {
    const uchar* from = image_.constScanLine(py);
    uchar* to = out.scanLine(py);
    std::memcpy(to, from + head, tail);
    std::memcpy(to + tail, from, head);
  }
  return out;
}

QRgb QtSurface::pixel(int px, int py) const { return image_.pixel((px + ringStart_) % w_, py); }

// Draws the two runs of the ring directly, without building the joined copy that image() makes.
void QtSurface::paint(QPainter& painter, QPoint at) const {
  const int w = image_.width(), h = image_.height();
  const int tail = w - ringStart_;
  painter.drawImage(QPoint(at.x(), at.y()), image_, QRect(ringStart_, 0, tail, h));
  if (ringStart_ > 0) painter.drawImage(QPoint(at.x() + tail, at.y()), image_, QRect(0, 0, ringStart_, h));
}

bool QtSurface::saveBitmap(const std::string& path) {
  QImageWriter writer(QString::fromStdString(path), "bmp");
  return writer.write(image());
}

}  // namespace sondrex
