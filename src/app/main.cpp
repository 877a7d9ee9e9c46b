// The window program. --screenshot FILE saves the window as a PNG and quits.
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include <cstring>
#include <iostream>

#include "app/main_window.h"
#include "app/shell.h"
#include "app/single_instance.h"
#include "core/settings_file.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  // Before anything opens a file: a closed stream's number would be its.
  sondrex::OpenClosedStandardStreams();
  QApplication app(argc, argv);
  QString screenshot;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--screenshot") == 0) screenshot = QString::fromLocal8Bit(argv[i + 1]);

  // One copy at a time: a second one brings the first to the front, says so
  // and closes without touching the settings.
  QString lockDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (lockDir.isEmpty()) lockDir = QDir::tempPath();
  sondrex::SingleInstance instance(lockDir + "/sondrex.lock");
  std::unique_ptr<sondrex::MainWindow> window;
  const bool first = instance.claim([&window] {
    if (!window) return;
    window->showNormal();
    window->raise();
    window->activateWindow();
  });
  if (screenshot.isEmpty() && !first) {
    instance.askFirstToFront();
    const std::string settings =
        sondrex::SettingsPath(QCoreApplication::applicationFilePath().toStdString(), ".ini");
    sondrex::TellAlreadyRunning(
        sondrex::AlreadyRunningText(settings, sondrex::LangIdFromLocale(QLocale::system())), std::cerr,
        [](const std::string& text) { QMessageBox::information(nullptr, "sondrex", QString::fromStdString(text)); });
    return 0;
  }

  window = std::make_unique<sondrex::MainWindow>();
  window->show();
  if (!screenshot.isEmpty()) {
    QTimer::singleShot(300, window.get(), [&] {
      const bool saved = window->grab().save(screenshot, "PNG");
      if (!saved) std::cerr << "cannot save " << screenshot.toStdString() << "\n";
      QApplication::exit(saved ? 0 : 1);
    });
  }
  return app.exec();
}
