#pragma once
// Private-profile (INI) files as the settings file uses them: sections, key
// look-up without regard to case, values cut at 255 characters, a write that
// replaces the key in place or appends it. CR LF line ends.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sondrex {

// Empty text for an absent file, section or key. Throws Failure on an
// unreadable file that exists.
std::string IniRead(const std::string& file, std::string_view section, std::string_view key);
// Non-zero on success.
int IniWrite(const std::string& file, std::string_view section, std::string_view key,
             std::string_view value);

// Parses INI text already in memory (for the command line's --settings).
std::string IniLookup(std::string_view text, std::string_view section, std::string_view key);
// The same, telling an absent key from an empty value.
std::optional<std::string> IniFind(std::string_view text, std::string_view section, std::string_view key);

// A key line of INI text and the section it stands in ("" before the first).
struct IniKeyLine {
  std::string section;
  std::string key;
};
// Every key line, in the order of the text.
std::vector<IniKeyLine> IniKeys(std::string_view text);
// Every section header's name, in the order of the text.
std::vector<std::string> IniSections(std::string_view text);

// Text in UTF-16 (a byte-order mark FF FE or FE FF), which the profile
// functions of an 8-bit program cannot read.
bool IsUtf16Text(std::string_view text);

}  // namespace sondrex
