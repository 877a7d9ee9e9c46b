/*
 * Collects the outputs of a log job in memory and writes them out in blocks: points, an optional
 * surface, track, map and report. Track points go through a store of their own, because the
 * track's header holds their count, which is known only at the end. The commit therefore comes
 * last: it empties the buffers, puts the track together and closes each file.
 */
#include "logs/log_outputs.h"

#include "core/controls.h"
#include "core/text_file.h"

namespace sondrex::logs {

namespace {

constexpr size_t kFlushBytes = 1 << 16;

std::string Base(const JobContext& ctx) { return ctx.host.control(ctl::TargetPath) + ctx.host.control(ctl::TargetName); }

// Report texts are the program's own words: in the system's text. Other
// lines keep the bytes of their source.
void Flush(OutputFile& file, std::string& text, bool always, bool systemText = false) {
  // A buffer of 65,535 bytes waits, one of 65,536 is written.
  if (text.size() < kFlushBytes && !always) return;
  file.write(systemText ? EncodeText(text, TextEncoding::System) : text);
  text.clear();
}

}  // namespace

LogOutputs::LogOutputs(JobContext& ctx, const LogOutputForm& form, const std::string& source)
    : form_(form),
      name_(ctx.host.control(ctl::TargetName)),
      trackEncoding_(MapCodePage(ctx.msg.langId())),
      pointsFile_(Base(ctx) + form.pointsSuffix, source),
      trackFile_(Base(ctx) + ".plt", source),
      trackPoints_(Base(ctx) + ".plt"),
      mapFile_(Base(ctx) + ".mp", source),
      reportFile_(Base(ctx) + form.reportSuffix, source) {
  if (form.surfaceSuffix) surfaceFile_.emplace(Base(ctx) + form.surfaceSuffix, source);
  // The header opens the map's buffer, so points added later follow it.
  map_ = EncodeText(MpHeader(name_, form.map), TextEncoding::Cp1251);
}

void LogOutputs::mapPoint(std::string_view type, std::string_view label, std::string_view lat,
                          std::string_view lon) {
  // The map is in 1251 as its header says; the type is what the user typed.
  AppendMpPoi(map_, EncodeText(type, TextEncoding::Cp1251), label, lat, lon);
}

void LogOutputs::trackPoint(std::string_view lat, std::string_view lon, int segmentCode, float depthFt,
                            int64_t seconds) {
  AppendPltPoint(track_, lat, lon, segmentCode, depthFt, seconds, form_.track);
  ++trackCount_;
}

void LogOutputs::flushLines(bool always) {
  Flush(pointsFile_, points_, always);
  if (surfaceFile_) Flush(*surfaceFile_, surface_, always);
  Flush(mapFile_, map_, always);
  Flush(reportFile_, report_, always, true);
  if (track_.size() >= kFlushBytes || always) {
    trackPoints_.write(track_);
    track_.clear();
  }
}

void LogOutputs::commit() {
  // Buffers below the flush size must go out first, or the closing line breaks would land ahead of
  // the last lines and the track would lack its final points.
  flushLines(true);
  pointsFile_.write("\r\n");
  pointsFile_.commit();
  if (surfaceFile_) {
    surfaceFile_->write("\r\n");
    surfaceFile_->commit();
  }
  trackFile_.write(PltHeader(EncodeText(name_, trackEncoding_), trackCount_));
  trackFile_.append(trackPoints_);
  trackFile_.write("\r\n");
  trackFile_.commit();
  mapFile_.write("\r\n");
  mapFile_.commit();
  // Asked before the line break is written, since that alone would make an empty report count as
  // filled and be committed.
  if (!reportFile_.empty()) reportFile_.write("\r\n");
  reportFile_.commitUnlessEmpty();
}

}  // namespace sondrex::logs
