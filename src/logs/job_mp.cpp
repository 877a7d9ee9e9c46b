// Depth contours of a Polish-format map to a point file beside it: every
// vertex of every labelled polyline becomes "lat,lon,depth".
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/controls.h"
#include "base/failure.h"
#include "base/text.h"
#include "core/output_file.h"
#include "core/source_file.h"
#include "core/text_file.h"
#include "geo/numeric.h"
#include "logs/line_reader.h"
#include "logs/log_jobs.h"
#include "logs/log_status.h"

namespace sondrex {

namespace {

using logs::LineReader;
using logs::PauseWaitMs;

constexpr std::string_view kLabel = " ! error ReadShp: ";
constexpr size_t kFlushBytes = 1 << 20;
constexpr int kEventLines = 100;  // the window is served every so many lines

// The vertex lists are not in the Polish format, or the source is missing
// (then the note names it and why).
struct NotPolish {
  std::string fileNote;
};

// The source as the job opens it: missing means "not a map", locked "in use".
void CheckMapSource(const std::string& source) {
  const int err = SourceOpenError(source);
  if (err == 0) return;
  if (err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG) throw NotPolish{source + ": " + SystemReason(err)};
  if (err == EBUSY || err == ETXTBSY)
    throw Failure(kFailPermissionDenied, "Permission denied").onFile(source, SystemReason(err));
  throw SourceFailure(err, source);
}

// A vertex list cut inside: up to the end of its last whole vertex.
std::string_view WholeVertices(std::string_view data) {
  const size_t last = data.rfind("),(");
  return last == std::string_view::npos ? std::string_view() : data.substr(0, last + 1);
}

// A label spelt as no finite number ("nan", "inf", "-Infinity"); any other
// text is a depth label as it stands ("Глубина 5", a long row of digits).
bool NonFiniteLabel(std::string_view label) {
  const std::string text(Trim(label, " \t"));
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && !std::isfinite(value) && errno != ERANGE;
}

// A vertex "lat,lon" that lies on the globe, both numbers finite.
bool VertexOnGlobe(std::string_view lat, std::string_view lon) {
  double latDeg = 0, lonDeg = 0;
  return ParseDecimal(lat, latDeg) && ParseDecimal(lon, lonDeg) && std::isfinite(latDeg) && std::isfinite(lonDeg) &&
         OnGlobe(latDeg, lonDeg);
}

// The code page a map declares in its `CodePage=` line; labels are turned
// from it into the point file's UTF-8. Unknown ones are copied as they are.
std::optional<TextEncoding> MapEncoding(std::string_view value) {
  if (value == "1251") return TextEncoding::Cp1251;
  if (value == "1252") return TextEncoding::Cp1252;
  return std::nullopt;
}

class MpJob {
public:
  explicit MpJob(JobContext& ctx) : ctx_(ctx), host_(ctx.host) {}

  void run() {
    try {
      convert();
    } catch (const NotPolish& e) {
      if (!e.fileNote.empty()) host_.note(e.fileNote);
      fail(ctx_.text(Msg::SpecifyPolish));
    } catch (const std::exception&) {
      failWith(CaughtFailure());
    }
    finish();
    if (lists_ == 0 && !failed_ && !stopped_) {
      host_.beep();
      host_.setStatus(ctx_.text(Msg::MpNothing));
    }
    host_.setBusyPointer(false);
  }

private:
  void convert() {
    const std::string source = host_.control(ctl::Source);
    CheckMapSource(source);
    waitMs_ = PauseWaitMs(ctx_);
    // Lines are cut as the log jobs cut theirs: a label or a file without line
    // ends cannot fill memory, and the stop reaches such a file too.
    LineReader reader(source, LineReader::kLogLineBytes, [&] {
      host_.processEvents();
      return stopped();
    });
    std::string_view line;
    bool more = reader.next(line);
    if (stopped_) return;

    // Unix-style only when the first line end is a bare LF.
    if (reader.firstLineEnd() == '\n') {
      host_.beep();
      host_.setStatus(ctx_.text(Msg::UnixNewlines));
      failed_ = true;
      return;
    }

    const std::string path = source.substr(0, source.size() >= 3 ? source.size() - 3 : 0) + ".txt";
    out_.emplace(path, source);
    for (int64_t i = 1; more; more = reader.next(line), ++i) {
      std::string_view s = Trim(line, " ");
      if (reader.lineCut() && StartsWithNoCase(s, "data")) s = WholeVertices(s);
      lineNumber_ = i;
      this->line(s);
      if (i % kEventLines == 0) host_.processEvents();
      if (stopped()) break;
    }
    flush();
    if (!stopped_) host_.setStatus(ctx_.text(Msg::MpDone));
  }

  // Asked after every line, as the log jobs ask: the flags first, the poll
  // only when one is set.
  bool stopped() {
    if (stopped_) return true;
    if (!ctx_.flags.PauseRequest && !ctx_.flags.StopRequest) return false;
    if (!PollStop(ctx_, waitMs_)) return false;
    host_.setStatus(ctx_.text(Msg::AbortedByUser));
    stopped_ = true;
    return true;
  }

  void line(std::string_view s) {
    if (StartsWithNoCase(s, "[po")) {
      inPolyline_ = s.size() == 10 && StartsWithNoCase(s, "[polyline]");
      if (inPolyline_) {
        label_.clear();
        pending_ += "\r\n";
      }
      return;
    }
    if (!inPolyline_) {
      if (StartsWithNoCase(s, "codepage=")) encoding_ = MapEncoding(Trim(s.substr(9)));
      return;
    }
    if (StartsWithNoCase(s, "label=")) {
      const std::string_view text = s.substr(6);
      label_ = encoding_ ? DecodeText(text, *encoding_) : std::string(text);
      if (label_ == "0") label_ = "-1";
      // Its vertices are no depth points; the note says once why.
      labelUsable_ = !NonFiniteLabel(label_);
      if (!labelUsable_) note("label is no finite depth");
      return;
    }
    if (StartsWithNoCase(s, "data") && !label_.empty()) {
      if (!labelUsable_) return;
      const size_t open = s.find('(');
      std::string_view list = s.substr(open == std::string_view::npos ? 0 : open + 1);
      if (!list.empty()) list.remove_suffix(1);
      size_t from = 0;
      bool impossible = false;
      while (true) {
        const size_t sep = list.find("),(", from);
        impossible |= !vertex(list.substr(from, sep == std::string_view::npos ? std::string_view::npos : sep - from));
        if (sep == std::string_view::npos) break;
        from = sep + 3;
      }
      if (impossible) note(ctx_.text(Msg::ImpossiblePosition));
      pending_ += "\r\n";
      ++lists_;
    }
  }

  // False for a vertex off the globe or without finite numbers: it is no point.
  bool vertex(std::string_view v) {
    const size_t comma = v.find(',');
    if (comma == std::string_view::npos) throw NotPolish{};
    if (!VertexOnGlobe(v.substr(0, comma), v.substr(comma + 1))) return false;
    pending_ += v.substr(0, comma);
    pending_ += ',';
    pending_ += v.substr(comma + 1);
    pending_ += ',';
    pending_ += label_;
    pending_ += "\r\n";
    // Each vertex repeats the label, which may be long.
    if (pending_.size() > kFlushBytes) flush();
    return true;
  }

  // One line of standard error per source line that gave no point.
  void note(const std::string& reason) {
    host_.note(host_.control(ctl::Source) + ": " + reason + ctx_.text(Msg::WordInLine) + std::to_string(lineNumber_));
  }

  void flush() {
    if (!out_ || pending_.empty()) return;
    out_->write(pending_);
    pending_.clear();
  }

  // What was gathered before a failure is kept; a file without any vertex
  // list is none, and an older one of that name goes too.
  void finish() {
    if (!out_) return;
    try {
      if (lists_ > 0) {
        flush();
        out_->commit();
      } else {
        out_->discard();
        RemoveOldOutput(out_->path());
      }
    } catch (const std::exception&) {
      if (!failed_) failWith(CaughtFailure());
    }
  }

  void failWith(const Failure& f) {
    NoteFailedFile(host_, f);
    if (f.code() == kFailPermissionDenied) fail(ctx_.text(Msg::FileInUse));
    else fail(FailureText(kLabel, f.code(), ". ", f.what()));
  }

  void fail(const std::string& status) {
    host_.beep();
    host_.setStatus(status);
    failed_ = true;
  }

  JobContext& ctx_;
  Host& host_;
  std::optional<OutputFile> out_;
  std::string pending_;
  bool inPolyline_ = false;
  std::string label_;
  bool labelUsable_ = true;
  int64_t lineNumber_ = 0;
  // 1251 unless the map says otherwise.
  std::optional<TextEncoding> encoding_ = TextEncoding::Cp1251;
  int64_t lists_ = 0;
  bool failed_ = false;
  bool stopped_ = false;
  int waitMs_ = 0;  // one round of the pause wait
};

}  // namespace

void JobMp(JobContext& ctx) { MpJob(ctx).run(); }

}  // namespace sondrex
