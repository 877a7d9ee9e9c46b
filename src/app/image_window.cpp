/*
 * Loads a picture with Qt's own readers and shows it unscaled, as a label in a scroll area that
 * fills a top-level window.
 */
#include "app/image_window.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace sondrex {

QWidget* ShowImageWindow(QWidget* parent, const std::string& path) {
  const QString file = QString::fromStdString(path);
  QPixmap pixmap(file);
  // Tested before any widget is made, so a failed load leaves nothing to delete.
  if (pixmap.isNull()) return nullptr;
  auto* window = new QWidget(parent, Qt::Window);
  window->setObjectName(QStringLiteral("imageWindow"));
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QFileInfo(file).fileName());
  auto* label = new QLabel;
  label->setObjectName(QStringLiteral("image"));
  label->setPixmap(pixmap);
  auto* scroll = new QScrollArea;
  scroll->setWidget(label);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  // The whole picture where the screen has room for it.
  QSize room(1200, 900);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) room = screen->availableSize() * 9 / 10;
  // A 400 by 300 picture gets a 404 by 304 window; a larger one stops at nine tenths of the
  // screen.
  window->resize(pixmap.size().boundedTo(room) + QSize(4, 4));
  window->show();
  return window;
}

}  // namespace sondrex
