#include "cli/cli_host.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <thread>

#include "base/text.h"
#include "core/controls.h"
#include "core/messages.h"
#include "core/output_file.h"
#include "core/settings.h"
#include "platform/files.h"
#include "core/modules.h"

namespace sondrex {

namespace {

volatile std::sig_atomic_t gSignal = 0;
std::atomic<void (*)() noexcept> gModuleOutputs{nullptr};

// The first SIGINT, SIGTERM or SIGHUP is the stop button; a second one ends
// the program at once, without the temporary files of its outputs.
extern "C" void OnStopSignal(int signal) {
  if (gSignal) {
    RemoveTemporaryOutputsNow();
    if (void (*remove)() noexcept = gModuleOutputs.load()) remove();
    std::_Exit(128 + gSignal);
  }
  gSignal = signal;
}

constexpr auto kTtyRedraw = std::chrono::milliseconds(100);
constexpr auto kLogRedraw = std::chrono::seconds(1);

}  // namespace

std::string ProgressLine(double fraction, std::string_view status) {
  constexpr int kBar = 30;
  constexpr size_t kStatusCharacters = 90;
  const int filled = static_cast<int>(fraction * kBar + 0.5);
  std::string line = "\r[";
  line.append(static_cast<size_t>(filled), '#');
  line.append(static_cast<size_t>(kBar - filled), ' ');
  line += "] ";
  line += FirstCharacters(status, kStatusCharacters);
  return line;
}

void AlsoRemoveOnAbruptExit(void (*remove)() noexcept) { gModuleOutputs.store(remove); }

CliHost::CliHost(JobFlags& flags) : flags_(flags) {
  for (const SettingKey& k : SettingKeys()) controls_[k.name] = k.builtIn;
  contrast_ = std::atoi(control(ctl::EhoSens).c_str());
  tty_ = StderrIsTerminal();
  gSignal = 0;
  CatchStopSignals(OnStopSignal);
}

CliHost::~CliHost() { ReleaseStopSignals(); }

std::string CliHost::control(std::string_view name) const {
  auto it = controls_.find(name);
  return it == controls_.end() ? std::string() : it->second;
}

bool CliHost::checked(std::string_view name) const {
  auto it = controls_.find(name);
  return it != controls_.end() && it->second == "1";
}

// Blank pictures need not exist: they are made once the display is on (or a
// snapshot wants them), so a batch run without either never loads the
// picture module and Qt with it.
#ifdef SONDREX_WITH_QTIMAGE
PictureSet* CliHost::pictures() {
  if (!pictures_ && !picturesMissing_) {
    std::string error;
    if (const qtimage::ModuleEntries* module = qtimage::LoadModule(error)) {
      pictures_.reset(module->createPictures());
      if (!pictures_) error = "Qt could not make them";
    }
    if (!pictures_) {
      picturesMissing_ = true;
      note("no pictures: the picture module cannot be loaded: " + error);
    }
  }
  return pictures_.get();
}
#else
// Built without Qt: no pictures to draw on, so no snapshot to save.
PictureSet* CliHost::pictures() {
  if (!picturesMissing_) {
    picturesMissing_ = true;
    note("no pictures: this build has none (built without Qt)");
  }
  return nullptr;
}
#endif

bool CliHost::picturesUnavailable() const { return picturesMissing_; }

Surface* CliHost::surface(Picture picture) {
  if (!pictures_ && !checked(ctl::MakeGraf)) return nullptr;
  PictureSet* set = pictures();
  return set ? &set->surface(picture) : nullptr;
}

std::string CliHost::graphBitmap() {
  PictureSet* set = pictures();
  return set ? set->graphBitmap() : std::string();
}

void CliHost::setControl(std::string_view name, const std::string& value) {
  controls_[std::string(name)] = value;
  if (name == ctl::EhoSens) contrast_ = std::atoi(value.c_str());
}

void CliHost::setStatus(const std::string& text) {
  status_ = text;
  draw(false);
}

void CliHost::processEvents() {
  if (gSignal) flags_.StopRequest = true;
}

void CliHost::sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void CliHost::beep() {
  if (tty_) std::fputc('\a', stderr);
}

bool CliHost::askYesNo(const std::string& text, const std::string& title) {
  if (!StdinIsTerminal()) return true;
  finish();
  std::fprintf(stderr, "%s: %s [Y/n] ", title.c_str(), text.c_str());
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) return true;
  return answer.empty() || answer[0] == 'y' || answer[0] == 'Y';
}

void CliHost::messageBox(const std::string& text, const std::string& title) {
  finish();
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

void CliHost::progress(double fraction) {
  fraction_ = fraction;
  draw(false);
}

int CliHost::stopSignal() const { return gSignal; }

void CliHost::scanStarting(int32_t frameIndex) {
  // Marks given in order: a later one for the same scan wins, as a later click does.
  while (!waypointMarks_.empty() && waypointMarks_.begin()->first <= frameIndex) {
    flags_.WaypointRequest = waypointMarks_.begin()->second;
    waypointMarks_.erase(waypointMarks_.begin());
  }
}

void CliHost::addWaypointMark(int32_t frameIndex, int32_t requestCode) {
  waypointMarks_.emplace(frameIndex, requestCode);
}

std::vector<int32_t> CliHost::unreachedWaypointMarks() const {
  std::vector<int32_t> left;
  for (const auto& [frameIndex, code] : waypointMarks_) left.push_back(frameIndex);
  return left;
}

void CliHost::showLine(const std::string& text) {
  finish();
  status_ = text;
  // A log has the line already when it was the last status printed.
  if (!tty_ && text == lastPrinted_) return;
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  lastPrinted_ = text;
}

void CliHost::note(const std::string& text) {
  finish();
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void CliHost::draw(bool force) {
  // A log gets each new status at most once a second, the first one at once.
  if (!tty_ && status_ == lastPrinted_) return;
  // The log jobs report after every line: the clock is asked every 64th time.
  if (!force && drawnOnce_ && (++drawCalls_ & 63) != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && drawnOnce_ && now - lastDraw_ < (tty_ ? kTtyRedraw : kLogRedraw)) return;
  lastDraw_ = now;
  drawnOnce_ = true;
  // Writes that fail (a reader that went away) are ignored: the job goes on.
  if (tty_) {
    const std::string line = ProgressLine(fraction_, status_);
    std::fprintf(stderr, "%s\033[K", line.c_str());
    drawnLine_ = true;
  } else {
    std::fprintf(stderr, "%s\n", status_.c_str());
    lastPrinted_ = status_;
  }
  std::fflush(stderr);
}

// The progress line is erased; the final status follows on standard output.
void CliHost::finish() {
  if (tty_ && drawnLine_) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawnLine_ = false;
  }
}

}  // namespace sondrex
