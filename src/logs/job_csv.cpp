// Sounder CSV logs (full Lowrance rows or short lat,lon,depth rows) to a
// thinned point list, a track, a map of depth POIs and a zero-depth report.
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/controls.h"
#include "base/failure.h"
#include "geo/numeric.h"
#include "logs/line_reader.h"
#include "logs/log_fields.h"
#include "logs/log_jobs.h"
#include "logs/log_outputs.h"
#include "logs/log_status.h"
#include "logs/map_link.h"
#include "logs/point_thinner.h"

namespace sondrex {

namespace {

using namespace logs;

constexpr std::string_view kLabel = " ! error JobCsv: ";
constexpr LogOutputForm kOutputs{".txt", nullptr, "_bad.txt", PltDepthForm::Cut5, MpHeaderForm::CsvLog};
constexpr std::string_view kZeroDepthField = "0.000000";
constexpr size_t kFullRowFields = 14;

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
      : ctx_(ctx), host_(ctx.host), s_(ctx.settings), link_(ctx),
        thinner_(ctx.settings, PointThinner::FirstPoint::AnyDistance) {}

  std::string run() {
    const std::string source = host_.control(ctl::Source);
    // Nothing is read or written when an output cannot even be begun.
    std::optional<LogOutputs> out;
    const std::string openFailure = CatchFailure(kLabel, ": ", [&] { out.emplace(ctx_, kOutputs, source); });
    if (!openFailure.empty()) {
      host_.setControl(ctl::TargetName, "");
      return openFailure;
    }
    out_ = &*out;
    std::string failure = CatchFailure(kLabel, ": ", [&] { read(source); });
    // What was gathered is written after a stop or a failure too.
    const std::string writeFailure = CatchFailure(kLabel, ": ", [&] { out_->commit(); });
    host_.setControl(ctl::TargetName, "");
    if (writeFailure.empty())
      host_.setStatus(ctx_.text(Msg::FilesCreated) + std::to_string(thinner_.selected()) + ctx_.text(Msg::WordFrom) +
                      std::to_string(endIndex_) + ctx_.text(Msg::WordLines));
    if (failure.empty()) failure = writeFailure;
    // Without delimiters the files hold no points; say why rather than "success".
    if (failure.empty() && noDelimiters_) failure = ctx_.text(Msg::NoDelimiters);
    return failure;
  }

private:
  bool stopped() {
    if (!PollStop(ctx_, waitMs_)) return false;
    host_.setStatus(ctx_.text(Msg::AbortedByUser));
    return true;
  }

  void read(const std::string& source) {
    // The line count first, for the progress texts; the window stays live.
    waitMs_ = PauseWaitMs(ctx_);
    int64_t elements = 0;
    if (!LineReader::CountElements(source, [&] { host_.processEvents(); return stopped(); }, elements)) return;
    const int64_t last = elements - 1;
    LineReader reader(source);
    std::string_view line;
    reader.next(line);
    link_.begin();

    delimiter_ = FieldDelimiter(line);
    if (!delimiter_) {
      host_.beep();
      host_.setStatus(ctx_.text(Msg::NoDelimiters));
      noDelimiters_ = true;
      return;
    }
    channel_ = ChannelName(ctx_.flags.Channel);
    for (int64_t i = 0;; ++i) {
      endIndex_ = i;
      if (i > 0) row(line, i);
      if (stopped()) return;
      if (i % 100 == 0) {
        host_.setStatus(ProgressText(ctx_, i, last, thinner_.selected()));
        host_.progress(last <= 0 ? 1.0 : std::min(1.0, static_cast<double>(i) / last));
        host_.processEvents();
      }
      if (!reader.next(line)) break;
    }
    endIndex_ += 1;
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

    const bool useDcm = host_.checked(ctl::UseDcm);
    const std::string_view rawDepth = shortRow ? fields_[2] : fields_[5];
    const float rawValue = SingleOf(rawDepth);  // metres in short rows, feet in full rows
    const double depthRounded =
        RoundedDepthM(shortRow ? rawValue : rawValue * kFeetToMetres, s_.DepthSm, useDcm);
    const float depthM = static_cast<float>(depthRounded);

    thinner_.advance(gridX, gridY, depthM);
    prevText1_.assign(coord1);
    prevText2_.assign(coord2);
    const bool gap = thinner_.gap();

    if (rawDepth == kZeroDepthField) {
      out_->report(ReportLine(ctx_, ctx_.text(Msg::ZeroDepth), i));
      host_.setStatus(LineNoteText(ctx_, i, Msg::ZeroDepth));
      host_.sleepMs(10);
      return;
    }
    if (!thinner_.passes()) return;

    // The time is read before anything is kept, so that a bad field leaves
    // the point list, the track and the map with the same points.
    int64_t seconds = host_.localNow();
    if (!shortRow) seconds += OffsetSeconds(NumberOf(fields_[13]));

    thinner_.select();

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

    if (gap) out_->mapPoint(kMpGapType, depthText_ + " | " + std::to_string(i), latText_, lonText_);
    else out_->mapPoint(host_.control(ctl::DepthMP), depthText_, latText_, lonText_);

    out_->trackPoint(latText_, lonText_, gap ? 1 : 0, depthFt, seconds);
    link_.point(gap ? 1 : 0, latDeg, lonDeg, depthFt);

    std::string& points = out_->points();
    points += latText_;
    points += ',';
    points += lonText_;
    points += ',';
    points += PadDec(depthText_, 2);
    points += "\r\n";
    out_->flushLines();
  }

  JobContext& ctx_;
  Host& host_;
  const JobSettings& s_;
  MapLink link_;
  PointThinner thinner_;
  LogOutputs* out_ = nullptr;
  int waitMs_ = 0;  // one round of the pause wait

  char delimiter_ = 0;
  bool noDelimiters_ = false;
  std::string channel_;
  std::vector<std::string_view> fields_;
  int64_t endIndex_ = 0;

  // Row state
  std::string prevText1_, prevText2_;
  std::string latText_, lonText_, depthText_;
};

}  // namespace

std::string JobCsv(JobContext& ctx) { return CsvJob(ctx).run(); }

}  // namespace sondrex
