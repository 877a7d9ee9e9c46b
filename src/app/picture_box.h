#pragma once
// A picture control showing a drawing surface: positions are given in scale
// units (origin top left, y downward) and mapped onto the picture's pixels.
// It repaints at the screen's pace when its surface changed, never once per
// drawing step.
#include <QImage>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include "qtimage/qt_surface.h"

namespace sondrex {

class PictureBox : public QWidget {
  Q_OBJECT
public:
  PictureBox(const QString& name, int widthPx, int heightPx, QWidget* parent = nullptr);

  void setScale(double width, double height) { surface_.setScale(width, height); }
  double scaleWidth() const { return surface_.scaleWidth(); }
  double scaleHeight() const { return surface_.scaleHeight(); }
  // White, as a cleared picture box.
  void clear();
  QPointF toPixels(double x, double y) const;
  // The picture as shown.
  QImage image() const { return surface_.image(); }
  QtSurface& surface() { return surface_; }

protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* event) override;

private:
  void repaintIfChanged();

  QtSurface surface_;
  QTimer repaintTimer_;
  uint64_t shownRevision_ = 0;
};

}  // namespace sondrex
