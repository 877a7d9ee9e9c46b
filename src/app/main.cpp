// The window program. --screenshot FILE saves the window as a PNG and quits.
#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <cstring>
#include <iostream>

#include "app/main_window.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  // Before anything opens a file: a closed stream's number would be its.
  sondrex::OpenClosedStandardStreams();
  QApplication app(argc, argv);
  QString screenshot;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--screenshot") == 0) screenshot = QString::fromLocal8Bit(argv[i + 1]);

  // One copy at a time: a second one closes at once, without touching the settings.
  QString lockDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (lockDir.isEmpty()) lockDir = QDir::tempPath();
  QLockFile lock(lockDir + "/sondrex.lock");
  if (screenshot.isEmpty() && !lock.tryLock(0)) return 0;

  sondrex::MainWindow window;
  window.show();
  if (!screenshot.isEmpty()) {
    QTimer::singleShot(300, &window, [&] {
      const bool saved = window.grab().save(screenshot, "PNG");
      if (!saved) std::cerr << "cannot save " << screenshot.toStdString() << "\n";
      QApplication::exit(saved ? 0 : 1);
    });
  }
  return app.exec();
}
