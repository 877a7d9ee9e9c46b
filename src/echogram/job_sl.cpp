#include "echogram/job_sl.h"

#include <cmath>
#include <memory>
#include <vector>

#include "base/failure.h"
#include "base/text.h"
#include "core/channels.h"
#include "core/controls.h"
#include "core/output_file.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "echogram/crop_writer.h"
#include "echogram/echo_consumers.h"
#include "echogram/echo_display.h"
#include "echogram/point_output.h"
#include "echogram/sl_frame.h"
#include "echogram/sl_reader.h"
#include "echogram/swath3d.h"
#include "echogram/user_waypoints.h"
#include "formats/sl_layout.h"
#include "geo/datetime.h"
#include "geo/numeric.h"

namespace sondrex {

namespace {

constexpr int32_t kQuestionIndexGap = 5000;
constexpr int kPauseWaitMs = 1000;

// Whole number of a crop field: empty counts as 0, fractions round to even.
int32_t CropField(const std::string& text) {
  double v = 0;
  if (!ParseDecimal(Nz(text), v, '.')) throw Failure(kFailTypeMismatch, "Type mismatch");
  const double r = std::nearbyint(v);
  if (r < INT32_MIN || r > INT32_MAX) throw Failure(kFailOverflow, "Overflow");
  return static_cast<int32_t>(r);
}

constexpr std::string_view kLabel = " ! error JobSl: ";
constexpr std::string_view kSeparator = ". ";

// The job: the reader walks the frames, this class runs the per-scan
// sequence and calls the consumers at its steps.
class EchogramJob : private SlWalkEvents {
public:
  EchogramJob(JobContext& ctx, const SlReaderOptions& options)
      : ctx_(ctx), host_(ctx.host), options_(options) {
    state_.ctx = &ctx_;
    state_.host = &host_;
    state_.report = &report_;
    state_.point = &points_.point();
    consumers_.push_back(&display_);
    consumers_.push_back(&mapAndWaypoints_);
    if (options_.observer) consumers_.push_back(options_.observer);
  }

  void run() {
    bool started = false;
    failure_ = CatchJobFailure(host_, kLabel, kSeparator, [&] {
      started = start();
      if (started) reader_->walk(*this);
    });
    if (started || !failure_.empty()) endSequence();
  }

private:
  template <typename Step>
  void each(Step step) {
    for (EchoConsumer* c : consumers_) (c->*step)(state_);
  }

  // Start of the job up to the first frame. False when it ends before any
  // file is opened.
  bool start() {
    host_.setSettingsLocked(true);
    locked_ = true;
    channel_ = ctx_.flags.Channel;
    state_.channel = channel_;
    ctx_.flags.DelayMs = EchoDelayMs(host_.control(ctl::DefSlp), channel_);

    const int32_t skip = CropField(host_.control(ctl::ScanSkip));
    const int32_t cut = CropField(host_.control(ctl::ScanCut));
    cropStart_ = skip > 0 ? skip : 0;
    cropEnd_ = cut > 0 ? cut : 0;
    if (cropStart_ != 0 && cropEnd_ != 0 && cropStart_ >= cropEnd_) {
      host_.beep();
      host_.setStatus(ctx_.text(Msg::IntervalIncorrect));
      unlock();
      return false;
    }
    if (host_.checked(ctl::MakeCut) && channel_ == kChannel3d) {
      host_.beep();
      host_.setStatus(ctx_.text(Msg::No3dInSl2));
      unlock();
      return false;
    }

    // Settings locked while the job runs: read once.
    placement_.useHeading = host_.checked(ctl::UseHead);
    placement_.useUtm = host_.checked(ctl::UseUTM);
    placement_.offsetDistanceM = ctx_.settings.OffsetDistance;
    placement_.offsetAzimuthRad = ctx_.settings.OffsetAzimuth;
    placement_.directionNeeded = channel_ == kChannel3d;  // the swath turns its sides by it

    // A source that does not open, or is no recording, ends the job before
    // any view or file is begun.
    reader_ = std::make_unique<SlReader>(host_.control(ctl::Source), options_.windowBytes, channel_);
    reader_->fillFirstWindow();
    reader_->readFileHeader();
    state_.viewHeight = 0;
    began_ = true;
    each(&EchoConsumer::BeginEchoView);
    state_.recordingBytes = reader_->length();
    // A crop named as the source is refused before anything is written.
    if (host_.checked(ctl::MakeCut)) RefuseSource(cropPath(), host_.control(ctl::Source));
    points_.open(targetBase() + ".csv", host_.control(ctl::Source));
    writing_ = true;
    if (host_.checked(ctl::MakeCut)) openCrop();
    return true;
  }

  // Walk events.
  bool stopRequested(bool searching) override {
    if (!PollStop(ctx_, kPauseWaitMs)) return false;
    host_.setStatus(ctx_.text(searching ? Msg::ProcessStopped : Msg::AbortedByUser));
    return true;
  }

  void firstFrame(int32_t recordingTime) override {
    startFromFile_ = recordingTime > 0;
    state_.startSeconds = startFromFile_ ? recordingTime : LocalNowSeconds();
  }

  Verdict otherChannel(int32_t index, int64_t fileOffset) override {
    if (reader_->viewHeight() == 0 && static_cast<int64_t>(index) - cropStart_ > kQuestionIndexGap) {
      host_.beep();
      host_.setStatus("");
      std::string question = ctx_.text(Msg::NoScansUpTo);
      AppendInt(question, index);
      question += ctx_.text(Msg::GoOn);
      if (!host_.askYesNo(question, "sondrex")) {
        host_.setStatus(ctx_.text(Msg::AbortedByUser));
        return Verdict::End;
      }
    }
    status_.assign(1, ' ');
    AppendInt(status_, percentAt(fileOffset));
    status_ += "% ";
    status_ += ctx_.text(Msg::WordScan);
    AppendInt(status_, state_.scanCount);
    host_.setStatus(status_);
    reportProgress();
    return Verdict::Go;
  }

  void damaged(int64_t fileOffset) override {
    host_.setStatus(logFileError(fileOffset));
    report_ += host_.status();
    report_ += "\r\n";
    host_.processEvents();
    if (reader_->format() == 3) ctx_.flags.StopRequest = true;
  }

  void viewHeightKnown(int16_t viewHeight) override {
    state_.viewHeight = viewHeight;
    each(&EchoConsumer::SetupEchoView);
  }

  Verdict beforeScan(int32_t index) override {
    if (cropStart_ != 0) {
      if (index < cropStart_) {
        lastSkippedIndex_ = index;
        host_.setStatus(ctx_.text(Msg::SkipScan));
        host_.processEvents();
        return Verdict::Skip;
      }
      state_.scanCount = cropStart_;
      cropStart_ = 0;
    }
    if (cropEnd_ != 0 && index > cropEnd_) {
      if (scansAccepted_ == 0) firstIndexPastCut_ = index;
      return Verdict::End;
    }
    return Verdict::Go;
  }

  void searching(int64_t fileOffset) override {
    host_.setStatus(logFileError(fileOffset));
    host_.processEvents();
  }

  void advanced() override {
    host_.processEvents();
    points_.flush(false);
  }

  // The per-scan sequence for an accepted frame of the selected channel.
  void scan(const SlFrame& frame) override {
    state_.scan = &frame;
    state_.displayOn = host_.checked(ctl::MakeGraf);
    ++scansAccepted_;
    if (frame.depthM != 0) depthInSelected_ = true;
    // About a dozen scans share a second; the text is made once per second.
    const int64_t seconds = state_.startSeconds + static_cast<int64_t>(std::floor(frame.elapsedMs / 1000.0));
    if (state_.timeText.empty() || seconds != timeTextSeconds_) {
      state_.timeText = IsoDateTimeText(seconds);
      timeTextSeconds_ = seconds;
    }
    each(&EchoConsumer::ShowSpeed);
    pointSteps(frame);
    writeCropFrame(frame);
    ++state_.scanCount;
    if (channel_ == kChannel3d) {
      emit3dPoints(frame);
      each(&EchoConsumer::DrawScanColumn);
      state_.swath = nullptr;
    } else {
      each(&EchoConsumer::DrawDepthScale);
      each(&EchoConsumer::DrawScanColumn);
      each(&EchoConsumer::ReviewScan);  // also the status line
      reportProgress();
    }
    state_.scan = nullptr;
  }

  int percentAt(int64_t fileOffset) const { return PercentOfRecording(fileOffset, reader_->length()); }

  std::string logFileError(int64_t fileOffset) const {
    std::string s = ctx_.text(Msg::LogFileError);
    AppendInt(s, percentAt(fileOffset));
    s += "% ";
    s += ctx_.text(Msg::WordOffset);
    AppendInt(s, fileOffset);
    s += "...";
    return s;
  }

  void reportProgress() {
    const int percent = percentAt(reader_->position());
    if (percent != lastPercent_) {
      lastPercent_ = percent;
      host_.progress(percent / 100.0);
    }
  }

  // The report line of a scan that gives no point: why, and where it lies.
  void reportNoPoint(const SlFrame& s, const std::string& why) {
    report_ += why;
    report_ += ctx_.text(Msg::WordOffset);
    AppendInt(report_, s.fileOffset);
    report_ += "\r\n";
  }

  // Point output: the distance filter, the needles, the point, the OziExplorer link
  // and the waypoints.
  void pointSteps(const SlFrame& s) {
    if (!points_.passesDistance(s, ctx_.settings.DistDiff)) return;

    if (s.courseRad != 0 && s.courseRad != turn_.previousCourse) each(&EchoConsumer::ShowCourse);
    turn_.updateCourse(s.courseRad, ctx_.settings.MaxGrad);
    if (s.headingRad != 0 && s.headingRad != turn_.previousHeading) each(&EchoConsumer::ShowHeading);
    turn_.updateHeading(s.headingRad, ctx_.settings.MaxGrad);

    switch (points_.place(s, placement_)) {
      case Placed::Point: break;
      case Placed::NoDepth: return;
      case Placed::NotFinite:
        reportNoPoint(s, ctx_.text(Msg::NoFinitePosition));
        return;
      case Placed::Impossible:
        reportNoPoint(s, " ! " + ctx_.text(Msg::ImpossiblePosition) + ", ");
        return;
    }
    if (channel_ != kChannel3d) points_.writeLine(state_.timeText);
    each(&EchoConsumer::PlotTrackPoint);
    host_.processEvents();
    each(&EchoConsumer::ServeWaypointRequest);
  }

  void unlock() {
    if (locked_) host_.setSettingsLocked(false);
    locked_ = false;
  }

  void endSequence() {
    if (reader_) reader_->close();
    finishCrop();
    if (began_) keepFirstFailure([&] { each(&EchoConsumer::CreateUserWpt); });
    if (began_) each(&EchoConsumer::EndEchoView);
    unlock();

    const std::string att = host_.status();
    if (att.rfind(" *", 0) != 0) {
      std::string done = " 100";
      done += AfterCharacters(att, 3);
      done += ctx_.text(Msg::Done);
      host_.setStatus(done);
    }

    keepFirstFailure([&] { points_.close(); });
    if (writing_) keepFirstFailure([&] { writeReport(); });
    if (!failure_.empty()) host_.setStatus(failure_);
    if (writing_ && failure_.empty()) noteWhyNoPoint();
    // A recording without one frame that could be walked gave nothing at all.
    if (!reader_ || reader_->framesWalked() == 0) ctx_.flags.JobFailed = true;
  }

  std::string targetBase() const { return host_.control(ctl::TargetPath) + host_.control(ctl::TargetName); }
  std::string cropPath() const {
    return CropFilePath(host_.control(ctl::TargetPath), host_.control(ctl::TargetName), channel_);
  }

  // The report as the text and a CR LF; a run without one removes the report
  // an earlier run left.
  void writeReport() {
    OutputFile out(targetBase() + "_bad.txt", host_.control(ctl::Source));
    if (!report_.empty()) {
      out.write(EncodeText(report_, TextEncoding::System));
      out.write("\r\n");
    }
    out.commitUnlessEmpty();
  }

  // Why no point was written, where the status does not say, always with the
  // channels that have depths: no frame could be read, the recording has no
  // scan of the selected channel, the crop interval holds none, no scan of
  // it was read whole, its scans log no depth (the Downscan and Sidescan
  // channels of SL3 recordings log 0), or its scans gave no point.
  void noteWhyNoPoint() {
    if (points_.anyLine() || !reader_) return;
    if (reader_->framesWalked() == 0) {
      host_.note("no point written: no frame of the recording could be read");
      return;
    }
    const std::string channel = "channel " + ChannelLabel(channel_);
    std::string why;
    if (!reader_->channelFound(channel_)) {
      why = "no scan of " + channel + " was found; channels found: " +
            ChannelLabels([&](uint8_t c) { return reader_->channelFound(c); });
    } else if (scansAccepted_ == 0 && lastSkippedIndex_ >= 0) {
      why = "every scan of " + channel + " lies before ScanSkip=" + host_.control(ctl::ScanSkip) +
            " (the last has index " + std::to_string(lastSkippedIndex_) + ")";
    } else if (scansAccepted_ == 0 && firstIndexPastCut_ >= 0) {
      why = "every scan of " + channel + " lies after ScanCut=" + host_.control(ctl::ScanCut) +
            " (the first has index " + std::to_string(firstIndexPastCut_) + ")";
    } else if (scansAccepted_ == 0) {
      why = "no scan of " + channel + " was read whole (the recording ends after " +
            std::to_string(reader_->length()) + " bytes: cut short?)";
    } else if (!depthInSelected_) {
      why = "the scans of " + channel + " log no depth";
    } else {
      why = "the " + std::to_string(scansAccepted_) + " scans of " + channel + " gave no point" +
            (report_.empty() ? "" : " (their reasons: " + host_.control(ctl::TargetName) + "_bad.txt)");
    }
    const std::string with = ChannelLabels([&](uint8_t c) { return reader_->channelLogsDepth(c); });
    host_.note("no point written: " + why + "; " +
               (with.empty() ? "no channel of the recording logs a depth" : "channels with depths: " + with));
  }

  // Cropping: each frame is written as it is accepted, so a crop of any
  // length needs no more memory than one frame.
  void openCrop() { crop_ = std::make_unique<CropWriter>(cropPath(), host_.control(ctl::Source)); }

  void writeCropFrame(const SlFrame& frame) {
    if (!crop_ || !host_.checked(ctl::MakeCut)) return;
    const std::span<const uint8_t> bytes = reader_->currentFrameBytes();
    crop_->add(bytes.data(), bytes.size(), reader_->format(), reader_->layout(), frame,
               startFromFile_ ? state_.startSeconds : 0, {host_.checked(ctl::HideCut), host_.checked(ctl::UseRad)});
  }

  // A step at the end whose failure fails the job, unless it failed before.
  template <class Work>
  void keepFirstFailure(Work&& work) {
    const std::string f = CatchJobFailure(host_, kLabel, kSeparator, work);
    if (failure_.empty()) failure_ = f;
  }

  // A crop that cannot be written fails the job but keeps the point file.
  void finishCrop() {
    if (crop_) keepFirstFailure([&] { crop_->finish(); });
  }

  void emit3dPoints(const SlFrame& frame) {
    SwathOptions o;
    o.maxSideM = ctx_.settings.MaxSide;
    o.maxProc = ctx_.settings.MaxProc;
    o.distDiffM = ctx_.settings.DistDiff;
    o.depthSmM = ctx_.settings.DepthSm;
    o.useRev = host_.checked(ctl::UseRev);
    o.useUtm = host_.checked(ctl::UseUTM);
    o.useDcm = host_.checked(ctl::UseDcm);
    const EchoPoint& p = points_.point();
    swathScan_ = swath_.Emit3dPoints(frame, {p.latDeg, p.lonDeg, p.directionRad, p.valid}, turn_, o,
                                     state_.timeText, points_.lines());
    state_.swath = &swathScan_;
  }

  JobContext& ctx_;
  Host& host_;
  SlReaderOptions options_;

  std::unique_ptr<SlReader> reader_;
  uint8_t channel_ = 2;
  bool startFromFile_ = false;  // the start date is the recording's, not today's
  int32_t cropStart_ = 0, cropEnd_ = 0;
  int lastPercent_ = -1;
  bool locked_ = false;
  bool began_ = false;
  bool writing_ = false;  // the outputs were started: the report follows them
  int64_t scansAccepted_ = 0;
  int64_t lastSkippedIndex_ = -1;   // the last scan before ScanSkip
  int64_t firstIndexPastCut_ = -1;  // the scan after ScanCut that ended a job with none taken
  bool depthInSelected_ = false;  // a scan of the selected channel logged a depth
  int64_t timeTextSeconds_ = 0;

  EchoState state_;
  EchoDisplay display_;
  std::vector<EchoConsumer*> consumers_;
  OziAndWaypointSteps mapAndWaypoints_{ctx_};
  std::string status_;
  std::string report_;
  std::string failure_;

  PointOutput points_;
  PointPlacement placement_;
  TurnState turn_;
  Swath3d swath_;
  Swath3dScan swathScan_;
  std::unique_ptr<CropWriter> crop_;
};

}  // namespace

void JobSl(JobContext& ctx, int /*fileType*/, const SlReaderOptions& options) {
  EchogramJob(ctx, options).run();
}

}  // namespace sondrex
