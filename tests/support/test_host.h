#pragma once
// A host for tests: controls start at their built-in values, every status
// text is kept, questions get a preset answer.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/job_context.h"
#include "core/messages.h"
#include "support/recording_surface.h"

namespace sondrex::test {

class TestHost : public Host {
public:
  TestHost();

  std::string control(std::string_view name) const override;
  void setControl(std::string_view name, const std::string& value) override;
  std::string status() const override { return status_; }
  void setStatus(const std::string& text) override;
  void processEvents() override;
  void sleepMs(int ms) override { sleptMs += ms; }
  void beep() override { ++beeps; }
  bool askYesNo(const std::string& text, const std::string& title) override;
  void messageBox(const std::string& text, const std::string& title) override;
  void setBusyPointer(bool busy) override { busy_ = busy; }
  void setSettingsLocked(bool locked) override { lockedCalls.push_back(locked); }
  int64_t localNow() const override { return now; }
  void note(const std::string& text) override { notes.push_back(text); }
  Surface* surface(Picture p) override { return withSurfaces ? &surfaces[static_cast<int>(p)] : nullptr; }
  std::string graphBitmap() override { return bitmap; }

  std::map<std::string, std::string, std::less<>> controls;
  std::vector<std::string> statusHistory;  // only with keepHistory
  bool keepHistory = false;
  int beeps = 0;
  int sleptMs = 0;
  long events = 0;
  int questions = 0;
  bool answerYes = true;
  std::vector<std::string> messageBoxes;
  std::vector<std::string> notes;
  std::vector<bool> lockedCalls;
  // What the graphs' snapshot holds.
  std::string bitmap = "BM graphs";
  // The clock of the jobs: 2026-12-17 10:00:00 unless a test moves it.
  int64_t now = 1797501600;
  // Called at every processEvents, e.g. to press pause or stop mid-job.
  std::function<void(long eventCount)> onEvents;
  // Recording surfaces for the pictures, by Picture; none unless asked for.
  bool withSurfaces = false;
  RecordingSurface surfaces[kPictureCount];
  RecordingSurface& picture(Picture p) { return surfaces[static_cast<int>(p)]; }

private:
  std::string status_;
  bool busy_ = false;
};

// A host, settings, flags and English messages wired into a JobContext.
struct TestJob {
  TestHost host;
  JobSettings settings;
  JobFlags flags;
  MessageTable msg{kLangEng};
  JobContext ctx{host, settings, flags, msg, nullptr};
};

// A fresh empty folder under the build's temporary area, removed with the object.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() joined with a name.
  std::string file(const std::string& name) const;

private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// The non-empty lines of a CR LF text.
std::vector<std::string> NonEmptyLines(const std::string& text);
// The comma-separated fields of a line.
std::vector<std::string> CommaFields(const std::string& line);
// A settings file with every key of section "Main" at its built-in value, or
// the value of `overrides`; the key `without` left out.
std::string SettingsText(const std::map<std::string, std::string>& overrides, const std::string& without = "");
// sondrex-cli run with arguments (quoted by the caller), standard error dropped.
struct CliRun {
  int exitCode = -1;
  std::string output;  // standard output only
};
CliRun RunCli(const std::string& args);
// The same with one text per argument, no shell between.
CliRun RunCli(const std::vector<std::string>& args);
// A second name for a file: a symbolic link, or a hard link where the system
// lets no program make symbolic links (Windows without the privilege).
void MakeLink(const std::string& target, const std::string& link);
// The last line of an output, without its line end.
std::string LastLine(const std::string& out);

// The real recordings beside the checkout; empty when the folder is absent.
std::string SamplePath(const std::string& name);

}  // namespace sondrex::test
