#include "maps/map_sources.h"

#include <cmath>
#include <optional>
#include <filesystem>
#include <map>
#include <system_error>

#include "base/failure.h"
#include "base/text.h"
#include "core/controls.h"
#include "core/settings.h"
#include "core/source_file.h"
#include "core/start.h"
#include "geo/datetime.h"
#include "geo/numeric.h"
#include "jobs/all_jobs.h"
#include "logs/line_reader.h"
#include "logs/log_fields.h"
#include "maps/bottom_layers.h"
#include "maps/map_files.h"
#include "platform/files.h"

namespace sondrex::maps {

namespace fs = std::filesystem;

namespace {

std::string_view FirstLine(std::string_view text) {
  const size_t end = text.find_first_of("\r\n");
  return end == std::string_view::npos ? text : text.substr(0, end);
}

// The column header of the NMEA depth-point file, in any of the languages.
bool IsNmeaPointHeader(std::string_view line) {
  for (int32_t lang : {kLangRus, kLangEng, kLangDeu})
    if (line == MessageTable(lang)[Msg::TxtHeader]) return true;
  return false;
}

// Kept apart so that the user's message can blame the depth or the coordinates; a line with too
// few fields counts as a coordinate fault.
enum class LineFault { None, Coordinates, Depth };

// `f` is the caller's field buffer, kept from line to line.
LineFault ReadLatLonDepth(std::string_view line, SourceKind kind, std::vector<std::string_view>& f, double& lat,
                          double& lon, double& depth) {
  logs::SplitFields(line, kind == SourceKind::NmeaPoints ? ';' : ',', f);
  if (f.size() < 3) return LineFault::Coordinates;
  // NMEA point files put longitude first: "30.5;59.9;4.2" is latitude 59.9, longitude 30.5, depth
  // 4.2. The comma files put latitude first, so 1 - latField is the longitude in both.
  const int latField = kind == SourceKind::NmeaPoints ? 1 : 0;
  if (!ParseDecimal(f[latField], lat) || !ParseDecimal(f[1 - latField], lon)) return LineFault::Coordinates;
  return ParseDecimal(f[2], depth) ? LineFault::None : LineFault::Depth;
}

bool LatLonDepth(std::string_view line, SourceKind kind, std::vector<std::string_view>& f, double& lat, double& lon,
                 double& depth) {
  return ReadLatLonDepth(line, kind, f, lat, lon, depth) == LineFault::None;
}

// The terminal of a map job's inner jobs: their status and progress go to the
// outer host, its stop request to them.
class InnerHost : public Host, public StartHost {
public:
  InnerHost(JobContext& outer, JobFlags& inner) : outer_(outer), inner_(inner) {
    for (const SettingKey& k : SettingKeys()) controls_[k.name] = k.builtIn;
  }
  std::string control(std::string_view name) const override {
    auto it = controls_.find(name);
    return it == controls_.end() ? std::string() : it->second;
  }
  void setControl(std::string_view name, const std::string& value) override { controls_[std::string(name)] = value; }
  std::string status() const override { return status_; }
  void setStatus(const std::string& text) override {
    status_ = text;
    if (!text.empty()) outer_.host.setStatus(text);
  }
  void processEvents() override {
    outer_.host.processEvents();
    if (outer_.flags.StopRequest) inner_.StopRequest = true;
  }
  void sleepMs(int ms) override { outer_.host.sleepMs(ms); }
  void beep() override {}
  // The echogram reader's question (go on after damage) is answered Yes.
  bool askYesNo(const std::string&, const std::string&) override { return true; }
  void messageBox(const std::string&, const std::string&) override {}
  void setBusyPointer(bool) override {}
  int64_t localNow() const override { return outer_.host.localNow(); }
  void progress(double fraction) override { outer_.host.progress(fraction); }
  void setStartEnabled(bool) override {}
  void setRunButtons(bool) override {}
  // The file a failure concerns, for the user and to tell a source that
  // cannot be read from an output that cannot be written.
  void note(const std::string& text) override {
    failedFile_ = text;
    outer_.host.note(text);
  }
  const std::string& failedFile() const { return failedFile_; }

private:
  JobContext& outer_;
  JobFlags& inner_;
  std::map<std::string, std::string, std::less<>> controls_;
  std::string status_;
  std::string failedFile_;
};

// The point file the job of `source` writes under the target name "points".
std::string JobPointFile(const std::string& workDir, JobKind kind, const std::string& source) {
  const fs::path dir(workDir);
  switch (kind) {
    case JobKind::Sl2:
    case JobKind::Sl3: return (dir / "points.csv").string();
    case JobKind::Log: return (dir / "points.drd.txt").string();
    case JobKind::Csv: return (dir / "points.txt").string();
    // `source` is here the copy in the work folder: "points.mp" loses its last three characters
    // and becomes "points.txt".
    case JobKind::Mp: return source.substr(0, source.size() - 3) + ".txt";
  }
  return {};
}

std::string RunJob(JobContext& ctx, const MapSource& source, const std::string& workDir, std::string& pointFile,
                   Msg writeFailed) {
  std::error_code ec;
  fs::create_directories(workDir, ec);
  std::string input = source.path;
  const JobKind kind = JobKindForSource(input);
  if (kind == JobKind::Mp) {
    // The polyline job writes beside its source: it reads a copy here.
    input = (fs::path(workDir) / "points.mp").string();
    fs::copy_file(source.path, input, fs::copy_options::overwrite_existing, ec);
    if (ec) return ctx.text(Msg::MapSourceFailed) + source.path;
  }
  JobFlags flags;
  flags.Channel = ctx.flags.Channel;
  InnerHost host(ctx, flags);
  // The window's settings hold for the inner jobs; without a screen they draw nothing.
  for (const SettingKey& k : SettingKeys()) {
    if (k.kind == KeyKind::Channel || k.kind == KeyKind::Language) continue;
    const std::string value = ctx.host.control(k.name);
    if (!value.empty() || k.kind == KeyKind::Text) host.setControl(k.name, value);
  }
  host.setControl(ctl::MakeGraf, "0");
  host.setControl(ctl::MakeCut, "0");
  host.setControl(ctl::ViewOzi, "0");
  host.setControl(ctl::UseUTM, "0");
  host.setControl(ctl::Source, input);
  host.setControl(ctl::TargetPath, workDir);
  host.setControl(ctl::TargetName, "points");
  JobSettings settings;
  JobContext inner{host, settings, flags, ctx.msg, nullptr};
  const StartOutcome outcome = StartButton(inner, host, AllJobs(), ReadNumberDot);
  const std::string status = host.status();
  if (ctx.flags.StopRequest) return ctx.text(Msg::AbortedByUser);
  // A job that stopped itself met damage in its source (an SL3 frame): the
  // map would hold only part of that source, so it fails, naming the damage.
  if (outcome != StartOutcome::Ran || status.rfind(" ! ", 0) == 0 || flags.StopRequest) {
    // A full disk under the work folder is no fault of the source.
    const std::string& file = host.failedFile();
    if (!file.empty() && file.rfind(input + ": ", 0) != 0 && file.rfind(workDir, 0) == 0)
      return ctx.text(writeFailed) + file;
    return ctx.text(Msg::MapSourceFailed) + source.path + " (" + status + ")";
  }
  pointFile = JobPointFile(workDir, kind, input);
  if (!fs::exists(pointFile, ec)) return ctx.text(Msg::MapNoPoints) + source.path;
  return {};
}

}  // namespace

std::optional<MapSource> ParseMapSource(std::string_view text) {
  MapSource s;
  const size_t at = text.rfind('@');
  std::error_code ec;
  // A file whose own name holds "@" is taken whole.
  if (at == std::string_view::npos || at == 0 || std::filesystem::exists(FsPath(text), ec)) {
    s.path = std::string(text);
    return s;
  }
  std::string_view number = text.substr(at + 1);
  if (!number.empty() && number[0] == '+') number.remove_prefix(1);
  // "." or "," as the decimal point, as the window's fields take them.
  double value = 0;
  if (number.empty() || number[0] == ' ' || !ReadNumberAnyPoint(number, value) || !std::isfinite(value))
    return std::nullopt;
  s.path = std::string(text.substr(0, at));
  s.offsetM = value;
  s.offsetGiven = true;
  return s;
}

// `text` matters only for paths of the Csv kind; others are settled by their name, so the caller
// may pass it empty.
SourceKind SourceKindOf(const std::string& path, std::string_view text) {
  if (EndsWithNoCase(path, ".drd.txt")) return SourceKind::NmeaPoints;
  if (JobKindForSource(path) != JobKind::Csv) return SourceKind::RunJob;
  const std::string_view line = FirstLine(text);
  if (IsNmeaPointHeader(line)) return SourceKind::NmeaPoints;
  // Our point files have no header: their first line is already a point.
  std::vector<std::string_view> fields;
  double lat, lon, depth;
  if (LatLonDepth(line, SourceKind::LatLonPoints, fields, lat, lon, depth)) return SourceKind::LatLonPoints;
  return SourceKind::RunJob;
}

namespace {

// One line of a point file; the fault says why it gives no point.
LineFault PointLine(std::string_view line, long number, SourceKind kind, double offsetM,
                    std::vector<std::string_view>& fields, std::vector<DepthPoint>& out) {
  if (line.empty()) return LineFault::None;
  double lat, lon, depth;
  if (const LineFault fault = ReadLatLonDepth(line, kind, fields, lat, lon, depth); fault != LineFault::None) {
    if (number == 1 && kind == SourceKind::NmeaPoints) return LineFault::None;  // the column header
    return fault;
  }
  // UTM needs latitudes within 80 S .. 84 N; grid or UTM metres fail here too.
  if (!std::isfinite(lat) || !std::isfinite(lon) || lat < -80 || lat > 84 || lon < -180 || lon > 180)
    return LineFault::Coordinates;
  if (!std::isfinite(depth + offsetM)) return LineFault::Depth;
  out.push_back({lat, lon, depth + offsetM});
  // Our point files date their points in the fourth field (UTC); a line without one keeps no time.
  if (kind == SourceKind::LatLonPoints && fields.size() >= 4) {
    double t = 0;
    if (ParseIsoDateTime(fields[3], t)) out.back().timeS = t;
  }
  return LineFault::None;
}

// Point lines are short: a longer one is cut there and fails as no point.
constexpr size_t kPointLineBytes = 64 << 10;
constexpr long kStopLines = 4096;  // the stop is asked every so many lines

std::string FailureNote(const std::string& path, const Failure& f) {
  return f.fileNote().empty() ? path + ": " + f.what() : f.fileNote();
}

}  // namespace

bool ParsePointText(std::string_view text, SourceKind kind, double offsetM, std::vector<DepthPoint>& out,
                    long& badLine, bool* badDepth) {
  long number = 0;
  size_t pos = 0;
  std::vector<std::string_view> fields;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    ++number;
    pos = end + 1;
    if (pos < text.size() && text[end] == '\r' && text[pos] == '\n') ++pos;
    if (const LineFault fault = PointLine(line, number, kind, offsetM, fields, out); fault != LineFault::None) {
      badLine = number;
      if (badDepth) *badDepth = fault == LineFault::Depth;
      return false;
    }
  }
  return true;
}

std::string ReadSourcePoints(JobContext& ctx, const MapSource& source, const std::string& workDir,
                             std::vector<DepthPoint>& out, int bottomChannel, Msg writeFailed, Msg reading) {
  ctx.host.setStatus(ctx.text(reading) + source.path);
  // A source is read twice (what it is, then its points or its job): a pipe or
  // a device cannot be, and is refused before any output.
  std::error_code ec;
  if (fs::exists(FsPath(source.path), ec) && !fs::is_regular_file(FsPath(source.path), ec) &&
      !fs::is_directory(FsPath(source.path), ec)) {
    ctx.host.note(source.path + ": not a regular file; a map source is read more than once");
    return ctx.text(Msg::MapSourceFailed) + source.path;
  }
  // A source that does not open is named with the system's reason, before any output.
  if (const int err = SourceOpenError(source.path)) {
    ctx.host.note(source.path + ": " + SystemReason(err));
    return ctx.text(Msg::MapSourceFailed) + source.path;
  }
  std::string pointFile = source.path;
  SourceKind kind = SourceKind::RunJob;
  if (JobKindForSource(source.path) == JobKind::Csv) {
    // Only the first line tells whether it is a point file of ours.
    std::string first;
    try {
      logs::LineReader head(source.path, kPointLineBytes);
      std::string_view line;
      if (head.next(line)) first = line;
    } catch (const Failure& f) {
      ctx.host.note(FailureNote(source.path, f));
      return ctx.text(Msg::MapSourceFailed) + source.path;
    }
    kind = SourceKindOf(source.path, first);
  }
  // A recording's bottom is measured while its point job reads it.
  const JobKind job = JobKindForSource(source.path);
  std::optional<BackgroundBottom> bottom;
  if (bottomChannel >= 0 && (job == JobKind::Sl2 || job == JobKind::Sl3))
    bottom.emplace(ctx, source.path, static_cast<uint8_t>(bottomChannel));
  if (kind == SourceKind::RunJob) {
    const std::string failure = RunJob(ctx, source, workDir, pointFile, writeFailed);
    if (!failure.empty()) return failure;
    kind = JobKindForSource(source.path) == JobKind::Log ? SourceKind::NmeaPoints : SourceKind::LatLonPoints;
  }
  // Streamed: an endless file costs its points, never its text, and the stop reaches it.
  const auto stopped = [&] {
    ctx.host.processEvents();
    return ctx.flags.StopRequest;
  };
  const size_t before = out.size();
  long number = 0;
  LineFault fault = LineFault::None;
  try {
    logs::LineReader reader(pointFile, kPointLineBytes, stopped);
    std::vector<std::string_view> fields;
    std::string_view line;
    while (fault == LineFault::None && reader.next(line)) {
      ++number;
      fault = PointLine(line, number, kind, source.offsetM, fields, out);
      if (number % kStopLines == 0 && stopped()) break;
    }
  } catch (const Failure& f) {
    out.resize(before);
    ctx.host.note(FailureNote(pointFile, f));
    return ctx.text(Msg::MapSourceFailed) + source.path;
  }
  if (ctx.flags.StopRequest) {
    out.resize(before);
    return ctx.text(Msg::AbortedByUser);
  }
  if (fault != LineFault::None) {
    out.resize(before);
    return ctx.text(fault == LineFault::Depth ? Msg::MapBadDepth : Msg::MapBadCoordinates) + source.path +
           ctx.text(Msg::WordInLine) + std::to_string(number);
  }
  if (out.size() == before) return ctx.text(Msg::MapNoPoints) + source.path;
  if (bottom) {
    std::vector<PositionBottom> positions;
    const std::string failure = bottom->finish(positions);
    if (!failure.empty() && (ctx.flags.StopRequest || !Poll(ctx))) {
      out.resize(before);
      return ctx.text(Msg::AbortedByUser);
    }
    // Without scans of that channel the points keep their depths, and no layer values.
    if (!failure.empty()) ctx.host.note(source.path + ": no bottom layers:" + failure);
    AttachBottom(positions, out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
  }
  return {};
}

}  // namespace sondrex::maps
