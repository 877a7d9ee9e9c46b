#include "qtimage/offscreen_pictures.h"

#include <QGuiApplication>

#include "qtimage/graph_snapshot.h"

namespace sondrex {

namespace {
int gArgc = 1;
char gName[] = "sondrex-cli";
char* gArgv[] = {gName, nullptr};
}  // namespace

OffscreenPictures::OffscreenPictures() {
  if (!QGuiApplication::instance()) {
    // There is no screen: whatever platform the environment names.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QGuiApplication>(gArgc, gArgv);
  }
  for (int i = 0; i < kPictureCount; ++i) {
    const PicturePixels px = PictureSize(static_cast<Picture>(i));
    surfaces_[static_cast<size_t>(i)] = std::make_unique<QtSurface>(px.width, px.height);
    surfaces_[static_cast<size_t>(i)]->setFont(PictureFont());
  }
}

OffscreenPictures::~OffscreenPictures() {
  for (auto& s : surfaces_) s.reset();  // before the application
}

QImage OffscreenPictures::graphs() const {
  return GraphSnapshot(surfaces_[size_t(Picture::ECHO)]->image(), surfaces_[size_t(Picture::SMPL)]->image(),
                       surfaces_[size_t(Picture::METR)]->image());
}

}  // namespace sondrex
