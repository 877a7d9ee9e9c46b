#pragma once
// A log source read line by line through a fixed window, so memory stays flat
// whatever the file's size. Every CR LF, CR or LF ends a line, also in a file
// that mixes them; the text after the last line end is the last line element
// (empty when the file ends with a line end).
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sondrex::logs {

class LineReader {
public:
  // Lines longer than maxLineBytes are cut there (the rest up to the line end
  // is dropped): a file without line ends (/dev/zero) cannot fill memory.
  static constexpr size_t kLogLineBytes = 1 << 20;

  // Throws Failure as OpenSource does (53 when the source does not exist).
  // stop, when given, is asked while the rest of an overlong line is dropped
  // (after every maxLineBytes) and when a signal interrupts a read (a pipe
  // whose writer is silent): true ends the reading there.
  explicit LineReader(const std::string& path, size_t maxLineBytes = kLogLineBytes,
                      std::function<bool()> stop = {});
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line element, valid until the next call; false after the last.
  // Throws Failure when the source cannot be read.
  bool next(std::string_view& line);
  // '\r' or '\n': the first line end seen (CR LF counts as '\r'); 0 before one.
  char firstLineEnd() const { return firstEnd_; }
  // Whether the line last returned was cut at maxLineBytes.
  bool lineCut() const { return cutting_; }
  uint64_t bytesRead() const { return bytesRead_; }

  // The number of line elements of the file (line ends + 1), counted in a
  // pass of its own. stop() is asked after every block; false when it said
  // stop before the end.
  static bool CountElements(const std::string& path, const std::function<bool()>& stop,
                            int64_t& elements);

private:
  bool fill();
  size_t findEnd(size_t from);

  std::FILE* file_ = nullptr;
  std::vector<char> buf_;
  size_t maxLine_;
  size_t pos_ = 0, end_ = 0;
  size_t nextCr_ = 0, nextLf_ = 0;  // cached hits at or after pos_, end_ for none
  bool eof_ = false;
  bool done_ = false;
  bool cutting_ = false;  // dropping the rest of an overlong line
  std::function<bool()> stop_;
  char firstEnd_ = 0;
  uint64_t bytesRead_ = 0;
};

}  // namespace sondrex::logs
