#pragma once
// A picture control showing a drawing surface: positions are given in scale
// units (origin top left, y downward) and mapped onto the picture's pixels.
// It repaints at the screen's pace when its surface changed, never once per
// drawing step.
#include <QImage>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "core/surface.h"
#include "qtimage/qt_surface.h"

namespace sondrex {

class PictureBox : public QWidget {
  Q_OBJECT
public:
  // Placed by the window's form; `setPixels` gives it its picture.
  explicit PictureBox(QWidget* parent = nullptr);
  // A white picture of this size, framed by the box's one-pixel border.
  void setPixels(PicturePixels size);

  void setScale(double width, double height) { surface_->setScale(width, height); }
  double scaleWidth() const { return surface_->scaleWidth(); }
  double scaleHeight() const { return surface_->scaleHeight(); }
  // White, as a cleared picture box.
  void clear();
  QPointF toPixels(double x, double y) const;
  // The picture as shown.
  QImage image() const { return surface_->image(); }
  QtSurface& surface() { return *surface_; }

protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* event) override;

private:
  void repaintIfChanged();

  std::unique_ptr<QtSurface> surface_;
  QTimer repaintTimer_;
  uint64_t shownRevision_ = 0;
};

}  // namespace sondrex
