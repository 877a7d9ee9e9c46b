/*
 * Turns one fuzz input into a complete run of a reader. For recordings and logs, leading option
 * bytes set controls on a test host, the remaining bytes become a source file in a shared
 * temporary folder, and the controls are converted to job settings before the job starts. The MP
 * entry takes the whole input as its file, and the settings entry reads and rewrites an ini file
 * without starting a job. The folder outlives each input, while the test job and its host are new
 * every time.
 */
#include "harness.h"

#include <fstream>
#include <string>

#include "core/settings_file.h"
#include "core/ini.h"
#include "core/settings.h"
#include "echogram/job_sl.h"
#include "logs/log_jobs.h"
#include "support/test_host.h"

namespace sondrex::fuzz {

namespace {

// One folder for the whole run: the jobs read and write files.
const test::TempDir& Workspace() {
  // The static is built on the first call and lives until the process exits, so later inputs reuse
  // the folder and its file names.
  static test::TempDir dir;
  return dir;
}

std::string WriteSource(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = Workspace().file(name);
  // trunc drops what a longer earlier input left behind, and binary keeps line ends as given. The
  // stream closes when the function returns, so the job that opens the path next finds all the
  // bytes written.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

void Target(test::TestJob& job) {
  job.host.setControl("TargetPath", Workspace().path() + "/");
  job.host.setControl("TargetName", "out");
  job.host.setControl("MakeGraf", "0");
}

bool Bit(uint8_t byte, int bit) { return ((byte >> bit) & 1) != 0; }

}  // namespace

void RunEchogram(const uint8_t* data, size_t size) {
  // An input of exactly two bytes passes and gives the job an empty recording.
  if (size < kEchogramOptionBytes) return;
  const uint8_t a = data[0], b = data[1];
  static constexpr uint8_t kChannels[] = {0, 2, 5, 9};
  static constexpr const char* kSkip[] = {"", "2", "7", "-1"};
  static constexpr const char* kCut[] = {"", "3", "40", "1.5"};

  test::TestJob job;
  Target(job);
  test::TestHost& host = job.host;
  // The mask keeps the index inside the four entries. With a = 0x05 and b = 0x15 the run gets
  // channel 2, MakeCut "1", ScanSkip "2", ScanCut "3" and HideCut "1".
  job.flags.Channel = kChannels[a & 3];
  host.setControl("MakeCut", Bit(a, 2) ? "1" : "0");
  host.setControl("UseUTM", Bit(a, 3) ? "1" : "0");
  host.setControl("UseHead", Bit(a, 4) ? "1" : "0");
  host.setControl("DucerX", Bit(a, 5) ? "-40" : "");
  host.setControl("DucerY", Bit(a, 5) ? "100" : "");
  host.setControl("DistDiff", Bit(a, 6) ? "5" : "0");
  host.setControl("ScanSkip", kSkip[b & 3]);
  host.setControl("ScanCut", kCut[(b >> 2) & 3]);
  host.setControl("HideCut", Bit(b, 4) ? "1" : "0");
  host.setControl("UseRad", Bit(b, 5) ? "1" : "0");
  host.setControl("UseRev", Bit(b, 6) ? "1" : "0");
  host.setControl("MaxSide", Bit(b, 7) ? "15" : "");
  // This bit is inverted: when it is clear, the host answers yes.
  host.answerYes = !Bit(a, 7);
  host.setControl("Source", WriteSource("in.sl2", data + kEchogramOptionBytes, size - kEchogramOptionBytes));
  // The conversion reads the host, so it has to follow the last setControl.
  job.settings = ConvertJobSettings(host, ReadNumberDot);
  JobSl(job.ctx, 2);
}

namespace {

// Settings the log jobs read, from the option byte.
void LogOptions(test::TestHost& host, uint8_t a) {
  // For example, 0x8c has bits 2, 3 and 7 set: UseDcm "1", DepthSm "-35" and UseUTM "1", while
  // MaxDiff stays "300".
  host.setControl("DistDiff", Bit(a, 0) ? "5" : "0");
  host.setControl("DepthDiff", Bit(a, 1) ? "10" : "0");
  host.setControl("UseDcm", Bit(a, 2) ? "1" : "0");
  host.setControl("DepthSm", Bit(a, 3) ? "-35" : "");
  host.setControl("MaxDiff", Bit(a, 4) ? "50" : "300");
  host.setControl("DepthMP", Bit(a, 5) ? "0x1000" : "");
  host.setControl("UseXYZ", Bit(a, 6) ? "1" : "0");
  host.setControl("UseUTM", Bit(a, 7) ? "1" : "0");
}

void RunLog(const uint8_t* data, size_t size, const char* name, std::string (*job)(JobContext&)) {
  if (size < kLogOptionBytes) return;
  test::TestJob run;
  Target(run);
  LogOptions(run.host, data[0]);
  run.host.setControl("Source", WriteSource(name, data + kLogOptionBytes, size - kLogOptionBytes));
  run.settings = ConvertJobSettings(run.host, ReadNumberDot);
  job(run.ctx);
}

}  // namespace

void RunCsv(const uint8_t* data, size_t size) { RunLog(data, size, "in.csv", JobCsv); }
void RunNmea(const uint8_t* data, size_t size) { RunLog(data, size, "in.log", JobLog); }

void RunMp(const uint8_t* data, size_t size) {
  test::TestJob job;
  Target(job);
  job.host.setControl("Source", WriteSource("in.mp", data, size));
  job.settings = ConvertJobSettings(job.host, ReadNumberDot);
  JobMp(job.ctx);
}

void RunSettings(const uint8_t* data, size_t size) {
  const std::string path = WriteSource("sondrex.ini", data, size);
  test::TestJob job;
  ReadSettings(job.host, path, ReadNumberDot);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The view covers the caller's bytes, not the file, so these lookups parse the same text as
  // ReadSettings by a second route and are unaffected by the writes below.
  for (const SettingKey& k : SettingKeys()) IniFind(text, kSettingsSection, k.name);
  // A write parses the file too: a key replaced in place or appended.
  IWrite(job.host, path, kSettingsSection, "DistDiff", "5");
  IWrite(job.host, path, "Other", "Key", "value");
}

}  // namespace sondrex::fuzz
