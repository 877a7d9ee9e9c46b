#pragma once
// The terminal as the job's window: status on standard error (a progress bar
// when it is a terminal), questions on standard input, Ctrl-C, SIGTERM and
// SIGHUP as the stop button.
#include <array>
#include <chrono>
#include <map>
#include <string_view>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/host.h"
#include "core/modules.h"
#include "core/job_state.h"
#include "core/start.h"

namespace sondrex {

// The terminal's progress line: a bar of the fraction done and the status's
// first 90 characters.
std::string ProgressLine(double fraction, std::string_view status);

// A second list of temporary outputs the abrupt exit of a second stop signal
// removes too: a loaded module's, whose copy of the output home is its own.
void AlsoRemoveOnAbruptExit(void (*remove)() noexcept);

class CliHost : public CommandHost, public StartHost {
public:
  explicit CliHost(JobFlags& flags);
  ~CliHost() override;

  std::string control(std::string_view name) const override;
  bool checked(std::string_view name) const override;
  void setControl(std::string_view name, const std::string& value) override;
  std::string status() const override { return status_; }
  void setStatus(const std::string& text) override;
  void processEvents() override;
  void sleepMs(int ms) override;
  void beep() override;
  bool askYesNo(const std::string& text, const std::string& title) override;
  void messageBox(const std::string& text, const std::string& title) override;
  void setBusyPointer(bool) override {}
  void progress(double fraction) override;
  void scanStarting(int32_t frameIndex) override;
  void note(const std::string& text) override;
  // Off-screen pictures of the window's sizes, so snapshots are the window's;
  // made at the first drawing with the display on, or the first snapshot.
  Surface* surface(Picture picture) override;
  std::string graphBitmap() override;
  bool picturesUnavailable() const override;
  int echoContrast() const override { return contrast_; }

  // A waypoint request (relief or fish code) set just before the scan with
  // this recorded index, or the first one after it, is processed.
  void addWaypointMark(int32_t frameIndex, int32_t requestCode);
  // The recorded indexes of the marks no processed scan reached.
  std::vector<int32_t> unreachedWaypointMarks() const;
  // Shows a status text on its own line of standard error.
  void showLine(const std::string& text);

  void setStartEnabled(bool) override {}
  void setRunButtons(bool) override {}

  int stopSignal() const override;
  // Also before a question is printed.
  void finish() override;

private:
  void draw(bool force);
  // The off-screen pictures, made at the first call; nullptr without them.
  PictureSet* pictures();

  JobFlags& flags_;
  // Asked several times a scan: hashed, and looked up by a view without a copy.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, std::string, NameHash, std::equal_to<>> controls_;
  std::string status_;
  double fraction_ = 0;
  bool tty_ = false;
  bool drawnLine_ = false;
  bool drawnOnce_ = false;
  unsigned drawCalls_ = 0;
  std::chrono::steady_clock::time_point lastDraw_{};
  std::string lastPrinted_;
  std::unique_ptr<PictureSet> pictures_;
  bool picturesMissing_ = false;  // the module could not be loaded: said once
  int contrast_ = 0;
  std::multimap<int32_t, int32_t> waypointMarks_;  // recorded index -> request code
};

}  // namespace sondrex
