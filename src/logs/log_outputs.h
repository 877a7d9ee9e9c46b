#pragma once
// The one output set of the CSV and NMEA jobs: point list, surface list (NMEA
// only), track, map and report. Every file is built under its temporary name
// while the job reads (the track's points wait in a scratch file for the
// header and its count) and renamed over its final name by commit(); an
// output set that is never committed leaves the earlier files whole. Each file
// ends with one more CR LF, the end the formats expect.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/job_context.h"
#include "core/output_file.h"
#include "core/text_file.h"
#include "formats/mp_writer.h"
#include "formats/plt_writer.h"

namespace sondrex::logs {

struct LogOutputForm {
  const char* pointsSuffix;   // ".txt", ".drd.txt"
  const char* surfaceSuffix;  // nullptr: none
  const char* reportSuffix;   // "_bad.txt", ".bad.txt"
  PltDepthForm track;
  MpHeaderForm map;
};

class LogOutputs {
public:
  // Names from TargetPath and TargetName. Throws Failure before anything is
  // written when an output would replace the source or cannot be made.
  LogOutputs(JobContext& ctx, const LogOutputForm& form, const std::string& source);

  // The texts of the point and surface lists, flushed by flushLines().
  std::string& points() { return points_; }
  std::string& surface() { return surface_; }
  void mapPoint(std::string_view type, std::string_view label, std::string_view lat, std::string_view lon);
  void trackPoint(std::string_view lat, std::string_view lon, int segmentCode, float depthFt, int64_t seconds);
  void report(std::string_view lines) { report_ += lines; }
  // Writes out the gathered texts once they are large; after every point.
  void flushLines(bool always = false);

  // Completes every file and renames it over its final name; an empty report
  // removes the old one. Throws Failure with the cause.
  void commit();

private:
  LogOutputForm form_;
  std::string name_;
  TextEncoding trackEncoding_;
  OutputFile pointsFile_;
  std::optional<OutputFile> surfaceFile_;
  OutputFile trackFile_;
  ScratchFile trackPoints_;
  OutputFile mapFile_;
  OutputFile reportFile_;
  std::string points_, surface_, track_, map_, report_;
  int32_t trackCount_ = 0;
};

}  // namespace sondrex::logs
