// The window program. Its command line, for shortcuts, "Open with" and scripts:
//   sondrex [FILE] [--set KEY=VALUE]... [--mark relief|fish] [--start] [--fold] [--screenshot PNG]
// FILE: the source, in place of the one in the settings file.
// --set: a setting as its field would hold it, after the settings file (a
//   check box is clicked, so it acts as the user's click: ViewOzi=1 loads the
//   OziExplorer library).
// --mark: with --start, presses the relief or fish button before the job:
//   its first point written takes the mark.
// --start presses Start once the window shows and closes the window when the
//   job has ended (the settings saved as on any close).
// --fold starts with the settings panel folded away.
// --screenshot PNG saves the window as a PNG and quits.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/shell.h"
#include "app/single_instance.h"
#include "core/command_line.h"
#include "core/controls.h"
#include "core/settings.h"
#include "core/settings_file.h"
#include "platform/files.h"

namespace {

struct WindowArguments {
  QString screenshot;
  std::string source;
  std::vector<std::pair<std::string, std::string>> sets;
  QString markButton;  // "WPT" (relief) or "WPF" (fish)
  bool start = false;
  bool fold = false;
  bool help = false;
};

constexpr char kUsage[] =
    "usage: sondrex [FILE] [--set KEY=VALUE]... [--mark relief|fish] [--start] [--fold] [--screenshot PNG]\n";
constexpr char kHelp[] =
    "  FILE               the source, in place of the one in the settings file\n"
    "  --set KEY=VALUE    a setting as its field would hold it (keys: sondrex-cli --help)\n"
    "  --mark relief|fish with --start: the job's first point written takes the mark\n"
    "  --start            press Start when the window shows; close it when the job has ended\n"
    "  --fold             start with the settings panel folded away\n"
    "  --screenshot PNG   save the window as a PNG and quit\n";

// Empty text: the arguments are usable; else what is wrong with them.
std::string ParseArguments(const std::vector<std::string>& args, WindowArguments& out) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--screenshot" && hasValue) {
      out.screenshot = QString::fromStdString(args[++i]);
    } else if (a == "--set" && hasValue) {
      // Checked as sondrex-cli checks its own --set, in its words.
      const std::string& kv = args[++i];
      try {
        const sondrex::SettingKey& key = sondrex::CheckedSetItem(kv);
        out.sets.emplace_back(key.name, kv.substr(kv.find('=') + 1));
      } catch (const sondrex::UsageError& e) {
        return e.what();
      }
    } else if (a == "--mark" && hasValue) {
      const std::string& kind = args[++i];
      if (kind != "relief" && kind != "fish") return "--mark takes relief or fish, not " + kind;
      out.markButton = kind == "relief" ? "WPT" : "WPF";
    } else if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--start") {
      out.start = true;
    } else if (a == "--fold") {
      out.fold = true;
    } else if (a.starts_with("--")) {
      return "unknown option " + a;
    } else if (!a.starts_with("-")) {  // Qt's own options take one dash
      if (!out.source.empty()) return "one source only, not also " + a;
      out.source = a;
    }
  }
  return {};
}

// The settings of the command line, on the window's fields.
void ApplySets(sondrex::MainWindow& window, const WindowArguments& args) {
  for (const auto& [name, value] : args.sets) {
    // A check box is clicked, so it acts as the user's click.
    if (auto* box = window.findChild<QCheckBox*>(QString::fromStdString(name))) {
      if (box->isChecked() != (value == "1")) box->click();
    } else if (name == sondrex::ctl::DefLang) {
      // Typed into the language box, so the captions change with it.
      window.typeLanguage(value);
    } else {
      window.host().setControl(name, value);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file: a closed stream's number would be its.
  sondrex::OpenClosedStandardStreams();
  QApplication app(argc, argv);
  WindowArguments args;
  const std::string wrong = ParseArguments(sondrex::Utf8Arguments(argc, argv), args);
  if (!wrong.empty()) {
    std::cerr << "sondrex: " << wrong << "\n" << kUsage;
    return 2;
  }
  if (args.help) {
    std::cout << kUsage << kHelp;
    return 0;
  }
  const QString& screenshot = args.screenshot;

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
  if (!args.source.empty()) window->host().setControl(sondrex::ctl::Source, args.source);
  ApplySets(*window, args);
  if (args.fold)
    if (auto* button = window->findChild<QPushButton*>("FrmSize")) button->click();
  window->show();
  if (args.start) {
    // The job runs inside the click: when it returns, the job has ended.
    QTimer::singleShot(0, window.get(), [&] {
      if (!args.markButton.isEmpty())
        if (auto* button = window->findChild<QPushButton*>(args.markButton)) button->click();
      if (auto* button = window->findChild<QPushButton*>("btnGO")) button->click();
      window->close();
    });
  }
  if (!screenshot.isEmpty()) {
    QTimer::singleShot(300, window.get(), [&] {
      const bool saved = window->grab().save(screenshot, "PNG");
      if (!saved) std::cerr << "cannot save " << screenshot.toStdString() << "\n";
      QApplication::exit(saved ? 0 : 1);
    });
  }
  return app.exec();
}
