#include "qtimage/offscreen_pictures.h"

#include <QGuiApplication>
#include <QtGlobal>
#include <cstdio>

#include "qtimage/graph_snapshot.h"

namespace sondrex {

namespace {
int gArgc = 1;
char gName[] = "sondrex-cli";
char* gArgv[] = {gName, nullptr};

// Standard error carries the job's status lines; Qt's own notes about the
// missing desktop session (no XDG_RUNTIME_DIR as root, fonts) do not belong
// there. Critical and fatal messages still pass.
void QuietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
  std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}
}  // namespace

OffscreenPictures::OffscreenPictures() {
  if (!QGuiApplication::instance()) {
    // There is no screen: whatever platform the environment names.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietQtMessages);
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

std::string OffscreenPictures::graphBitmap() {
  return BitmapFileBytes(GraphSnapshot(surfaces_[size_t(Picture::ECHO)]->image(),
                                       surfaces_[size_t(Picture::SMPL)]->image(),
                                       surfaces_[size_t(Picture::METR)]->image()));
}

}  // namespace sondrex
