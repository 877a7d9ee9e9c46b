// Sounder CSV logs (full Lowrance rows or short lat,lon,depth rows) to a
// thinned point list, a track, a map of depth POIs and a zero-depth report.
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/controls.h"
#include "core/source_file.h"
#include "base/failure.h"
#include "geo/numeric.h"
#include "logs/line_reader.h"
#include "logs/log_fields.h"
#include "logs/log_jobs.h"
#include "logs/log_outputs.h"
#include "logs/log_status.h"
#include "core/ozi_link.h"
#include "logs/point_thinner.h"

namespace sondrex {

namespace {

using namespace logs;

constexpr std::string_view kLabel = " ! error JobCsv: ";
constexpr LogOutputForm kOutputs{".txt", nullptr, "_bad.txt", PltDepthForm::Cut5, MpHeaderForm::CsvLog};
constexpr std::string_view kZeroDepthField = "0.000000";
constexpr size_t kFullRowFields = 14;
constexpr int kCoordDigits = 6;  // decimals of the degrees of grid rows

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
    // Nothing is read or written when the source cannot be opened or an
    // output cannot even be begun.
    std::optional<LogOutputs> out;
    std::optional<LineReader> reader;
    const std::string openFailure = CatchJobFailure(host_, kLabel, ": ", [&] {
      // The one open of the source, before any output: a pipe cannot be opened again.
      reader.emplace(source, LineReader::kLogLineBytes, [&] {
        host_.processEvents();
        return stopped();
      });
      out.emplace(ctx_, kOutputs, source);
    });
    if (!openFailure.empty()) {
      host_.setControl(ctl::TargetName, "");
      return openFailure;
    }
    out_ = &*out;
    std::string failure = CatchJobFailure(host_, kLabel, ": ", [&] { read(source, *reader); });
    // What was gathered is written after a stop or a failure too.
    const std::string writeFailure = CatchJobFailure(host_, kLabel, ": ", [&] { out_->commit(); });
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
    // Asked after every line: the flags first, the poll only when one is set.
    if (!ctx_.flags.PauseRequest && !ctx_.flags.StopRequest) return false;
    if (!PollStop(ctx_, waitMs_)) return false;
    host_.setStatus(ctx_.text(Msg::AbortedByUser));
    return true;
  }

  void read(const std::string& source, LineReader& reader) {
    // The line count first, for the progress texts; the window stays live.
    // A pipe is read once, its total unknown.
    waitMs_ = PauseWaitMs(ctx_);
    int64_t elements = 0;
    if (!SourceIsPipe(source) &&
        !LineReader::CountElements(source, [&] { host_.processEvents(); return stopped(); }, elements))
      return;
    const int64_t last = elements - 1;
    std::string_view line;
    reader.next(line);
    if (stopped()) return;
    link_.start();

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
        ProgressText(progress_, ctx_, i, last, thinner_.selected());
        host_.setStatus(progress_);
        if (last >= 0) host_.progress(last == 0 ? 1.0 : std::min(1.0, static_cast<double>(i) / last));
        host_.processEvents();
      }
      if (!reader.next(line)) break;
    }
    endIndex_ += 1;
  }

  // A data row as read: what the filters and the outputs need. The views
  // are of the current line.
  struct Row {
    bool shortRow = false;
    std::string_view coord1, coord2;  // latitude, longitude or grid easting, northing
    double gridX = 0, gridY = 0;      // grid metres
    double latDeg = 0, lonDeg = 0;    // short rows
    std::string_view rawDepth;
    float rawValue = 0;               // metres in short rows, feet in full rows
    double depthM = 0;                // as the depth texts read
    bool useDcm = false;
  };

  // One data line: parse, thin, write.
  void row(std::string_view line, int64_t i) {
    Row r;
    if (!parse(line, i, r)) return;
    if (!thin(r, i)) return;
    // The time is read before anything is kept, so that a bad field leaves
    // the point list, the track and the map with the same points.
    int64_t seconds = host_.localNow();
    if (!r.shortRow) seconds += OffsetSeconds(NumberOf(fields_[13]));
    thinner_.select();
    write(r, i, seconds);
  }

  // False for the rows skipped before any filter: empty, another channel,
  // the position of the row before.
  bool parse(std::string_view line, int64_t i, Row& r) {
    if (line.empty()) return false;
    SplitFields(line, delimiter_, fields_);
    r.shortRow = fields_.size() == 3;
    if (!r.shortRow && fields_[0] != channel_) return false;
    // A full row too short to hold its time fails at once, not only when it
    // is selected, so that a failure never leaves a point half written.
    if (!r.shortRow && fields_.size() < kFullRowFields) throw Failure(kFailOutOfRange, "Subscript out of range");

    r.coord1 = r.shortRow ? fields_[0] : fields_[11];
    r.coord2 = r.shortRow ? fields_[1] : fields_[12];
    if (r.coord1 == prevText1_ && r.coord2 == prevText2_) return false;

    // The degree and depth texts are made only for the points that are
    // selected: they read the same, and most rows are dropped.
    if (r.shortRow) {
      r.latDeg = NumberOf(r.coord1);
      r.lonDeg = NumberOf(r.coord2);
      if (!OnGlobe(r.latDeg, r.lonDeg)) return impossible(i);
      r.gridX = std::nearbyint(Lon2MercX(r.lonDeg));
      r.gridY = std::nearbyint(Lat2MercY(r.latDeg));
    } else {
      r.gridX = NumberOf(r.coord1);
      r.gridY = NumberOf(r.coord2);
      if (!GridOnGlobe(r.gridX, r.gridY, kCoordDigits)) return impossible(i);
    }
    r.useDcm = host_.checked(ctl::UseDcm);
    r.rawDepth = r.shortRow ? fields_[2] : fields_[5];
    r.rawValue = SingleOf(r.rawDepth);
    r.depthM = RoundedDepthM(r.shortRow ? r.rawValue : r.rawValue * kFeetToMetres, s_.DepthSm, r.useDcm);
    return true;
  }

  // A position off the globe gives no point, only its report line; the
  // filters go on from the row before.
  bool impossible(int64_t i) {
    out_->report(ReportLine(ctx_, ctx_.text(Msg::ImpossiblePosition), i));
    return false;
  }

  // The filters and the report; true when the row becomes a point.
  bool thin(const Row& r, int64_t i) {
    thinner_.advance(r.gridX, r.gridY, static_cast<float>(r.depthM));
    prevText1_.assign(r.coord1);
    prevText2_.assign(r.coord2);
    if (r.rawDepth == kZeroDepthField) {
      out_->report(ReportLine(ctx_, ctx_.text(Msg::ZeroDepth), i));
      host_.setStatus(LineNoteText(ctx_, i, Msg::ZeroDepth));
      host_.sleepMs(10);
      return false;
    }
    return thinner_.passes();
  }

  // A selected point into every output.
  void write(const Row& r, int64_t i, int64_t seconds) {
    double latDeg = r.latDeg, lonDeg = r.lonDeg;
    if (r.shortRow) {
      latText_.assign(r.coord1);
      lonText_.assign(r.coord2);
    } else {
      lonDeg = MercX2Lon(r.gridX, kCoordDigits);
      latDeg = MercY2Lat(r.gridY, kCoordDigits);
      lonText_ = CoordText(lonDeg);
      latText_ = CoordText(latDeg);
    }
    depthText_ = DecTextZeroed(DecText(r.depthM));
    // The track gets feet: as recorded while nothing changed the depth.
    const float depthFt = (!r.shortRow && s_.DepthSm == 0 && !r.useDcm)
                              ? r.rawValue
                              : static_cast<float>(RoundTo(r.depthM / kFootM, 2));
    const int segment = thinner_.gap() ? 1 : 0;

    if (segment) out_->mapPoint(kMpGapType, depthText_ + " | " + std::to_string(i), latText_, lonText_);
    else out_->mapPoint(host_.control(ctl::DepthMP), depthText_, latText_, lonText_);
    out_->trackPoint(latText_, lonText_, segment, depthFt, seconds);
    link_.logPoint(segment, latDeg, lonDeg, depthFt);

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
  OziTrack link_;
  PointThinner thinner_;
  LogOutputs* out_ = nullptr;
  int waitMs_ = 0;  // one round of the pause wait
  std::string progress_;  // the progress text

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
