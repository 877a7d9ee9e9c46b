#pragma once
// Small text helpers shared by every layer (ASCII rules, no locale).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sondrex {

// Without the given characters at both ends (blanks and tabs by default).
std::string_view Trim(std::string_view s, std::string_view chars = " \t");

// ASCII letters compared without regard to case; other bytes exactly.
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);

// The first `count` characters of a text, and the text after them. Texts are
// UTF-8: a character's continuation bytes go with it, so no cut splits one.
std::string_view FirstCharacters(std::string_view utf8, size_t count);
std::string_view AfterCharacters(std::string_view utf8, size_t count);

// Appends the decimal digits of v (status texts built at every scan or line).
void AppendInt(std::string& out, int64_t v);

// Whether a UTF-8 text holds a control character (C0, DEL or C1), which no
// file name or format header may carry.
bool HasControlCharacter(std::string_view utf8);

// Edits (insert, delete, replace) that turn a into b.
size_t EditDistance(std::string_view a, std::string_view b);
// The candidate that `given` most likely is a typo of (at most two edits away,
// letters compared without regard to case), or the empty text.
std::string NearestName(std::string_view given, const std::vector<std::string>& candidates);

}  // namespace sondrex
