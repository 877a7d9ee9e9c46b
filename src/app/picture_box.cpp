#include "app/picture_box.h"

#include <QPainter>

namespace sondrex {

namespace {
constexpr int kBorderPx = 1;
}  // namespace

PictureBox::PictureBox(const QString& name, int widthPx, int heightPx, QWidget* parent)
    : QWidget(parent), image_(widthPx, heightPx, QImage::Format_RGB32), scaleW_(widthPx), scaleH_(heightPx) {
  setObjectName(name);
  setFixedSize(widthPx + 2 * kBorderPx, heightPx + 2 * kBorderPx);
  image_.fill(Qt::white);
}

void PictureBox::setScale(double width, double height) {
  scaleW_ = width > 0 ? width : image_.width();
  scaleH_ = height > 0 ? height : image_.height();
}

void PictureBox::clear() {
  image_.fill(Qt::white);
  update();
}

QPointF PictureBox::toPixels(double x, double y) const {
  return {x * image_.width() / scaleW_, y * image_.height() / scaleH_};
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(kBorderPx, kBorderPx, image_);
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

QColor WinColour(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

void DrawOffsetDiagram(PictureBox& echo, const OffsetDiagram& diagram) {
  QPainter p(&echo.image());
  QFont font = echo.font();
  p.setFont(font);
  const double unitX = echo.image().width() / echo.scaleWidth();
  for (const DiagramOp& op : diagram.ops) {
    p.setPen(QPen(WinColour(op.colour), 1));
    const QPointF a = echo.toPixels(op.a.x, op.a.y);
    switch (op.kind) {
      case DiagramOp::Line: p.drawLine(a, echo.toPixels(op.b.x, op.b.y)); break;
      case DiagramOp::Circle: {
        const double r = op.radius * unitX;
        p.setBrush(Qt::NoBrush);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.drawEllipse(a, r, r);
        p.setRenderHint(QPainter::Antialiasing, false);
        break;
      }
      case DiagramOp::Text: {
        const QFontMetrics fm(font);
        p.drawText(QPointF(a.x(), a.y() + fm.ascent()), QString::fromStdString(op.text));
        break;
      }
    }
  }
  echo.update();
}

}  // namespace sondrex
