/*
 * Loads a log into memory, cuts it into lines and fields, and converts fields to checked numbers.
 * The lines and fields are views into the text that ReadLogLines stores, so that text has to stay
 * unchanged while they are used. Input that cannot be read or converted leaves as a Failure, which
 * the caller has to handle. The remaining functions round values, word the status and report
 * texts, and pass selected points to the map.
 */
#include "logs/log_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/text_file.h"
#include "geo/datetime.h"
#include "geo/failure.h"
#include "geo/numeric.h"
#include "ozi/ozi_api.h"
#include "platform/files.h"

namespace sondrex::logs {

void ReadLogLines(const std::string& path, LogLines& out) {
  out.text.clear();
  out.lines.clear();
  std::FILE* f = OpenFile(path, "rb");
  if (!f) {
    if (errno == ENOENT) throw Failure(kFailFileNotFound, "File not found");
    const IoFailure e = IoFailureFromErrno(errno);
    throw Failure(e.code, e.description);
  }
  // The size only reserves memory. When the seek fails, the read loop below still collects the
  // whole source.
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size > 0) out.text.reserve(static_cast<size_t>(size));
    std::fseek(f, 0, SEEK_SET);
  }
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.text.append(buf, n);
  const bool bad = std::ferror(f) != 0;
  // Saved before fclose, which may set errno itself and hide the cause of the read error.
  const int err = errno;
  std::fclose(f);
  if (bad) {
    const IoFailure e = IoFailureFromErrno(err);
    throw Failure(e.code, e.description);
  }

  const std::string_view text = out.text;
  const size_t first = text.find_first_of("\r\n");
  // With no terminator the whole text is one element, so even an empty file yields one empty line.
  if (first == std::string_view::npos) {
    out.lines.push_back(text);
    return;
  }
  // The first terminator found rules the whole file. After an LF, later CRs stay in their lines:
  // "a\nb\r\n" gives "a", "b\r" and "".
  const char terminator = text[first];
  out.lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), terminator)) + 1);
  size_t start = 0;
  while (true) {
    const void* hit = std::memchr(text.data() + start, terminator, text.size() - start);
    const size_t end = hit ? static_cast<size_t>(static_cast<const char*>(hit) - text.data()) : text.size();
    std::string_view line = text.substr(start, end - start);
    if (terminator == '\r' && !line.empty() && line[0] == '\n') line.remove_prefix(1);
    out.lines.push_back(line);
    // What follows the last terminator is an element too, so "a\r\nb\r\n" gives "a", "b" and an
    // empty third line.
    if (!hit) break;
    start = end + 1;
  }
}

char FieldDelimiter(std::string_view header) {
  if (header.find(';') != std::string_view::npos) return ';';
  if (header.find(',') != std::string_view::npos) return ',';
  return 0;
}

void SplitFields(std::string_view line, char delimiter, std::vector<std::string_view>& fields) {
  fields.clear();
  size_t start = 0;
  while (true) {
    // Empty fields are kept so that column positions hold: "a;;b" gives three fields, and an empty
    // line gives one empty field.
    const size_t end = line.find(delimiter, start);
    if (end == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return;
    }
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
}

std::string_view FirstField(std::string_view line, char delimiter) {
  // Without a delimiter find() returns npos, and substr() then yields the whole line.
  return line.substr(0, line.find(delimiter));
}

double NumberOf(std::string_view text) {
  // Plain "-12.345" reads directly; anything else (blanks, "+", exponents)
  // takes the full reader.
  if (!text.empty() && text.size() < 32 && (text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) {
    bool plain = true;
    for (size_t k = 1; k < text.size() && plain; ++k) plain = (text[k] >= '0' && text[k] <= '9') || text[k] == '.';
    double v = 0;
    if (plain) {
      const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
      // Both tests are needed: "1.2.3" counts as plain, but from_chars stops at the second point,
      // so the text goes on to the full reader instead of passing as 1.2.
      if (res.ec == std::errc() && res.ptr == text.data() + text.size()) return v;
    }
  }
  double v = 0;
  if (!ParseDecimal(text, v) || !std::isfinite(v)) throw Failure(kFailTypeMismatch, "Type mismatch");
  return v;
}

float SingleOf(std::string_view text) {
  const double v = NumberOf(text);
  // This is the largest finite float; the check comes before the cast because a larger double has
  // no finite float value.
  if (std::fabs(v) > 3.4028234663852886e38) throw Failure(kFailOverflow, "Overflow");
  return static_cast<float>(v);
}

int32_t WholeOf(double value) {
  const double r = std::nearbyint(value);
  // The range is tested after rounding, and in negated form so that NaN fails as well. In the
  // default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw Failure(kFailOverflow, "Overflow");
  return static_cast<int32_t>(r);
}

double RoundHalfEven(double x, int decimals) {
  const double p = std::pow(10.0, decimals);
  // Ties to even come from the default rounding mode: 0.0625 to 3 decimals is 62.5, then 62, then
  // 0.062.
  return std::nearbyint(x * p) / p;
}

float AddDepthChange(float accumulatorM, float depthM, float previousDepthM) {
  // Rounding removes the float noise of the difference: 1.3f less 1.2f is about 0.0999999 and
  // counts as 0.1.
  const double change = RoundHalfEven(static_cast<double>(depthM) - previousDepthM, 3);
  return static_cast<float>(static_cast<double>(accumulatorM) + change);
}

std::string ProgressText(const JobContext& ctx, int64_t i, int64_t last, int32_t selected) {
  const int64_t p = last == 0 ? 0 : static_cast<int64_t>(std::floor(static_cast<double>(i) / last * 100));
  std::string s = " ";
  s += std::to_string(p);
  s += "% ";
  s += ctx.text(Msg::WordLine);
  s += ' ';
  s += std::to_string(i);
  s += '/';
  s += std::to_string(last);
  s += ' ';
  s += ctx.text(Msg::WordDot);
  s += ' ';
  s += std::to_string(selected);
  return s;
}

std::string LineNoteText(const JobContext& ctx, int64_t i, Msg reason) {
  return " " + ctx.text(Msg::WordLine) + " " + std::to_string(i) + " - " + ctx.text(reason) + "...";
}

std::string ReportLine(const JobContext& ctx, std::string_view reason, int64_t i) {
  std::string s(reason);
  s += ctx.text(Msg::WordInLine);
  s += std::to_string(i);
  s += "\r\n";
  return s;
}

std::string CoordText(double value) { return DecTextZeroed(DecText(value)); }

bool MapLink::active() const { return ctx_.ozi != nullptr && ctx_.host.checked("ViewOzi"); }

void MapLink::begin() {
  if (!active()) return;
  ctx_.ozi->showAllTracks();
  ctx_.ozi->showTrack(1);
}

void MapLink::point(int segmentCode, double lat, double lon, float depthFt) {
  if (!active()) return;
  // Whole-number division drops the time of day, so the point carries only the current local date.
  const int64_t today = ctx_.host.localNow() / 86400 * 86400;
  ctx_.ozi->createTrackPoint(1, segmentCode, lat, lon, depthFt, OleDate(today));
  ctx_.ozi->centerMapAtPosition(lat, lon);
  // Only the start of a segment is tested, so the message box cannot interrupt at every point.
  if (segmentCode == 1 && ctx_.ozi->isPositionOnMap(lat, lon) == 0) {
    ctx_.host.messageBox(ctx_.text(Msg::LoadRelevantMap), ctx_.text(Msg::PointNotOnMap));
    ctx_.ozi->findMapAtPosition(lat, lon);
  }
}

}  // namespace sondrex::logs
