#pragma once
// Private-profile (INI) files as the settings file uses them: sections, key
// look-up without regard to case, values cut at 255 characters, a write that
// replaces the key in place or appends it. CR LF line ends.
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace sondrex
