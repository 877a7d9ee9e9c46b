#include "echogram/job_sl.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/controls.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "echogram/crop_writer.h"
#include "echogram/sl_frame.h"
#include "echogram/swath3d.h"
#include "formats/bytes.h"
#include "formats/sl_layout.h"
#include "geo/datetime.h"
#include "base/failure.h"
#include "geo/geodesic.h"
#include "geo/numeric.h"
#include "geo/utm.h"
#include "platform/files.h"

namespace sondrex {

namespace {

constexpr size_t kPointFlushChars = 32768;
constexpr float kMaxDepthFt = 1500;
constexpr int32_t kQuestionIndexGap = 5000;
constexpr int kPauseWaitMs = 1000;
constexpr int kResyncStatusSteps = 100;
constexpr int kResyncFrom = 34;     // the search starts this far into a bad frame
constexpr int kSignatureAt = 32;    // offset of the signature in an SL2 frame
constexpr float k3dLowerLimitFt = 210;

void AppendInt(std::string& s, int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}

// Whole number of a crop field: empty counts as 0, fractions round to even.
int32_t CropField(const std::string& text) {
  double v = 0;
  if (!ParseDecimal(Nz(text), v, '.')) throw Failure(kFailTypeMismatch, "Type mismatch");
  const double r = std::nearbyint(v);
  if (r < INT32_MIN || r > INT32_MAX) throw Failure(kFailOverflow, "Overflow");
  return static_cast<int32_t>(r);
}

// The recording in memory: a window of the file, moved forward as the
// frames are read. Offsets into the file are 64-bit.
class SlWindow {
public:
  // The window holds at least the largest frame (16-bit size) with its header.
  static constexpr int64_t kMinWindowBytes = 64 * 1024;

  SlWindow(const std::string& path, int64_t windowBytes)
      : windowBytes_(std::max(windowBytes, kMinWindowBytes)) {
    in_.open(FsPath(path), std::ios::binary);
    if (!in_) {
      const IoFailure e = IoFailureFromErrno(errno == 0 ? ENOENT : errno);
      throw Failure(e.code == kFailPathNotFound ? kFailFileNotFound : e.code,
                    e.code == kFailPathNotFound ? "File not found" : e.description);
    }
    in_.seekg(0, std::ios::end);
    length_ = static_cast<int64_t>(in_.tellg());
    if (length_ < 0) throw Failure(kFailPathFileAccess, "Path/File access error");
    // As the original: L + 1 bytes for short files, the window plus one otherwise.
    // Not zeroed: every byte the reader looks at comes from the file first.
    buffer_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(std::min(length_, windowBytes_) + 1));
  }

  int64_t length() const { return length_; }
  int64_t base() const { return base_; }
  int64_t filled() const { return filled_; }
  const uint8_t* at(int64_t pos) const { return buffer_.get() + pos; }

  void fill(int64_t fileOffset) {
    base_ = fileOffset;
    const int64_t want = std::min<int64_t>(windowBytes_, length_ - fileOffset);
    in_.clear();
    in_.seekg(fileOffset);
    in_.read(reinterpret_cast<char*>(buffer_.get()), static_cast<std::streamsize>(want));
    filled_ = static_cast<int64_t>(in_.gcount());
    if (filled_ != want) throw Failure(kFailPathFileAccess, "Path/File access error");
  }

  // Makes `need` bytes from window offset `pos` available, moving the window
  // to start at `pos` when they cross its end. Returns the new offset of the
  // same byte, or -1 when the file ends first.
  int64_t ensure(int64_t pos, int64_t need) {
    if (pos + need <= filled_) return pos;
    if (base_ + pos + need > length_ || need > windowBytes_) return -1;
    fill(base_ + pos);
    return 0;
  }

  void close() { in_.close(); }

private:
  std::ifstream in_;
  int64_t windowBytes_;
  int64_t length_ = 0;
  int64_t base_ = 0;
  int64_t filled_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
};

class EchogramJob {
public:
  EchogramJob(JobContext& ctx, const SlReaderOptions& options)
      : ctx_(ctx), host_(ctx.host), options_(options) {}

  void run() {
    try {
      if (!start()) return;
      frameLoop();
    } catch (const Failure& f) {
      failure_ = " ! error JobSl: " + std::to_string(f.code()) + ". " + f.what();
    } catch (const std::bad_alloc&) {
      failure_ = " ! error JobSl: 7. Out of memory";
    } catch (const std::exception& e) {
      failure_ = std::string(" ! error JobSl: 5. ") + e.what();
    }
    endSequence();
  }

private:
  enum class Next { Advance, Resync, End, Frame };

  // Start of the job up to the first frame. False when it ends before any
  // file is opened.
  bool start() {
    host_.setSettingsLocked(true);
    locked_ = true;
    channel_ = ctx_.flags.Channel;
    ctx_.flags.DelayMs = EchoDelayMs(host_.control(ctl::DefSlp), channel_);
    fixedSignature_ = channel_ == kChannelPrimary ? SlSignature(0, 1920) : SlSignature(2, 1920);

    const int32_t skip = CropField(host_.control("ScanSkip"));
    const int32_t cut = CropField(host_.control("ScanCut"));
    cropStart_ = skip > 0 ? skip : 0;
    cropEnd_ = cut > 0 ? cut : 0;
    if (cropStart_ != 0 && cropEnd_ != 0 && cropStart_ >= cropEnd_) {
      host_.beep();
      host_.setStatus(ctx_.text(Msg::IntervalIncorrect));
      unlock();
      return false;
    }
    if (host_.checked("MakeCut") && channel_ == kChannel3d) {
      host_.beep();
      host_.setStatus(ctx_.text(Msg::No3dInSl2));
      unlock();
      return false;
    }

    viewHeight_ = 0;
    window_ = std::make_unique<SlWindow>(host_.control("Source"), options_.windowBytes);
    openPointFile();
    window_->fill(0);
    if (host_.checked("MakeCut")) openCrop();

    if (window_->length() < kSlFileHeaderBytes)
      throw Failure(kFailInputPastEnd, "Input past end of file");
    const uint16_t format = le::U16(window_->at(0));
    if (format > 255) throw Failure(kFailOverflow, "Overflow");
    format_ = format;
    layout_ = SlLayoutForFormat(format_);
    // Format 1 has a shorter header than the fields read from it.
    fieldsEnd_ = std::max({layout_.headerBytes, layout_.elapsedMs + 4, layout_.heading + 4, layout_.altitude + 4,
                           layout_.course + 4, layout_.gridNorthing + 4, layout_.speed + 4, layout_.temperature + 4});
    pos_ = kSlFileHeaderBytes;
    return true;
  }

  void openPointFile() {
    const std::string path = host_.control("TargetPath") + host_.control("TargetName") + ".csv";
    std::error_code ec;
    std::filesystem::remove(FsPath(path), ec);
    pointFile_ = OpenFile(path, "wb");
    if (!pointFile_) {
      const IoFailure e = IoFailureFromErrno(errno);
      throw Failure(e.code, e.description);
    }
  }

  void frameLoop() {
    bool testEnd = true;
    while (!testEnd || window_->base() + pos_ < window_->length()) {
      testEnd = true;
      Next next = readFrame();
      if (next == Next::Resync) next = resync(pos_ + kResyncFrom);
      if (next == Next::End) return;
      if (next == Next::Frame) {
        testEnd = false;  // a frame found by the search is read at once
        continue;
      }
      // Advance
      pos_ += frameSize_;
      if (window_->base() + pos_ > window_->length()) return;
      host_.processEvents();
      flushPoints(false);
    }
  }

  bool stopAt(Msg message) {
    if (!PollStop(ctx_, kPauseWaitMs)) return false;
    host_.setStatus(ctx_.text(message));
    return true;
  }

  int percentAt(int64_t fileOffset) const {
    return static_cast<int>(static_cast<double>(fileOffset) / window_->length() * 100);
  }

  Next readFrame() {
    if (stopAt(Msg::AbortedByUser)) return Next::End;

    const int64_t headerAt = window_->ensure(pos_, layout_.headerBytes);
    if (headerAt < 0) return Next::End;  // stray bytes after the last frame
    pos_ = headerAt;
    const uint8_t* f = window_->at(pos_);
    const uint8_t channel = static_cast<uint8_t>(le::U16(f + layout_.channel) & 0xFF);
    int32_t packet = le::I16(f + layout_.packetSize);
    const int32_t index = le::I32(f + layout_.frameIndex);
    frameSize_ = le::I16(f + layout_.frameSize);
    const int32_t recordingTime = le::I32(f + layout_.recordingTime);

    if (!startDateSet_) {
      startFromFile_ = recordingTime > 0;
      startSeconds_ = startFromFile_ ? recordingTime : LocalNowSeconds();
      startDateSet_ = true;
    }
    if (channel_ == kChannel3d || (index == 0 && packet == 0)) packet = frameSize_ - layout_.headerBytes;
    // A frame that does not move the reader forward cannot be walked over.
    if (packet == 0 || frameSize_ <= 0) return damaged();
    ++framesWalked_;

    if (channel != channel_) return otherChannel(index);
    if (packet < 0) return damaged();

    if (viewHeight_ == 0) {
      viewHeight_ = static_cast<int16_t>(channel_ == kChannel3d ? 256 : packet);
      setupView();
    }
    if (channel < 7) {
      if (packet != viewHeight_) return damaged();
    } else if (packet == viewHeight_) {
      return Next::Advance;
    }

    if (cropStart_ != 0) {
      if (index < cropStart_) {
        host_.setStatus(ctx_.text(Msg::SkipScan));
        host_.processEvents();
        return Next::Advance;
      }
      scanCount_ = cropStart_;
      cropStart_ = 0;
    }
    if (cropEnd_ != 0 && index > cropEnd_) return Next::End;

    // A recording cut inside its last frame ends here; what was read stands.
    const int64_t frameAt =
        window_->ensure(pos_, std::max<int64_t>(layout_.headerBytes + static_cast<int64_t>(packet), fieldsEnd_));
    if (frameAt < 0) return Next::End;
    pos_ = frameAt;
    decode(packet, index);

    if (!(frame_.depthFt >= 0 && frame_.depthFt <= kMaxDepthFt)) return Next::Resync;
    frame_.depthM = static_cast<float>(RoundTo(static_cast<double>(frame_.depthFt) * kFeetToMetres, 2));
    frame_.rangeM = static_cast<float>(RoundTo(static_cast<double>(frame_.lowerLimitFt) * kFeetToMetres, 2));
    if (frame_.rangeM == 0) return Next::Resync;

    acceptScan();
    return Next::Advance;
  }

  void decode(int32_t packet, int32_t index) {
    const uint8_t* f = window_->at(pos_);
    const SlLayout& l = layout_;
    SlFrame& s = frame_;
    s.channel = channel_;
    s.frameIndex = index;
    s.frameSize = static_cast<int16_t>(frameSize_);
    s.packetSize = static_cast<int16_t>(packet);
    s.upperLimitFt = le::F32(f + l.upperLimit);
    s.lowerLimitFt = channel_ == kChannel3d ? k3dLowerLimitFt : le::F32(f + l.lowerLimit);
    s.frequency = f[l.frequency];
    s.depthFt = le::F32(f + l.waterDepth);
    s.speed = le::F32(f + l.speed);
    s.temperature = le::F32(f + l.temperature);
    s.gridEasting = le::I32(f + l.gridEasting);
    s.gridNorthing = le::I32(f + l.gridNorthing);
    s.courseRad = le::F32(f + l.course);
    s.altitudeFt = le::F32(f + l.altitude);
    s.headingRad = le::F32(f + l.heading);
    s.elapsedMs = le::I32(f + l.elapsedMs);
    s.fileOffset = window_->base() + pos_;
    s.samples.assign(f + l.headerBytes, f + l.headerBytes + packet);
    if (channel_ == kChannel3d && frameSize_ >= kSl3dThird + 2 && window_->filled() - pos_ >= kSl3dThird + 2) {
      s.leftLength = le::I16(f + kSl3dLeftLength);
      s.rightLength = le::I16(f + kSl3dRightLength);
      s.third3d = le::I16(f + kSl3dThird);
    } else {
      s.leftLength = s.rightLength = s.third3d = 0;
    }
  }

  Next otherChannel(int32_t index) {
    if (viewHeight_ == 0 && static_cast<int64_t>(index) - cropStart_ > kQuestionIndexGap) {
      host_.beep();
      host_.setStatus("");
      std::string question = ctx_.text(Msg::NoScansUpTo);
      AppendInt(question, index);
      question += ctx_.text(Msg::GoOn);
      if (!host_.askYesNo(question, "sondrex")) {
        host_.setStatus(ctx_.text(Msg::AbortedByUser));
        return Next::End;
      }
    }
    status_.assign(" ");
    AppendInt(status_, percentAt(window_->base() + pos_));
    status_ += "% ";
    status_ += ctx_.text(Msg::WordScan);
    AppendInt(status_, scanCount_);
    host_.setStatus(status_);
    reportProgress();
    return Next::Advance;
  }

  Next damaged() {
    const int64_t f = window_->base() + pos_;
    host_.setStatus(logFileError(f));
    report_ += host_.status();
    report_ += "\r\n";
    host_.processEvents();
    if (format_ == 3) ctx_.flags.StopRequest = true;
    return Next::Resync;
  }

  std::string logFileError(int64_t fileOffset) const {
    std::string s = ctx_.text(Msg::LogFileError);
    AppendInt(s, percentAt(fileOffset));
    s += "% ";
    s += ctx_.text(Msg::WordOffset);
    AppendInt(s, fileOffset);
    s += "...";
    return s;
  }

  // Looks for the next frame start at every byte from window offset c on.
  Next resync(int64_t c) {
    const uint32_t signature = viewHeight_ != 0 && channel_ != kChannel3d
                                   ? SlSignature(channel_, static_cast<uint16_t>(viewHeight_))
                                   : fixedSignature_;
    for (;;) {
      if (c + 4 > window_->filled()) {
        if (window_->base() + c + 4 > window_->length()) return Next::End;
        window_->fill(window_->base() + c - kSignatureAt);
        c = kSignatureAt;
      }
      if (le::U32(window_->at(c)) == signature) {
        pos_ = c - kSignatureAt;
        return Next::Frame;
      }
      ++c;
      pos_ = c;
      ++searchSteps_;
      if (searchSteps_ % kResyncStatusSteps == 0) {
        host_.setStatus(logFileError(window_->base() + c));
        host_.processEvents();
      }
      if (stopAt(Msg::ProcessStopped)) return Next::End;
    }
  }

  // The per-scan sequence for an accepted frame of the selected channel.
  void acceptScan() {
    // About a dozen scans share a second; the text is made once per second.
    const int64_t seconds = startSeconds_ + static_cast<int64_t>(std::floor(frame_.elapsedMs / 1000.0));
    if (timeText_.empty() || seconds != timeTextSeconds_) {
      timeText_ = IsoDateTimeText(seconds);
      timeTextSeconds_ = seconds;
    }
    showSpeed();
    pointSteps();
    writeCropFrame();
    ++scanCount_;
    if (channel_ == kChannel3d) {
      drawAndEmit3d();
    } else {
      drawAndReviewScan();
      scanStatus();
    }
  }

  void scanStatus() {
    status_.assign(" ");
    AppendInt(status_, percentAt(frame_.fileOffset));
    status_ += "% ";
    status_ += ctx_.text(Msg::WordScan);
    AppendInt(status_, scanCount_);
    status_ += " ^";
    status_ += MsToHms(frame_.elapsedMs);
    host_.setStatus(status_);
    reportProgress();
  }

  void reportProgress() {
    const int percent = percentAt(window_->base() + pos_);
    if (percent != lastPercent_) {
      lastPercent_ = percent;
      host_.progress(percent / 100.0);
    }
  }

  void pointSteps() {
    const SlFrame& s = frame_;
    const double dE = s.gridEasting - static_cast<double>(prevEasting_);
    const double dN = s.gridNorthing - static_cast<double>(prevNorthing_);
    const float d = static_cast<float>(std::sqrt(dE * dE + dN * dN));
    if (ctx_.settings.DistDiff != 0 && d <= ctx_.settings.DistDiff) return;

    updateDirections();
    if (s.depthM == 0) {
      valid_ = false;
      return;
    }
    valid_ = true;
    prevEasting_ = static_cast<float>(s.gridEasting);
    prevNorthing_ = static_cast<float>(s.gridNorthing);
    direction_ = host_.checked("UseHead") ? s.headingRad : s.courseRad;

    const double lat = MercY2Lat(s.gridNorthing, 9);
    const double lon = MercX2Lon(s.gridEasting, 9);
    if (ctx_.settings.OffsetDistance > 0) {
      const GeoDirectResult moved =
          GeoDirect(lat, lon, direction_ + ctx_.settings.OffsetAzimuth, ctx_.settings.OffsetDistance, 9);
      latText_ = moved.latText;
      lonText_ = moved.lonText;
    } else {
      latText_ = DecText(lat);
      lonText_ = DecText(lon);
    }
    latDeg_ = LeadingNumber(latText_);
    lonDeg_ = LeadingNumber(lonText_);

    const std::string* field1 = &latText_;
    const std::string* field2 = &lonText_;
    if (host_.checked("UseUTM")) {
      Geo2Utm(latDeg_, lonDeg_, northingText_, eastingText_);
      field1 = &eastingText_;
      field2 = &northingText_;
    }
    depthText_ = DecTextLead0(DecText32(s.depthM));
    if (channel_ != kChannel3d) {
      points_ += *field1;
      points_ += ',';
      points_ += *field2;
      points_ += ',';
      points_ += depthText_;
      points_ += ',';
      points_ += timeText_;
      points_ += "\r\n";
    }
    if (host_.checked("ViewOzi")) plotTrackPoint();
    host_.processEvents();
    serveWaypointRequest();
  }

  void flushPoints(bool final) {
    if (!pointFile_) return;
    if (!final && points_.size() <= kPointFlushChars) return;
    if (final) points_ += "\r\n";
    if (std::fwrite(points_.data(), 1, points_.size(), pointFile_) != points_.size()) {
      const IoFailure e = IoFailureFromErrno(errno);
      points_.clear();
      throw Failure(e.code, e.description);
    }
    points_.clear();
  }

  void unlock() {
    if (locked_) host_.setSettingsLocked(false);
    locked_ = false;
  }

  void endSequence() {
    if (window_) window_->close();
    finishCrop();
    createUserWaypoints();
    unlock();

    const std::string att = host_.status();
    if (att.rfind(" *", 0) != 0)
      host_.setStatus(" 100" + (att.size() > 3 ? att.substr(3) : std::string()) + ctx_.text(Msg::Done));

    if (pointFile_) {
      try {
        flushPoints(true);
      } catch (const Failure& f) {
        if (failure_.empty()) failure_ = " ! error JobSl: " + std::to_string(f.code()) + ". " + f.what();
      }
      if (std::fclose(pointFile_) != 0 && failure_.empty()) {
        const IoFailure e = IoFailureFromErrno(errno);
        failure_ = " ! error JobSl: " + std::to_string(e.code) + ". " + e.description;
      }
      pointFile_ = nullptr;
    }
    if (!report_.empty())
      WriteF(host_, host_.control("TargetPath") + host_.control("TargetName") + "_bad.txt", report_);
    if (!failure_.empty()) host_.setStatus(failure_);
    // A recording without one frame that could be walked gave nothing at all.
    if (framesWalked_ == 0) ctx_.flags.JobFailed = true;
  }

  // Steps whose pictures, crop file, 3D points and waypoints come with the
  // display, cropping, 3D and waypoint work; their places in the sequence stand.
  void setupView() {}
  void showSpeed() {}
  void drawAndReviewScan() {}
  void plotTrackPoint() {}
  void serveWaypointRequest() {}
  void createUserWaypoints() {}

  // Needles: only their turn state for now.
  void updateDirections() {
    turn_.updateCourse(frame_.courseRad, ctx_.settings.MaxGrad);
    turn_.updateHeading(frame_.headingRad, ctx_.settings.MaxGrad);
  }

  // Cropping: the crop is gathered in memory, up to its buffer's size. Frames
  // may grow when their header is rebuilt, so the source's length is no limit.
  void openCrop() {
    const int64_t capacity = options_.cropBufferBytes + 1;
    crop_ = std::make_unique<CropWriter>(
        CropFilePath(host_.control("TargetPath"), host_.control("TargetName"), channel_), capacity);
  }

  void writeCropFrame() {
    if (!crop_ || !host_.checked("MakeCut")) return;
    const int64_t whole = window_->ensure(pos_, frameSize_);  // the tail may cross the window's end
    if (whole >= 0) pos_ = whole;
    const auto available = static_cast<size_t>(std::min<int64_t>(frameSize_, window_->filled() - pos_));
    crop_->add(window_->at(pos_), available, format_, layout_, frame_, startFromFile_ ? startSeconds_ : 0,
               {host_.checked("HideCut"), host_.checked("UseRad")});
  }

  // A crop that cannot be written fails the job but keeps the point file.
  void finishCrop() {
    if (!crop_) return;
    try {
      crop_->finish();
    } catch (const Failure& f) {
      if (failure_.empty()) failure_ = " ! error JobSl: " + std::to_string(f.code()) + ". " + f.what();
    }
  }

  void drawAndEmit3d() {
    SwathOptions o;
    o.maxSideM = ctx_.settings.MaxSide;
    o.maxProc = ctx_.settings.MaxProc;
    o.distDiffM = ctx_.settings.DistDiff;
    o.depthSmM = ctx_.settings.DepthSm;
    o.useRev = host_.checked("UseRev");
    o.useUtm = host_.checked("UseUTM");
    o.useDcm = host_.checked("UseDcm");
    swath_.Emit3dPoints(frame_, {latDeg_, lonDeg_, direction_, valid_}, turn_, o, timeText_, points_);
  }

  JobContext& ctx_;
  Host& host_;
  SlReaderOptions options_;

  std::unique_ptr<SlWindow> window_;
  int format_ = 2;
  SlLayout layout_ = kSl2Layout;
  int64_t fieldsEnd_ = 0;  // bytes of a frame that its fields occupy
  int64_t pos_ = 0;
  int32_t frameSize_ = 0;
  uint8_t channel_ = 2;
  uint32_t fixedSignature_ = 0;
  bool startDateSet_ = false;
  int64_t startSeconds_ = 0;
  bool startFromFile_ = false;  // the start date is the recording's, not today's
  int16_t viewHeight_ = 0;
  int32_t cropStart_ = 0, cropEnd_ = 0;
  int32_t scanCount_ = 0;
  int64_t framesWalked_ = 0;  // frames of any channel whose header could be walked
  int64_t searchSteps_ = 0;
  int lastPercent_ = -1;
  bool locked_ = false;

  SlFrame frame_;
  std::string status_;
  std::string report_;
  std::string failure_;

  // Point output
  std::FILE* pointFile_ = nullptr;
  std::string points_;
  float prevEasting_ = 0, prevNorthing_ = 0;
  bool valid_ = false;
  double direction_ = 0;
  double latDeg_ = 0, lonDeg_ = 0;
  std::string latText_, lonText_, eastingText_, northingText_, depthText_, timeText_;
  int64_t timeTextSeconds_ = 0;

  TurnState turn_;
  Swath3d swath_;
  std::unique_ptr<CropWriter> crop_;
};

}  // namespace

void JobSl(JobContext& ctx, int /*fileType*/, const SlReaderOptions& options) {
  EchogramJob(ctx, options).run();
}

}  // namespace sondrex
