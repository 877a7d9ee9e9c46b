#pragma once
// How a job sees the window: controls by name, the status line, events,
// the question box. The window implements it with Qt, the command line
// with a terminal, tests with a recorder.
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/surface.h"
#include "geo/datetime.h"

namespace sondrex {


class Host {
public:
  virtual ~Host() = default;

  // Current text of a control: text boxes as typed, check boxes "0"/"1"/"2".
  virtual std::string control(std::string_view name) const = 0;
  virtual void setControl(std::string_view name, const std::string& value) = 0;
  // A check box is ticked; asked at every scan, so shells answer it without a copy.
  virtual bool checked(std::string_view name) const { return control(name) == "1"; }
  // The echogram contrast (the scroll bar "EhoSens"), read at every pixel
  // that needs it: shells answer it without a text.
  virtual int echoContrast() const { return std::atoi(control("EhoSens").c_str()); }

  // The status line `Att`.
  virtual std::string status() const = 0;
  virtual void setStatus(const std::string& text) = 0;

  // Let the window process its events (the jobs' poll points).
  virtual void processEvents() = 0;
  virtual void sleepMs(int ms) = 0;
  virtual void beep() = 0;
  virtual bool askYesNo(const std::string& text, const std::string& title) = 0;
  virtual void messageBox(const std::string& text, const std::string& title) = 0;
  virtual void setBusyPointer(bool busy) = 0;
  // The local wall-clock time (seconds of geo/datetime.h); tests fix it.
  virtual int64_t localNow() const { return LocalNowSeconds(); }
  // Settings controls (tag "s") are locked while an echogram runs.
  virtual void setSettingsLocked(bool /*locked*/) {}
  // Fraction 0..1 of the source read so far, for a progress bar.
  virtual void progress(double /*fraction*/) {}
  // The drawing surface of a picture, or nullptr where there is none.
  virtual Surface* surface(Picture /*picture*/) { return nullptr; }
  // The graphs ECHO, SMPL and METR as the window shows them (a 419 x 420
  // picture) as the bytes of a Windows bitmap file; empty where there are none.
  virtual std::string graphBitmap() { return {}; }
  // True once the host has found, and said once, that it has no pictures at
  // all (sondrex-cli without its picture module): snapshots are then left
  // out and the job goes on, rather than failing at every one.
  virtual bool picturesUnavailable() const { return false; }
  // The echogram job is about to process the accepted scan with this recorded
  // index (the command line's waypoint marks are set here).
  virtual void scanStarting(int32_t /*frameIndex*/) {}
  // A remark for the user beside the status line, which it leaves as it is
  // (the command line writes it to standard error; the window has no place).
  virtual void note(const std::string& /*text*/) {}
};

}  // namespace sondrex
