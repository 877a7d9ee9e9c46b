// NMEA logs of an OpenLog logger: each GPS fix ($GPGGA) paired with the next
// depth sentence ($SDDBT), dated by $GPRMC, thinned like the CSV job.
#include <algorithm>
#include <cmath>

#include <optional>

#include "core/controls.h"
#include "core/source_file.h"
#include "base/failure.h"
#include "geo/datetime.h"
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

// The log ran out before an expected line, or a sentence lacks fields.
struct CorruptLog {};

constexpr std::string_view kLabel = " ! error JobLog: ";
constexpr LogOutputForm kOutputs{".drd.txt", ".srf.txt", ".bad.txt", PltDepthForm::Full, MpHeaderForm::NmeaLog};
constexpr size_t kGgaFields = 9;  // up to the HDOP
constexpr size_t kRmcFields = 10;  // up to the date
constexpr size_t kDbtFields = 2;

bool Digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int TwoDigits(std::string_view text, size_t at) {
  const std::string_view part = text.substr(std::min(at, text.size()), 2);
  if (part.size() != 2 || !Digits(part)) throw Failure(kFailTypeMismatch, "Type mismatch");
  return (part[0] - '0') * 10 + (part[1] - '0');
}

// hhmmss with optional decimals, which are not read: seconds of the day.
int64_t FixTimeOfDay(std::string_view field) {
  const int h = TwoDigits(field, 0), m = TwoDigits(field, 2), s = TwoDigits(field, 4);
  if (h > 23 || m > 59 || s > 59) throw Failure(kFailTypeMismatch, "Type mismatch");
  return h * 3600 + m * 60 + s;
}

bool ValidDay(int64_t year, int month, int day) {
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return !(month == 2 && day == 29 && !leap);
}

class NmeaJob {
public:
  explicit NmeaJob(JobContext& ctx)
      : ctx_(ctx), host_(ctx.host), s_(ctx.settings), link_(ctx),
        thinner_(ctx.settings, PointThinner::FirstPoint::FarEnough) {}

  // Files only after the whole log: a stop or a failure leaves the earlier ones.
  std::string run() {
    try {
      std::string result;
      const std::string failure = CatchJobFailure(host_, kLabel, ": ", [&] {
        const std::string source = host_.control(ctl::Source);
        // The one open of the source, before any output: a pipe cannot be opened again.
        LineReader reader(source, LineReader::kLogLineBytes, [&] {
          host_.processEvents();
          return stopped();
        });
        LogOutputs out(ctx_, kOutputs, source);
        out_ = &out;
        out.points() = ctx_.text(Msg::TxtHeader) + "\r\n";
        if (!read(source, reader)) return;
        out.commit();
        host_.setControl(ctl::TargetName, "");
        host_.setStatus(ctx_.text(Msg::FilesCreated) + std::to_string(thinner_.selected()));
      });
      return failure;
    } catch (const CorruptLog&) {
      return ctx_.text(Msg::LogCorrupted);
    }
  }

private:
  bool advance() {
    if (!reader_->next(line_)) return false;
    ++i_;
    return true;
  }

  bool nextFilled() {
    do {
      if (!advance()) return false;
    } while (line_.empty());
    return true;
  }

  bool stopped() {
    // Asked after every line: the flags first, the poll only when one is set.
    if (!ctx_.flags.PauseRequest && !ctx_.flags.StopRequest) return false;
    if (!PollStop(ctx_, waitMs_)) return false;
    host_.setStatus(ctx_.text(Msg::AbortedByUser));
    return true;
  }

  // False when the job ends without files (no delimiter, stopped).
  bool read(const std::string& source, LineReader& reader) {
    // A pipe is read once, its total unknown.
    waitMs_ = PauseWaitMs(ctx_);
    int64_t elements = 0;
    if (!SourceIsPipe(source) &&
        !LineReader::CountElements(source, [&] { host_.processEvents(); return stopped(); }, elements))
      return false;
    last_ = elements - 1;
    reader_ = &reader;
    reader.next(line_);
    if (stopped()) return false;
    i_ = 0;
    delimiter_ = FieldDelimiter(line_);
    if (!delimiter_) {
      host_.beep();
      host_.setStatus(ctx_.text(Msg::NoDelimiters));
      return false;
    }
    link_.start();
    todayDays_ = host_.localNow() / 86400;

    for (bool more = true; more; more = advance()) {
      if (line_.empty()) continue;
      std::string_view name = FirstField(line_, delimiter_);
      if (name == "$GPRMC") {
        readDate(line_);
        if (!nextFilled()) break;
        name = FirstField(line_, delimiter_);
      }
      if (name == "$GPGGA") fix();
      if (stopped()) return false;
      ProgressText(progress_, ctx_, i_, last_, thinner_.selected());
      host_.setStatus(progress_);
      if (last_ >= 0) host_.progress(last_ == 0 ? 1.0 : std::min(1.0, static_cast<double>(i_) / last_));
      host_.processEvents();
    }
    return true;
  }

  void split(std::string_view line, size_t needed) {
    SplitFields(line, delimiter_, fields_);
    if (fields_.size() < needed) throw CorruptLog{};
  }

  void readDate(std::string_view line) {
    split(line, kRmcFields);
    const std::string_view d = fields_[9];
    // An empty field (receivers write one before their first fix) keeps the
    // date read last, or counts as missing while there is none.
    if (d.empty()) {
      if (dateField_.empty()) dateMissing_ = true;
      return;
    }
    dateMissing_ = d.substr(0, 6) == "010200";
    dateField_.assign(d);
  }

  int64_t fixDateSeconds() const {
    if (dateMissing_) return todayDays_ * 86400;
    const int day = TwoDigits(dateField_, 0), month = TwoDigits(dateField_, 2), yy = TwoDigits(dateField_, 4);
    const int64_t year = yy < 30 ? 2000 + yy : 1900 + yy;
    if (!ValidDay(year, month, day)) throw Failure(kFailTypeMismatch, "Type mismatch");
    return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400;
  }

  // One fix and its depth sentence: parse both, thin, write. The reader
  // moves on to the depth sentence.
  void fix() {
    const bool valid = parseFix();
    const int64_t at = pairDepth();
    if (northText_ == prevNorthText_ && eastText_ == prevEastText_) return;
    if (!thin(valid, at)) return;
    thinner_.select();
    write(at);
  }

  // The $GPGGA fields into the fix state; false for a fix without satellites
  // (dropped later; its time and count may be blank).
  bool parseFix() {
    split(line_, kGgaFields);
    const bool valid = fields_[6] != "0";
    if (valid) fixSeconds_ = fixDateSeconds() + FixTimeOfDay(fields_[1]);
    // An empty coordinate keeps the position of the last fix; a field as the
    // last fix wrote it gives the same texts again.
    if ((fields_[3] == "N" || fields_[3] == "S") && !fields_[2].empty() && !sameField(latField_, 2, 3)) {
      const double lat = RoundTo(Nmea2Deg(fields_[2]), 6);
      latDeg_ = fields_[3] == "S" ? -lat : lat;
      latText_ = CoordText(latDeg_);
      if (!DecTextWithValue(Lat2MercY(latDeg_), northText_, northM_)) northM_ = NumberOf(northText_);
      keepField(latField_, 2, 3);
    }
    if ((fields_[5] == "E" || fields_[5] == "W") && !fields_[4].empty() && !sameField(lonField_, 4, 5)) {
      const double lon = RoundTo(Nmea2Deg(fields_[4]), 6);
      lonDeg_ = fields_[5] == "W" ? -lon : lon;
      lonText_ = CoordText(lonDeg_);
      if (!DecTextWithValue(Lon2MercX(lonDeg_), eastText_, eastM_)) eastM_ = NumberOf(eastText_);
      keepField(lonField_, 4, 5);
    }
    if (valid || !fields_[7].empty()) {
      satellites_ = WholeOf(NumberOf(fields_[7]));
      if (satellites_ <= 5)
        out_->report(ReportLine(ctx_, ctx_.text(Msg::AmountOfSatellites) + std::string(fields_[7]), i_));
    }
    hdopText_.assign(fields_[8]);
    return valid;
  }

  // The next $SDDBT and its depth; its line number. An empty depth field is
  // depth 0 and keeps the texts of the last one.
  int64_t pairDepth() {
    do {
      if (!advance()) throw CorruptLog{};
    } while (line_.empty() || FirstField(line_, delimiter_) != "$SDDBT");
    split(line_, kDbtFields);
    depthM_ = 0;
    if (!fields_[1].empty()) {
      depthFt_ = SingleOf(fields_[1]);
      depthText_ = DecTextZeroed(Ft2Mt(depthFt_, s_.DepthSm, 2, host_.checked(ctl::UseDcm)));
      depthM_ = SingleOf(depthText_);
    }
    return i_;
  }

  // The filters and the report of a pair; true when it becomes a point.
  bool thin(bool valid, int64_t at) {
    // The grid numbers as their texts read (an empty one, before any
    // position, is no number).
    thinner_.advance(eastText_.empty() ? NumberOf(eastText_) : eastM_,
                     northText_.empty() ? NumberOf(northText_) : northM_, depthM_);
    prevNorthText_ = northText_;
    prevEastText_ = eastText_;
    if (thinner_.gap()) {
      out_->report(ReportLine(
          ctx_, ctx_.text(Msg::DistanceBetweenDots) + std::to_string(WholeOf(std::fabs(thinner_.distanceM()))), at));
      segment_ = 1;
    }
    if (!valid) {
      note(at, Msg::SatellitesMissing);
      return false;
    }
    if (depthM_ == 0) {
      segment_ = 1;
      note(at, Msg::ZeroDepth);
      return false;
    }
    return thinner_.passes();
  }

  // A selected point into every output.
  void write(int64_t at) {
    if (thinner_.gap()) out_->mapPoint(kMpGapType, depthText_ + " | " + std::to_string(at), latText_, lonText_);
    else out_->mapPoint(host_.control(ctl::DepthMP), depthText_, latText_, lonText_);
    out_->trackPoint(latText_, lonText_, segment_, depthFt_, fixSeconds_ + 1);
    link_.logPoint(segment_, latDeg_, lonDeg_, depthFt_);
    segment_ = 0;

    // The depth-point lines follow their header's columns.
    std::string& points = out_->points();
    points += lonText_;
    points += ';';
    points += latText_;
    points += ';';
    points += depthText_;
    points += ';';
    points += offsetText_;
    points += ';';
    points += std::to_string(satellites_);
    points += ';';
    points += hdopText_;
    points += "\r\n";

    std::string& surface = out_->surface();
    surface += lonText_;
    surface += ',';
    surface += latText_;
    surface += ',';
    // The surface lies above the bottom: a depth raised above the transducer
    // by the correction stays a number.
    if (!depthText_.empty() && depthText_[0] == '-') surface.append(depthText_, 1);
    else surface += '-' + depthText_;
    surface += "\r\n";
    out_->flushLines();
  }

  // The coordinate field and its hemisphere letter, as last converted.
  bool sameField(const std::string& kept, size_t value, size_t hemisphere) const {
    return kept.size() == fields_[value].size() + 1 && kept.back() == fields_[hemisphere][0] &&
           std::string_view(kept).substr(0, kept.size() - 1) == fields_[value];
  }
  void keepField(std::string& kept, size_t value, size_t hemisphere) {
    kept.assign(fields_[value]);
    kept += fields_[hemisphere][0];
  }

  void note(int64_t at, Msg reason) {
    out_->report(ReportLine(ctx_, ctx_.text(reason), at));
    host_.setStatus(LineNoteText(ctx_, at, reason));
    host_.sleepMs(10);
  }

  JobContext& ctx_;
  Host& host_;
  const JobSettings& s_;
  OziTrack link_;
  PointThinner thinner_;
  LogOutputs* out_ = nullptr;
  int waitMs_ = 0;  // one round of the pause wait
  std::string progress_;  // the progress text

  LineReader* reader_ = nullptr;
  std::string_view line_;  // the current line element, of the reader's window
  int64_t i_ = 0;          // its number
  int64_t last_ = 0;
  char delimiter_ = 0;
  std::vector<std::string_view> fields_;
  int64_t todayDays_ = 0;

  // Date of $GPRMC and the current fix
  std::string dateField_;
  bool dateMissing_ = true;
  int64_t fixSeconds_ = 0;
  double latDeg_ = 0, lonDeg_ = 0;
  std::string latText_, lonText_, northText_, eastText_;
  std::string latField_, lonField_;
  double northM_ = 0, eastM_ = 0;  // grid metres of the texts
  int32_t satellites_ = 0;
  std::string hdopText_;
  std::string depthText_;
  float depthFt_ = 0;
  float depthM_ = 0;  // of the current depth sentence
  std::string offsetText_ = DecTextZeroed(DecText32(s_.DepthSm));

  // Pair state
  std::string prevNorthText_, prevEastText_;
  int segment_ = 1;
};

}  // namespace

std::string JobLog(JobContext& ctx) { return NmeaJob(ctx).run(); }

}  // namespace sondrex
