#pragma once
// How the jobs see the window: its controls by name, the status line `Att`,
// its events, question and message boxes, pictures and the busy look.
#include <QElapsedTimer>

#include <string>
#include <string_view>

#include "core/host.h"
#include "core/start.h"

namespace sondrex {

class MainWindow;

class WindowHost : public Host, public StartHost {
public:
  explicit WindowHost(MainWindow& w) : w_(w) {}

  std::string control(std::string_view name) const override;
  void setControl(std::string_view name, const std::string& value) override;
  int echoContrast() const override;

  std::string status() const override;
  void setStatus(const std::string& text) override;
  // Served at the screen's pace: often enough for the buttons and the
  // contrast bar, not so often that repainting the status slows a replay.
  void processEvents() override;
  // The window keeps serving its events while a job waits.
  void sleepMs(int ms) override;
  void beep() override;
  bool askYesNo(const std::string& text, const std::string& title) override;
  void messageBox(const std::string& text, const std::string& title) override;
  void setBusyPointer(bool busy) override;
  void setSettingsLocked(bool locked) override;

  void setStartEnabled(bool enabled) override;
  void setRunButtons(bool enabled) override;
  void clearJobViews() override;
  void repaint() override;

  Surface* surface(Picture picture) override;
  std::string graphBitmap() override;

private:
  static constexpr qint64 kEventPaceMs = 15;
  MainWindow& w_;
  QElapsedTimer sinceEvents_;
};

}  // namespace sondrex
