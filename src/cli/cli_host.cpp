#include "cli/cli_host.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "platform/files.h"

#include "core/settings.h"

namespace sondrex {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

// The first Ctrl-C is the stop button; a second one ends the program at once.
extern "C" void OnInterrupt(int) {
  if (gInterrupted) std::_Exit(130);
  gInterrupted = 1;
}

constexpr auto kTtyRedraw = std::chrono::milliseconds(100);
constexpr auto kLogRedraw = std::chrono::seconds(1);

}  // namespace

CliHost::CliHost(JobFlags& flags) : flags_(flags) {
  for (const SettingKey& k : SettingKeys()) controls_[k.name] = k.builtIn;
  tty_ = StderrIsTerminal();
  gInterrupted = 0;
  std::signal(SIGINT, OnInterrupt);
}

CliHost::~CliHost() { std::signal(SIGINT, SIG_DFL); }

std::string CliHost::control(std::string_view name) const {
  auto it = controls_.find(name);
  return it == controls_.end() ? std::string() : it->second;
}

void CliHost::setControl(std::string_view name, const std::string& value) {
  controls_[std::string(name)] = value;
}

void CliHost::setStatus(const std::string& text) {
  status_ = text;
  draw(false);
}

void CliHost::processEvents() {
  if (gInterrupted) flags_.StopRequest = true;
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

bool CliHost::interrupted() const { return gInterrupted != 0; }

void CliHost::draw(bool force) {
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - lastDraw_ < (tty_ ? kTtyRedraw : kLogRedraw)) return;
  lastDraw_ = now;
  if (tty_) {
    constexpr int kBar = 30;
    const int filled = static_cast<int>(fraction_ * kBar + 0.5);
    std::string line = "\r[" + std::string(static_cast<size_t>(filled), '#') +
                       std::string(static_cast<size_t>(kBar - filled), ' ') + "] ";
    line += status_.substr(0, 90);
    std::fprintf(stderr, "%s\033[K", line.c_str());
    drawnLine_ = true;
  } else if (status_ != lastPrinted_) {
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
