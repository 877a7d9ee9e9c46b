#pragma once
// A picture control with a user scale: positions are given in scale units
// (origin top left, y downward) and mapped onto the picture's pixels.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QWidget>

#include "app/offset_diagram.h"

namespace sondrex {

class PictureBox : public QWidget {
  Q_OBJECT
public:
  PictureBox(const QString& name, int widthPx, int heightPx, QWidget* parent = nullptr);

  void setScale(double width, double height);
  double scaleWidth() const { return scaleW_; }
  double scaleHeight() const { return scaleH_; }
  // White, as a cleared picture box.
  void clear();
  QPointF toPixels(double x, double y) const;
  QImage& image() { return image_; }
  const QImage& image() const { return image_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QImage image_;
  double scaleW_;
  double scaleH_;
};

// Windows colour value 0xBBGGRR as a Qt colour.
QColor WinColour(uint32_t bgr);

// Draws the diagram's steps; circle radii and text sizes are taken along the
// horizontal scale, so they stay round on a picture that is not square.
void DrawOffsetDiagram(PictureBox& echo, const OffsetDiagram& diagram);

}  // namespace sondrex
