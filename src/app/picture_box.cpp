/*
 * Shows an off-screen surface inside a one-pixel frame and keeps drawing apart from repainting.
 * Drawing changes the surface; a timer compares its revision with the one last painted and
 * requests a repaint only when they differ.
 */
#include "app/picture_box.h"

#include <QEvent>
#include <QPainter>

namespace sondrex {

namespace {
constexpr int kBorderPx = 1;
constexpr int kRepaintMs = 20;  // about the screen's refresh
}  // namespace

// The 1 by 1 surface keeps surface_ non-null until setPixels supplies the real one.
PictureBox::PictureBox(QWidget* parent) : QWidget(parent), surface_(std::make_unique<QtSurface>(1, 1)) {
  connect(&repaintTimer_, &QTimer::timeout, this, &PictureBox::repaintIfChanged);
  repaintTimer_.start(kRepaintMs);
}

void PictureBox::setPixels(PicturePixels size) {
  // The old surface is destroyed here, so references obtained from surface() before this call must
  // not be used again.
  surface_ = std::make_unique<QtSurface>(size.width, size.height);
  surface_->setFont(font());
  setFixedSize(size.width + 2 * kBorderPx, size.height + 2 * kBorderPx);
  shownRevision_ = 0;
  update();
}

void PictureBox::clear() {
  surface_->clear();
  update();
}

QPointF PictureBox::toPixels(double x, double y) const {
  return {x * surface_->widthPx() / surface_->scaleWidth(), y * surface_->heightPx() / surface_->scaleHeight()};
}

void PictureBox::repaintIfChanged() {
  if (surface_->revision() != shownRevision_) update();
}

void PictureBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) surface_->setFont(font());
  QWidget::changeEvent(event);
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  shownRevision_ = surface_->revision();
  surface_->paint(p, QPoint(kBorderPx, kBorderPx));
  p.setPen(palette().color(QPalette::Mid));
  // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's size, hence the
  // -1.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace sondrex
