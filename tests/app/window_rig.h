/*
 * Opens the main window with its surroundings replaced, so that a test sets the answers first and
 * reads the records afterwards. The callbacks that WindowRig::open installs for the shell, message
 * boxes and map loader point back into the rig, so the rig must outlive its window and stay at its
 * address. The folder lasts as long as the rig, which lets a second open() read the settings the
 * first window wrote at close. StartRig adds a recording and filled-in fields, ready for a click
 * on its go button.
 */
#pragma once
// A window in a temporary program folder, with answered dialogs, a recorded
// shell and no real map library.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/shell.h"
#include "core/host.h"
#include "ozi/ozi_api.h"
#include "slbuilder/sl_builder.h"
#include "support/test_host.h"

namespace sondrex::test {

class FakeDialogs : public Dialogs {
public:
  std::string fileAnswer;
  // Without a value chooseFolder returns nullopt, which differs from an empty path.
  std::optional<std::string> folderAnswer;
  std::vector<std::string> filesAnswer;
  // A call sets just the fields it has arguments for: after chooseFolder, lastFilter still holds
  // the value of an earlier call.
  std::string lastTitle, lastFilter, lastStart, lastInitial;
  int opened = 0;

  std::string openFile(const std::string& title, const std::string& initial, const std::string& filter) override {
    ++opened;
    lastTitle = title;
    lastInitial = initial;
    lastFilter = filter;
    return fileAnswer;
  }
  std::optional<std::string> chooseFolder(const std::string& title, const std::string& start) override {
    ++opened;
    lastTitle = title;
    lastStart = start;
    return folderAnswer;
  }
  std::vector<std::string> openFiles(const std::string& title, const std::string& filter) override {
    ++opened;
    lastTitle = title;
    lastFilter = filter;
    return filesAnswer;
  }
};

struct WindowRig {
  TempDir dir;
  std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
  std::vector<std::string> shellOpened;
  // Read at each shell call, so a change also reaches a window already open.
  bool shellAnswer = true;
  std::vector<std::string> messageBoxes;
  int32_t systemLang = kLangEng;
  std::function<std::unique_ptr<OziApi>()> loadOzi = [] { return std::unique_ptr<OziApi>(); };
  std::optional<JobTable> jobs;  // empty: the real jobs
  // Empty: the window's own question box.
  std::function<bool(const std::string&, const std::string&)> askYesNo = [](const std::string&, const std::string&) {
    return true;
  };

  std::string programFile() const { return dir.file("sondrex"); }
  std::string settingsPath() const { return dir.file("sondrex.ini"); }
  std::string helpPath() const { return dir.file("sondrex.txt"); }

  std::unique_ptr<MainWindow> open() {
    MainWindowOptions o;
    o.programFile = programFile();
    o.systemLangId = systemLang;
    o.dialogs = dialogs;
    o.shellOpen = [this](const std::string& path) {
      shellOpened.push_back(path);
      return shellAnswer;
    };
    // Copied at open(), so a function set later does not reach this window; loadOzi, called
    // through the rig, does.
    o.askYesNo = askYesNo;
    o.messageBox = [this](const std::string& text, const std::string&) { messageBoxes.push_back(text); };
    o.loadOzi = [this] { return loadOzi(); };
    o.jobs = jobs;
    auto w = std::make_unique<MainWindow>(std::move(o));
    w->show();
    QApplication::processEvents();
    return w;
  }
};

template <class T>
T* Child(QWidget& w, const char* name) {
  // A control of that name but another class counts as missing. The failure does not end the test,
  // and the caller gets null.
  T* c = w.findChild<T*>(QString::fromUtf8(name));
  if (!c) ADD_FAILURE() << "no control " << name;
  return c;
}

// A Downscan recording of `frames` scans moving north.
inline void WriteRecording(const std::string& path, int frames) {
  slb::RecordingBuilder b(2);
  for (int i = 0; i < frames; ++i) {
    slb::FrameSpec f;
    f.channel = 2;
    f.frameIndex = i;
    f.recordingTime = 1600000000;
    f.elapsedMs = i * 100;
    f.depthFt = 12.0f + 0.1f * i;
    // The same for each scan, so a waypoint's description can be compared with the speed box after
    // the job.
    f.speed = 2.0f;
    f.gridEasting = 4000000;
    f.gridNorthing = 8000000 + 10 * i;
    f.courseRad = 0.3f;
    f.headingRad = 0.35f;
    f.samples.assign(200, static_cast<uint8_t>(40));
    b.add(f);
  }
  b.writeTo(path);
}

struct StartRig : WindowRig {
  // Destroyed before the base part, whose folder and records the window's callbacks use.
  std::unique_ptr<MainWindow> w;
  QPushButton* go = nullptr;
  QPushButton* runSet = nullptr;
  QPushButton* runEnd = nullptr;

  explicit StartRig(int frames) {
    WriteRecording(dir.file("lake.sl2"), frames);
    w = open();
    w->host().setControl("Source", dir.file("lake.sl2"));
    w->host().setControl("TargetPath", dir.file("out"));
    // With no name given the outputs take the source's: lake.sl2 gives out/lake.csv.
    w->host().setControl("TargetName", "");
    go = Child<QPushButton>(*w, "btnGO");
    runSet = Child<QPushButton>(*w, "RunSet");
    runEnd = Child<QPushButton>(*w, "RunEnd");
  }
};

inline std::string Text(QWidget& w, const char* name) {
  QLineEdit* e = Child<QLineEdit>(w, name);
  return e ? e->text().toStdString() : std::string();
}

}  // namespace sondrex::test
