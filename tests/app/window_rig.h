#pragma once
// A window in a temporary program folder, with answered dialogs, a recorded
// shell and no real map library.
#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/shell.h"
#include "core/host.h"
#include "ozi/ozi_api.h"
#include "support/test_host.h"

namespace sondrex::test {

class FakeDialogs : public Dialogs {
public:
  std::string fileAnswer;
  std::optional<std::string> folderAnswer;
  std::vector<std::string> filesAnswer;
  std::string lastTitle, lastFilter, lastStart;
  int opened = 0;

  std::string openFile(const std::string& title, const std::string&, const std::string& filter) override {
    ++opened;
    lastTitle = title;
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
  bool shellAnswer = true;
  std::vector<std::string> messageBoxes;
  int32_t systemLang = kLangEng;
  std::function<std::unique_ptr<OziApi>()> loadOzi = [] { return std::unique_ptr<OziApi>(); };
  std::optional<JobTable> jobs;  // empty: the real jobs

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
    o.askYesNo = [](const std::string&, const std::string&) { return true; };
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
  T* c = w.findChild<T*>(QString::fromUtf8(name));
  if (!c) ADD_FAILURE() << "no control " << name;
  return c;
}

inline std::string Text(QWidget& w, const char* name) {
  QLineEdit* e = Child<QLineEdit>(w, name);
  return e ? e->text().toStdString() : std::string();
}

}  // namespace sondrex::test
