#pragma once
// Runs the echogram job on recordings built in code.
#include <string>
#include <vector>

#include "support/compiler_faults.h"
#include "core/settings.h"
#include "echogram/job_sl.h"
#include "slbuilder/sl_builder.h"
#include "support/test_host.h"

namespace sondrex::test {

// 2019-05-01T10:12:34 as seconds since 1970.
inline constexpr int32_t kMay2019 = 1556705554;

inline slb::FrameSpec Scan(int32_t index, int32_t easting, int32_t northing, float depthFt,
                           uint8_t channel = 2, size_t samples = 1920) {
  slb::FrameSpec f;
  f.channel = channel;
  f.frameIndex = index;
  f.gridEasting = easting;
  f.gridNorthing = northing;
  f.depthFt = depthFt;
  f.lowerLimitFt = 60;
  f.recordingTime = kMay2019;
  f.elapsedMs = index * 1000;
  f.samples.assign(samples, 0);
  for (size_t i = 0; i < samples; ++i) f.samples[i] = static_cast<uint8_t>((i * 7 + index) & 0xFF);
  return f;
}

inline std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A job on `source` writing NAME.* into dir, every scan a point, the display
// off (as on the command line) unless a test ticks MakeGraf.
inline void PrepareEchoJob(TestJob& job, const TempDir& dir, const std::string& source, const std::string& name,
                           uint8_t channel) {
  // GCC 12's -Wrestrict fault on one-character string assignments (GCC bug 105329).
  SONDREX_GCC_RESTRICT_FAULT_BEGIN
  job.host.controls["MakeGraf"] = "0";
  job.host.controls["Source"] = source;
  job.host.controls["TargetPath"] = dir.path() + "/";
  job.host.controls["TargetName"] = name;
  job.host.controls["DistDiff"] = "0";
  SONDREX_GCC_RESTRICT_FAULT_END
  job.flags.Channel = channel;
}

// Runs the job with the settings its controls hold now.
inline void RunEchoJob(TestJob& job, const SlReaderOptions& options = {}) {
  job.settings = ConvertJobSettings(job.host, ReadNumberDot);
  JobSl(job.ctx, 2, options);
}

// Writes the frames as a recording named `name` in dir; returns its path.
inline std::string WriteRecording(const TempDir& dir, const std::string& name, int format,
                                  const std::vector<slb::FrameSpec>& frames) {
  slb::RecordingBuilder b(format);
  for (const slb::FrameSpec& f : frames) b.add(f);
  const std::string path = dir.file(name);
  b.writeTo(path);
  return path;
}

class EchoRun {
public:
  EchoRun() { PrepareEchoJob(job, dir, "", "out", 2); }

  std::string source(const std::string& name = "in.sl2") const { return dir.file(name); }

  void write(const slb::RecordingBuilder& recording, const std::string& name = "in.sl2") {
    recording.writeTo(dir.file(name));
    job.host.controls["Source"] = dir.file(name);
  }

  void run(uint8_t channel = 2, const SlReaderOptions& options = {}) {
    job.flags.Channel = channel;
    RunEchoJob(job, options);
  }

  std::string pointText() const { return ReadFile(dir.file("out.csv")); }
  // The point lines without the empty line that ends the file.
  std::vector<std::string> points() const {
    std::vector<std::string> lines = SplitCrLf(pointText());
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }
  std::string report() const { return ReadFile(dir.file("out_bad.txt")); }
  bool hasReport() const { return FileExists(dir.file("out_bad.txt")); }
  std::string status() const { return job.host.status(); }

  TempDir dir;
  TestJob job;
};

}  // namespace sondrex::test
