/*
 * Pastes three pictures left to right onto one canvas of fixed size, and separately encodes an
 * image as a BMP held in memory, so a caller can chain the two and get a snapshot without touching
 * the disk.
 */
#include "qtimage/graph_snapshot.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include "echogram/snapshots.h"

namespace sondrex {

namespace {

// The window's face colour around and beside the pictures.
const QColor kFace(240, 240, 240);

}  // namespace

QImage GraphSnapshot(const QImage& echo, const QImage& smpl, const QImage& metr) {
  QImage shot(kGraphSnapshotWidth, kGraphSnapshotHeight, QImage::Format_RGB888);
  shot.fill(kFace);
  QPainter p(&shot);
  int x = 0;
  for (const QImage* picture : {&echo, &smpl, &metr}) {
    if (!picture->isNull()) p.drawImage(x, 0, *picture);
    // A null picture has width 0, so the next one moves up without a gap.
    x += picture->width();
  }
  p.end();
  return shot;
}

std::string BitmapFileBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "BMP");
  if (!writer.write(image.convertToFormat(QImage::Format_RGB888))) return {};
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace sondrex
