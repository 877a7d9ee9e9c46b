#include "logs/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/failure.h"
#include "core/source_file.h"
#include "platform/files.h"

namespace sondrex::logs {

namespace {

constexpr size_t kBlockBytes = 1 << 20;

// A window no larger than the file: most logs are small, and a fresh
// megabyte costs more to touch than a short log takes to read. A size that
// cannot be told (a device, a pipe) gets the whole block.
size_t WindowBytes(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(FsPath(path), ec);
  if (ec || size == 0 || size >= kBlockBytes) return kBlockBytes;
  return std::max<size_t>(static_cast<size_t>(size), 4096);
}

size_t Find(const std::vector<char>& buf, size_t from, size_t end, char c) {
  const void* hit = std::memchr(buf.data() + from, c, end - from);
  return hit ? static_cast<size_t>(static_cast<const char*>(hit) - buf.data()) : end;
}

}  // namespace

LineReader::LineReader(const std::string& path, size_t maxLineBytes, std::function<bool()> stop)
    : file_(OpenSource(path)),
      buf_(std::min(WindowBytes(path), maxLineBytes) + 2),
      maxLine_(maxLineBytes),
      stop_(std::move(stop)) {}

LineReader::~LineReader() {
  if (file_) std::fclose(file_);
}

// Moves the unread bytes to the front and reads more; false when nothing more came.
bool LineReader::fill() {
  if (eof_) return false;
  const bool crValid = nextCr_ >= pos_, lfValid = nextLf_ >= pos_;
  const size_t cr = crValid ? nextCr_ - pos_ : 0, lf = lfValid ? nextLf_ - pos_ : 0;
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == buf_.size()) buf_.resize(std::min(buf_.size() * 2, maxLine_ + 2));
  const size_t oldEnd = end_;
  size_t n = 0;
  while (true) {
    errno = 0;
    n = std::fread(buf_.data() + end_, 1, buf_.size() - end_, file_);
    if (n > 0 || !std::ferror(file_)) break;
    if (errno != EINTR) ThrowIoFailure(errno);
    // A signal ended the wait for a pipe's writer: a stop ends the reading
    // there, anything else reads on.
    std::clearerr(file_);
    if (stop_ && stop_()) break;
  }
  end_ += n;
  bytesRead_ += n;
  // A cached hit inside the old bytes stands; "none" there means: look at the new ones.
  nextCr_ = crValid && cr < oldEnd ? cr : Find(buf_, crValid ? oldEnd : 0, end_, '\r');
  nextLf_ = lfValid && lf < oldEnd ? lf : Find(buf_, lfValid ? oldEnd : 0, end_, '\n');
  if (n == 0) eof_ = true;
  return n > 0;
}

// The first CR or LF at or after from, end_ for none.
size_t LineReader::findEnd(size_t from) {
  if (nextCr_ < from) nextCr_ = Find(buf_, from, end_, '\r');
  if (nextLf_ < from) nextLf_ = Find(buf_, from, end_, '\n');
  return std::min(nextCr_, nextLf_);
}

bool LineReader::next(std::string_view& line) {
  if (done_) return false;
  while (true) {
    const size_t hit = findEnd(pos_);
    if (hit - pos_ > maxLine_ || (hit == end_ && end_ - pos_ >= maxLine_)) {
      // Overlong: its first maxLine_ bytes are the line, the rest is dropped.
      line = std::string_view(buf_.data() + pos_, maxLine_);
      pos_ += maxLine_;
      if (cutting_) {
        // A source without line ends (/dev/zero) is dropped for ever: the stop must reach it.
        if (stop_ && stop_()) {
          done_ = true;
          return false;
        }
        continue;
      }
      cutting_ = true;
      return true;
    }
    if (hit < end_) {
      // A CR at the window's end may be the first half of a CR LF.
      if (buf_[hit] == '\r' && hit + 1 == end_ && !eof_) {
        fill();
        continue;
      }
      const bool crlf = buf_[hit] == '\r' && hit + 1 < end_ && buf_[hit + 1] == '\n';
      if (!firstEnd_) firstEnd_ = buf_[hit];
      line = std::string_view(buf_.data() + pos_, hit - pos_);
      pos_ = hit + (crlf ? 2 : 1);
      if (cutting_) {
        cutting_ = false;
        continue;
      }
      return true;
    }
    if (!fill()) {
      done_ = true;
      if (cutting_) return false;
      line = std::string_view(buf_.data() + pos_, end_ - pos_);
      pos_ = end_;
      return true;
    }
  }
}

bool LineReader::CountElements(const std::string& path, const std::function<bool()>& stop,
                               int64_t& elements) {
  std::FILE* f = OpenSource(path);
  std::vector<char> block(WindowBytes(path));
  int64_t ends = 0;
  bool crBefore = false;  // the block before ended in CR
  bool stopped = false;
  while (true) {
    errno = 0;
    const size_t n = std::fread(block.data(), 1, block.size(), f);
    if (n == 0) {
      const bool bad = std::ferror(f) != 0;
      const int err = errno;
      std::fclose(f);
      if (bad) ThrowIoFailure(err);
      break;
    }
    const char* b = block.data();
    // Every CR and every LF ends a line, but an LF right after a CR closes
    // the same line.
    for (const char* p = b; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(b + n - p))));
         ++p)
      ++ends;
    if (crBefore && b[0] == '\n') --ends;
    for (const char* p = b; (p = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(b + n - p))));
         ++p) {
      ++ends;
      if (p + 1 < b + n && p[1] == '\n') --ends;
    }
    crBefore = b[n - 1] == '\r';
    if (stop && stop()) {
      std::fclose(f);
      stopped = true;
      break;
    }
  }
  elements = ends + 1;
  return !stopped;
}

}  // namespace sondrex::logs
