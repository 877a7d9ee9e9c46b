// Sounder CSV logs (full Lowrance rows or short lat,lon,depth rows) to a
// thinned point list, a track, a map of depth POIs and a zero-depth report.
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/text_file.h"
#include "formats/mp_writer.h"
#include "formats/plt_writer.h"
#include "base/failure.h"
#include "geo/numeric.h"
#include "logs/log_jobs.h"
#include "logs/log_text.h"

namespace sondrex {

namespace {

using namespace logs;

constexpr std::string_view kLabel = " ! error JobCsv: ";
constexpr std::string_view kZeroDepthField = "0.000000";
constexpr size_t kFullRowFields = 14;
constexpr double kFootM = 0.3048;

std::string ChannelName(uint8_t channel) {
  switch (channel) {
    case 0: return "Primary";
    case 2: return "Downscan";
    case 5: return "Sidescan";
    default: return "";
  }
}

// Depth of a row in metres as its text will read: the correction once, 2
// decimals or 1 with `UseDcm`, the way Ft2Mt rounds feet. A depth of 0 stays 0.
double RoundedDepthM(double metres, float correctionM, bool useDcm) {
  if (metres == 0) return 0;
  return RoundTo(metres + correctionM, useDcm ? 1 : 2);
}

// A row's time offset in milliseconds as whole seconds, halves up; an offset
// beyond any calendar date is an overflow.
int64_t OffsetSeconds(double ms) {
  const double seconds = ms / 1000;
  if (!(std::fabs(seconds) < 3e11)) throw Failure(kFailOverflow, "Overflow");
  return static_cast<int64_t>(std::floor(seconds + 0.5));
}

class CsvJob {
public:
  explicit CsvJob(JobContext& ctx)
      : ctx_(ctx), host_(ctx.host), s_(ctx.settings), link_(ctx), track_(PltDepthForm::Cut5) {}

  std::string run() {
    std::string failure = CatchFailure(kLabel, ": ", [&] { read(); });
    std::string writeFailure = writeOutputs();
    if (failure.empty()) failure = writeFailure;
    // Without delimiters the files hold no points; say why rather than "success".
    if (failure.empty() && noDelimiters_) failure = ctx_.text(Msg::NoDelimiters);
    return failure;
  }

private:
  void read() {
    ReadLogLines(host_.control("Source"), lines_);
    const auto& lines = lines_.lines;
    const int64_t last = static_cast<int64_t>(lines.size()) - 1;
    link_.begin();

    delimiter_ = FieldDelimiter(lines[0]);
    if (!delimiter_) {
      host_.beep();
      host_.setStatus(ctx_.text(Msg::NoDelimiters));
      noDelimiters_ = true;
      return;
    }
    channel_ = ChannelName(ctx_.flags.Channel);
    for (int64_t i = 0; i <= last; ++i) {
      endIndex_ = i;
      if (i > 0) row(lines[static_cast<size_t>(i)], i);
      if (PollStop(ctx_, std::max(10 * ctx_.flags.DelayMs, 10))) {
        host_.setStatus(ctx_.text(Msg::AbortedByUser));
        return;
      }
      if (i % 100 == 0) {
        host_.setStatus(ProgressText(ctx_, i, last, selected_));
        host_.progress(last == 0 ? 1.0 : static_cast<double>(i) / last);
        host_.processEvents();
      }
    }
    endIndex_ = static_cast<int64_t>(lines.size());
  }

  // One data line; returning early is the skip of a row.
  void row(std::string_view line, int64_t i) {
    if (line.empty()) return;
    SplitFields(line, delimiter_, fields_);
    const bool shortRow = fields_.size() == 3;
    if (!shortRow && fields_[0] != channel_) return;
    // A full row too short to hold its time fails at once, not only when it
    // is selected, so that a failure never leaves a point half written.
    if (!shortRow && fields_.size() < kFullRowFields) throw Failure(kFailOutOfRange, "Subscript out of range");

    const std::string_view coord1 = shortRow ? fields_[0] : fields_[11];
    const std::string_view coord2 = shortRow ? fields_[1] : fields_[12];
    if (coord1 == prevText1_ && coord2 == prevText2_) return;

    // Grid X, Y in metres. The degree and depth texts are made only for the
    // points that are selected: they read the same, and most rows are dropped.
    double gridX, gridY, latDeg = 0, lonDeg = 0;
    if (shortRow) {
      latDeg = NumberOf(coord1);
      lonDeg = NumberOf(coord2);
      gridX = std::nearbyint(Lon2MercX(lonDeg));
      gridY = std::nearbyint(Lat2MercY(latDeg));
    } else {
      gridX = NumberOf(coord1);
      gridY = NumberOf(coord2);
    }

    const bool useDcm = host_.checked("UseDcm");
    const std::string_view rawDepth = shortRow ? fields_[2] : fields_[5];
    const float rawValue = SingleOf(rawDepth);  // metres in short rows, feet in full rows
    const double depthRounded =
        RoundedDepthM(shortRow ? rawValue : rawValue * kFeetToMetres, s_.DepthSm, useDcm);
    const float depthM = static_cast<float>(depthRounded);

    if (havePrevious_)
      step_ = StepDist(static_cast<float>(gridX), static_cast<float>(gridY), prevX_, prevY_);
    prevX_ = WholeOf(gridX);
    prevY_ = WholeOf(gridY);
    prevText1_.assign(coord1);
    prevText2_.assign(coord2);
    havePrevious_ = true;

    distAcc_ += step_;
    const bool gap = s_.MaxDiff > 0 && std::fabs(distAcc_) > s_.MaxDiff;
    depthAcc_ = AddDepthChange(depthAcc_, depthM, prevDepth_);
    prevDepth_ = depthM;
    if (selected_ == 0) {
      distAcc_ = s_.DistDiff + 1;
      depthAcc_ = s_.DepthDiff + 1;
    }

    if (rawDepth == kZeroDepthField) {
      report_ += ReportLine(ctx_, ctx_.text(Msg::ZeroDepth), i);
      host_.setStatus(LineNoteText(ctx_, i, Msg::ZeroDepth));
      host_.sleepMs(10);
      return;
    }
    if (std::fabs(distAcc_) < s_.DistDiff) return;
    if (std::fabs(depthAcc_) < s_.DepthDiff) return;

    // The time is read before anything is kept, so that a bad field leaves
    // the point list, the track and the map with the same points.
    int64_t seconds = host_.localNow();
    if (!shortRow) seconds += OffsetSeconds(NumberOf(fields_[13]));

    ++selected_;
    distAcc_ = 0;
    depthAcc_ = 0;

    if (shortRow) {
      latText_.assign(coord1);
      lonText_.assign(coord2);
    } else {
      lonDeg = MercX2Lon(gridX, 6);
      latDeg = MercY2Lat(gridY, 6);
      lonText_ = CoordText(lonDeg);
      latText_ = CoordText(latDeg);
    }
    depthText_ = DecTextZeroed(DecText(depthRounded));
    // The track gets feet: as recorded while nothing changed the depth.
    const float depthFt = (!shortRow && s_.DepthSm == 0 && !useDcm)
                              ? rawValue
                              : static_cast<float>(RoundTo(depthRounded / kFootM, 2));

    if (gap) map_.addPoi(kMpGapType, depthText_ + " | " + std::to_string(i), latText_, lonText_);
    else map_.addPoi(host_.control("DepthMP"), depthText_, latText_, lonText_);

    track_.addPoint(latText_, lonText_, gap ? 1 : 0, depthFt, seconds);
    link_.point(gap ? 1 : 0, latDeg, lonDeg, depthFt);

    points_ += latText_;
    points_ += ',';
    points_ += lonText_;
    points_ += ',';
    points_ += PadDec(depthText_, 2);
    points_ += "\r\n";
  }

  // Written after the end, a stop, the missing delimiter or a failure alike.
  std::string writeOutputs() {
    const std::string name = host_.control("TargetName");
    const std::string base = host_.control("TargetPath") + name;
    IoFailure io{0, {}};
    bool ok = WriteF(host_, base + ".txt", points_, TextEncoding::Utf8, &io) == 1;
    ok = WriteF(host_, base + ".plt", track_.text(name), MapCodePage(ctx_.msg.langId()), &io) == 1 && ok;
    ok = WriteF(host_, base + ".mp", map_.text(name, MpHeaderForm::CsvLog), TextEncoding::Cp1251, &io) == 1 && ok;
    if (!report_.empty()) ok = WriteF(host_, base + "_bad.txt", report_, TextEncoding::Utf8, &io) == 1 && ok;
    host_.setControl("TargetName", "");
    if (!ok) return FailureText(kLabel, io.code, ": ", io.description);
    host_.setStatus(ctx_.text(Msg::FilesCreated) + std::to_string(selected_) + ctx_.text(Msg::WordFrom) +
                    std::to_string(endIndex_) + ctx_.text(Msg::WordLines));
    return {};
  }

  JobContext& ctx_;
  Host& host_;
  const JobSettings& s_;
  MapLink link_;

  LogLines lines_;
  char delimiter_ = 0;
  bool noDelimiters_ = false;
  std::string channel_;
  std::vector<std::string_view> fields_;
  int64_t endIndex_ = 0;

  // Row state
  std::string prevText1_, prevText2_;
  bool havePrevious_ = false;
  int32_t prevX_ = 0, prevY_ = 0;  // grid metres
  float step_ = 0;                 // metres
  float distAcc_ = 0;              // metres since the last selected point
  float depthAcc_ = 0;             // signed metres since the last selected point
  float prevDepth_ = 0;            // metres
  int32_t selected_ = 0;
  std::string latText_, lonText_, depthText_;

  std::string points_;
  PltWriter track_;
  MpWriter map_;
  std::string report_;
};

}  // namespace

std::string JobCsv(JobContext& ctx) { return CsvJob(ctx).run(); }

}  // namespace sondrex
