/*
 * Compares, cuts and measures text byte by byte, folding case for A to Z alone. Trim and the two
 * character cutters return views into their argument, so the text behind them must outlive the
 * result. The prefix and suffix tests rest on EqualsNoCase, FirstCharacters on AfterCharacters,
 * and NearestName on EditDistance.
 */
#include "base/text.h"

#include <algorithm>
#include <charconv>

namespace sondrex {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view Trim(std::string_view s, std::string_view chars) {
  const size_t first = s.find_first_not_of(chars);
  // A text made up of such characters alone gives an empty view at its end; substr(npos) below
  // would throw.
  if (first == std::string_view::npos) return s.substr(s.size());
  const size_t last = s.find_last_not_of(chars);
  return s.substr(first, last - first + 1);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (Lower(a[k]) != Lower(b[k])) return false;
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string_view FirstCharacters(std::string_view utf8, size_t count) {
  // The tail's size taken from the whole leaves the byte length of the head.
  return utf8.substr(0, utf8.size() - AfterCharacters(utf8, count).size());
}

bool HasControlCharacter(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // U+0080..U+009F: C2 80..C2 9F.
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(utf8[i + 1]) >= 0x80)
      return true;
  }
  return false;
}

std::string_view AfterCharacters(std::string_view utf8, size_t count) {
  size_t i = 0;
  for (size_t n = 0; n < count && i < utf8.size(); ++n) {
    // The first byte is taken whatever it is, then its continuation bytes: in "aéb" a count of 2
    // stops at byte 3.
    ++i;
    while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
  }
  return utf8.substr(i);
}

void AppendInt(std::string& out, int64_t v) {
  // The longest value, the int64_t minimum, takes 20 characters, so the conversion cannot run out
  // of room.
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // One row serves for the whole table, so the value up and to the left is saved before it is
    // overwritten. From "ab" to "b" the row goes 0 1, then 1 1, then 2 1: distance 1.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

std::string NearestName(std::string_view given, const std::vector<std::string>& candidates) {
  const auto lower = [](std::string_view t) {
    std::string l(t);
    for (char& c : l) c = Lower(c);
    return l;
  };
  const std::string g = lower(given);
  std::string best;
  size_t bestDistance = 3;  // further than two edits is no likely typo
  for (const std::string& c : candidates) {
    const size_t d = EditDistance(g, lower(c));
    // Strictly less, so the first of equally near candidates wins.
    if (d < bestDistance) {
      bestDistance = d;
      best = c;
    }
  }
  return best;
}

}  // namespace sondrex
