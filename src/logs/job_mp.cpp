// Depth contours of a Polish-format map to a point file beside it: every
// vertex of every labelled polyline becomes "lat,lon,depth".
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/text_file.h"
#include "geo/failure.h"
#include "logs/log_jobs.h"
#include "platform/files.h"

namespace sondrex {

namespace {

// The vertex lists are not in the Polish format, or the source is missing.
struct NotPolish {};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t k = 0; k < prefix.size(); ++k) {
    char c = text[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[k]) return false;
  }
  return true;
}

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

[[noreturn]] void ThrowIo(int err) {
  if (err == EACCES || err == EPERM || err == EBUSY || err == ETXTBSY) throw Failure(kFailPermissionDenied, "Permission denied");
  const IoFailure e = IoFailureFromErrno(err);
  throw Failure(e.code, e.description);
}

class MpJob {
public:
  explicit MpJob(JobContext& ctx) : ctx_(ctx), host_(ctx.host) {}

  void run() {
    try {
      convert();
    } catch (const NotPolish&) {
      fail(ctx_.text(Msg::SpecifyPolish));
    } catch (const Failure& f) {
      if (f.code() == kFailPermissionDenied) fail(ctx_.text(Msg::FileInUse));
      else fail(" ! error ReadShp: " + std::to_string(f.code()) + ". " + f.what());
    } catch (const std::bad_alloc&) {
      fail(" ! error ReadShp: 7. Out of memory");
    } catch (const std::exception& e) {
      fail(std::string(" ! error ReadShp: 5. ") + e.what());
    }
    closeOutput();
    if (lists_ == 0) {
      if (!failed_) {
        host_.beep();
        host_.setStatus(ctx_.text(Msg::MpNothing));
      }
      if (!outputPath_.empty()) {
        std::error_code ec;
        std::filesystem::remove(FsPath(outputPath_), ec);
      }
    }
    host_.setBusyPointer(false);
  }

private:
  void convert() {
    const std::string source = host_.control("Source");
    std::string text;
    std::FILE* in = OpenFile(source, "rb");
    if (!in) {
      if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) throw NotPolish{};
      ThrowIo(errno);
    }
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, n);
    const bool bad = std::ferror(in) != 0;
    const int readErr = errno;
    std::fclose(in);
    if (bad) ThrowIo(readErr);

    // Unix-style only when the first line end is a bare LF.
    const size_t lf = text.find('\n');
    if (lf != std::string::npos && (lf == 0 || text[lf - 1] != '\r')) {
      host_.beep();
      host_.setStatus(ctx_.text(Msg::UnixNewlines));
      failed_ = true;
      return;
    }

    outputPath_ = source.substr(0, source.size() >= 3 ? source.size() - 3 : 0) + ".txt";
    out_ = OpenFile(outputPath_, "wb");
    if (!out_) {
      const int err = errno;
      outputPath_.clear();
      ThrowIo(err);
    }

    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      line(TrimSpaces(std::string_view(text).substr(start, end - start)));
      start = end + 1;
      if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
    }
    flush();
    host_.setStatus(ctx_.text(Msg::MpDone));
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
    if (!inPolyline_) return;
    if (StartsWithNoCase(s, "label=")) {
      label_.assign(s.substr(6));
      if (label_ == "0") label_ = "-1";
      return;
    }
    if (StartsWithNoCase(s, "data") && !label_.empty()) {
      const size_t open = s.find('(');
      std::string_view list = s.substr(open == std::string_view::npos ? 0 : open + 1);
      if (!list.empty()) list.remove_suffix(1);
      size_t from = 0;
      while (true) {
        const size_t sep = list.find("),(", from);
        vertex(list.substr(from, sep == std::string_view::npos ? std::string_view::npos : sep - from));
        if (sep == std::string_view::npos) break;
        from = sep + 3;
      }
      pending_ += "\r\n";
      ++lists_;
      if (pending_.size() > (1u << 20)) flush();
    }
  }

  void vertex(std::string_view v) {
    const size_t comma = v.find(',');
    if (comma == std::string_view::npos) throw NotPolish{};
    pending_ += v.substr(0, comma);
    pending_ += ',';
    pending_ += v.substr(comma + 1);
    pending_ += ',';
    pending_ += label_;
    pending_ += "\r\n";
  }

  void flush() {
    if (!out_ || pending_.empty()) return;
    if (std::fwrite(pending_.data(), 1, pending_.size(), out_) != pending_.size()) ThrowIo(errno);
    pending_.clear();
  }

  // What was gathered before a failure is kept, as a stream would have it.
  void closeOutput() {
    if (!out_) return;
    try {
      flush();
    } catch (const Failure& f) {
      if (!failed_) fail(" ! error ReadShp: " + std::to_string(f.code()) + ". " + f.what());
    }
    std::fclose(out_);
    out_ = nullptr;
  }

  void fail(const std::string& status) {
    host_.beep();
    host_.setStatus(status);
    failed_ = true;
  }

  JobContext& ctx_;
  Host& host_;
  std::string outputPath_;
  std::FILE* out_ = nullptr;
  std::string pending_;
  bool inPolyline_ = false;
  std::string label_;
  int64_t lists_ = 0;
  bool failed_ = false;
};

}  // namespace

void JobMp(JobContext& ctx) { MpJob(ctx).run(); }

}  // namespace sondrex
