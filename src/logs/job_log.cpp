// NMEA logs of an OpenLog logger: each GPS fix ($GPGGA) paired with the next
// depth sentence ($SDDBT), dated by $GPRMC, thinned like the CSV job.
#include <algorithm>
#include <cmath>

#include "core/text_file.h"
#include "formats/mp_writer.h"
#include "formats/plt_writer.h"
#include "geo/datetime.h"
#include "base/failure.h"
#include "geo/numeric.h"
#include "logs/log_jobs.h"
#include "logs/log_text.h"

namespace sondrex {

namespace {

using namespace logs;

// The log ran out before an expected line, or a sentence lacks fields.
struct CorruptLog {};

constexpr std::string_view kLabel = " ! error JobLog: ";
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
      : ctx_(ctx), host_(ctx.host), s_(ctx.settings), link_(ctx), track_(PltDepthForm::Full) {}

  std::string run() {
    try {
      std::string result;
      const std::string failure = CatchFailure(kLabel, ": ", [&] {
        if (read()) result = writeOutputs();
      });
      return failure.empty() ? result : failure;
    } catch (const CorruptLog&) {
      return ctx_.text(Msg::LogCorrupted);
    }
  }

private:
  // False when the job ends without files (no delimiter, stopped).
  bool read() {
    ReadLogLines(host_.control("Source"), lines_);
    const auto& lines = lines_.lines;
    last_ = lines.size() - 1;
    delimiter_ = FieldDelimiter(lines[0]);
    if (!delimiter_) {
      host_.beep();
      host_.setStatus(ctx_.text(Msg::NoDelimiters));
      return false;
    }
    link_.begin();
    todayDays_ = host_.localNow() / 86400;

    for (size_t i = 0; i <= last_; ++i) {
      if (lines[i].empty()) continue;
      std::string_view name = FirstField(lines[i], delimiter_);
      if (name == "$GPRMC") {
        readDate(lines[i]);
        i = nextFilled(i + 1);
        if (i > last_) break;
        name = FirstField(lines[i], delimiter_);
      }
      if (name == "$GPGGA") fix(i);
      if (PollStop(ctx_, std::max(10 * ctx_.flags.DelayMs, 10))) {
        host_.setStatus(ctx_.text(Msg::AbortedByUser));
        return false;
      }
      host_.setStatus(ProgressText(ctx_, static_cast<int64_t>(i), static_cast<int64_t>(last_), selected_));
      host_.progress(last_ == 0 ? 1.0 : static_cast<double>(i) / last_);
      host_.processEvents();
    }
    return true;
  }

  size_t nextFilled(size_t i) const {
    while (i <= last_ && lines_.lines[i].empty()) ++i;
    return i;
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

  // One fix and its depth sentence; i moves on to the depth sentence.
  void fix(size_t& i) {
    split(lines_.lines[i], kGgaFields);
    // A fix without satellites is dropped below; its time and count may be blank.
    const bool valid = fields_[6] != "0";
    if (valid) fixSeconds_ = fixDateSeconds() + FixTimeOfDay(fields_[1]);
    // An empty coordinate keeps the position of the last fix.
    if ((fields_[3] == "N" || fields_[3] == "S") && !fields_[2].empty()) {
      const double lat = RoundTo(Nmea2Deg(fields_[2]), 6);
      latDeg_ = fields_[3] == "S" ? -lat : lat;
      latText_ = CoordText(latDeg_);
      northText_ = DecText(Lat2MercY(latDeg_));
    }
    if ((fields_[5] == "E" || fields_[5] == "W") && !fields_[4].empty()) {
      const double lon = RoundTo(Nmea2Deg(fields_[4]), 6);
      lonDeg_ = fields_[5] == "W" ? -lon : lon;
      lonText_ = CoordText(lonDeg_);
      eastText_ = DecText(Lon2MercX(lonDeg_));
    }
    if (valid || !fields_[7].empty()) {
      satellites_ = WholeOf(NumberOf(fields_[7]));
      if (satellites_ <= 5)
        report_ += ReportLine(ctx_, ctx_.text(Msg::AmountOfSatellites) + std::string(fields_[7]),
                              static_cast<int64_t>(i));
    }
    hdopText_.assign(fields_[8]);

    size_t j = i + 1;
    while (j <= last_ && (lines_.lines[j].empty() || FirstField(lines_.lines[j], delimiter_) != "$SDDBT")) ++j;
    if (j > last_) throw CorruptLog{};
    i = j;
    const int64_t at = static_cast<int64_t>(i);

    split(lines_.lines[i], kDbtFields);
    float depthM = 0;
    if (!fields_[1].empty()) {
      depthFt_ = SingleOf(fields_[1]);
      depthText_ = DecTextZeroed(Ft2Mt(depthFt_, s_.DepthSm, 2, host_.checked("UseDcm")));
      depthM = SingleOf(depthText_);
    }

    if (northText_ == prevNorthText_ && eastText_ == prevEastText_) return;
    const double east = NumberOf(eastText_), north = NumberOf(northText_);
    if (havePrevious_) step_ = StepDist(static_cast<float>(east), static_cast<float>(north), prevX_, prevY_);
    prevX_ = WholeOf(east);
    prevY_ = WholeOf(north);
    prevNorthText_ = northText_;
    prevEastText_ = eastText_;
    havePrevious_ = true;

    distAcc_ += step_;
    gap_ = s_.MaxDiff > 0 && std::fabs(distAcc_) > s_.MaxDiff;
    if (gap_) {
      report_ += ReportLine(ctx_, ctx_.text(Msg::DistanceBetweenDots) + std::to_string(WholeOf(std::fabs(distAcc_))), at);
      segment_ = 1;
    }
    depthAcc_ = AddDepthChange(depthAcc_, depthM, prevDepth_);
    prevDepth_ = depthM;
    if (selected_ == 0) depthAcc_ = s_.DepthDiff + 1;

    if (!valid) {
      note(at, Msg::SatellitesMissing);
      return;
    }
    if (depthM == 0) {
      segment_ = 1;
      note(at, Msg::ZeroDepth);
      return;
    }
    const bool farEnough = std::fabs(distAcc_) >= s_.DistDiff || s_.DistDiff <= 0;
    const bool deepEnough = std::fabs(depthAcc_) >= s_.DepthDiff || s_.DepthDiff <= 0;
    if (!farEnough || !deepEnough) return;

    ++selected_;
    distAcc_ = 0;
    depthAcc_ = 0;
    if (gap_) map_.addPoi(kMpGapType, depthText_ + " | " + std::to_string(at), latText_, lonText_);
    else map_.addPoi(host_.control("DepthMP"), depthText_, latText_, lonText_);
    track_.addPoint(latText_, lonText_, segment_, depthFt_, fixSeconds_ + 1);
    link_.point(segment_, latDeg_, lonDeg_, depthFt_);
    segment_ = 0;

    // The depth-point lines follow their header's columns.
    points_ += lonText_;
    points_ += ';';
    points_ += latText_;
    points_ += ';';
    points_ += depthText_;
    points_ += ';';
    points_ += offsetText_;
    points_ += ';';
    points_ += std::to_string(satellites_);
    points_ += ';';
    points_ += hdopText_;
    points_ += "\r\n";

    surface_ += lonText_;
    surface_ += ',';
    surface_ += latText_;
    surface_ += ',';
    // The surface lies above the bottom: a depth raised above the transducer
    // by the correction stays a number.
    if (!depthText_.empty() && depthText_[0] == '-') surface_.append(depthText_, 1);
    else surface_ += '-' + depthText_;
    surface_ += "\r\n";
  }

  void note(int64_t at, Msg reason) {
    report_ += ReportLine(ctx_, ctx_.text(reason), at);
    host_.setStatus(LineNoteText(ctx_, at, reason));
    host_.sleepMs(10);
  }

  std::string writeOutputs() {
    const std::string name = host_.control("TargetName");
    const std::string base = host_.control("TargetPath") + name;
    IoFailure io{0, {}};
    bool ok = WriteF(host_, base + ".drd.txt", ctx_.text(Msg::TxtHeader) + "\r\n" + points_,
                     TextEncoding::Utf8, &io) == 1;
    ok = WriteF(host_, base + ".srf.txt", surface_, TextEncoding::Utf8, &io) == 1 && ok;
    ok = WriteF(host_, base + ".plt", track_.text(name), MapCodePage(ctx_.msg.langId()), &io) == 1 && ok;
    ok = WriteF(host_, base + ".mp", map_.text(name, MpHeaderForm::NmeaLog), TextEncoding::Cp1251, &io) == 1 && ok;
    if (!report_.empty()) ok = WriteF(host_, base + ".bad.txt", report_, TextEncoding::Utf8, &io) == 1 && ok;
    host_.setControl("TargetName", "");
    if (!ok) return FailureText(kLabel, io.code, ": ", io.description);
    host_.setStatus(ctx_.text(Msg::FilesCreated) + std::to_string(selected_));
    return {};
  }

  JobContext& ctx_;
  Host& host_;
  const JobSettings& s_;
  MapLink link_;

  LogLines lines_;
  size_t last_ = 0;
  char delimiter_ = 0;
  std::vector<std::string_view> fields_;
  int64_t todayDays_ = 0;

  // Date of $GPRMC and the current fix
  std::string dateField_;
  bool dateMissing_ = true;
  int64_t fixSeconds_ = 0;
  double latDeg_ = 0, lonDeg_ = 0;
  std::string latText_, lonText_, northText_, eastText_;
  int32_t satellites_ = 0;
  std::string hdopText_;
  std::string depthText_;
  float depthFt_ = 0;
  std::string offsetText_ = DecTextZeroed(DecText32(s_.DepthSm));

  // Pair state
  std::string prevNorthText_, prevEastText_;
  bool havePrevious_ = false;
  int32_t prevX_ = 0, prevY_ = 0;  // grid metres
  float step_ = 0;                 // metres
  float distAcc_ = 0;              // metres since the last selected point
  float depthAcc_ = 0;             // signed metres since the last selected point
  float prevDepth_ = 0;            // metres
  int segment_ = 1;
  bool gap_ = false;
  int32_t selected_ = 0;

  std::string points_, surface_;
  PltWriter track_;
  MpWriter map_;
  std::string report_;
};

}  // namespace

std::string JobLog(JobContext& ctx) { return NmeaJob(ctx).run(); }

}  // namespace sondrex
