#pragma once
// The window's pictures without a window, for sondrex-cli: one Qt-image
// surface per picture at its on-screen size, with the window's picture font.
// Texts need a GUI application; one on Qt's off-screen platform is made when
// there is none.
#include <QImage>

#include <array>
#include <memory>

#include "core/surface.h"
#include "core/modules.h"
#include "qtimage/qt_surface.h"

class QGuiApplication;

namespace sondrex {

class OffscreenPictures : public PictureSet {
public:
  OffscreenPictures();
  ~OffscreenPictures() override;
  OffscreenPictures(const OffscreenPictures&) = delete;
  OffscreenPictures& operator=(const OffscreenPictures&) = delete;

  Surface& surface(Picture p) override { return *surfaces_[static_cast<size_t>(p)]; }
  std::string graphBitmap() override;

private:
  std::unique_ptr<QGuiApplication> app_;
  std::array<std::unique_ptr<QtSurface>, kPictureCount> surfaces_;
};

}  // namespace sondrex
