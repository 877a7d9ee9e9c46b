/*
 * Reads and rewrites INI text line by line. SplitLines cuts the text into views, and SectionName
 * and KeyValue classify a line for both look-up and writing, so the two agree on what a section or
 * a key is. IniWrite rebuilds the whole file in memory and hands it to OutputFile in one piece.
 * Lines it does not change keep their text and order.
 */
#include "core/ini.h"

#include <vector>

#include "base/read_file.h"
#include "base/text.h"
#include "core/output_file.h"

namespace sondrex {

namespace {

// Applied on look-up only; IniWrite stores a longer value whole.
constexpr size_t kValueLimit = 255;

// A CR before the line end belongs to it, as the profile functions read it.
std::string_view TrimIni(std::string_view s) { return Trim(s, " \t\r"); }

// A UTF-8 byte-order mark (an editor's "UTF-8 with BOM") belongs to no line.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::vector<std::string_view> SplitLines(std::string_view text) {
  // The views returned point into the caller's text, which must outlive them unchanged. The mark
  // is not among the lines, so a file that IniWrite rewrites comes out without it.
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
  std::vector<std::string_view> lines;
  size_t start = 0;
  // A final line end adds no empty line: "a\nb" and "a\nb\n" both give two lines.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Section header name, or false when the line is none.
bool SectionName(std::string_view line, std::string_view& name) {
  line = TrimIni(line);
  if (line.size() < 2 || line.front() != '[') return false;
  // The first "]" closes the name and the rest of the line is ignored: "[Main] x" gives "Main".
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = TrimIni(line.substr(1, close - 1));
  return true;
}

bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
  // Splits at the first "=": "A=b=c" is key "A" with value "b=c". With nothing before the "=" the
  // line is no key line, though key and value have then been overwritten.
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = TrimIni(line.substr(0, eq));
  value = TrimIni(line.substr(eq + 1));
  return !key.empty();
}

}  // namespace

std::string IniLookup(std::string_view text, std::string_view section, std::string_view key) {
  return IniFind(text, section, key).value_or(std::string());
}

std::optional<std::string> IniFind(std::string_view text, std::string_view section, std::string_view key) {
  bool inSection = false;
  for (std::string_view line : SplitLines(text)) {
    std::string_view name;
    if (SectionName(line, name)) {
      // Set anew at each header, so a section that occurs twice is searched in both places; the
      // first matching key wins.
      inSection = EqualsNoCase(name, section);
      continue;
    }
    std::string_view k, v;
    if (inSection && KeyValue(line, k, v) && EqualsNoCase(k, key)) {
      // Quotes around a whole value are dropped, as the profile functions do.
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
      // The cut comes after the quotes are dropped, so they do not count towards the limit.
      return std::string(FirstCharacters(v, kValueLimit));
    }
  }
  return std::nullopt;
}

std::string IniRead(const std::string& file, std::string_view section, std::string_view key) {
  std::string text;
  if (!ReadWholeFile(file, text)) return "";
  return IniLookup(text, section, key);
}

int IniWrite(const std::string& file, std::string_view section, std::string_view key,
             std::string_view value) {
  std::string text;
  // An absent file leaves the text empty and a new one is built. The read stands outside the try
  // below: a Failure for an existing file that cannot be read goes to the caller, and the file is
  // not replaced.
  ReadWholeFile(file, text);
  std::vector<std::string_view> lines = SplitLines(text);
  const std::string entry = std::string(key) + "=" + std::string(value);

  std::vector<std::string> out;
  out.reserve(lines.size() + 2);
  bool inSection = false, sectionSeen = false, written = false;
  size_t sectionEnd = 0;  // index in out after the section's last key line
  for (std::string_view line : lines) {
    std::string_view name;
    if (SectionName(line, name)) {
      inSection = EqualsNoCase(name, section);
      if (inSection) sectionSeen = true;
      out.emplace_back(line);
      if (inSection) sectionEnd = out.size();
      continue;
    }
    std::string_view k, v;
    // Only the first match is replaced, the same one IniFind returns; later duplicates stay as
    // they are.
    if (inSection && !written && KeyValue(line, k, v) && EqualsNoCase(k, key)) {
      // The key keeps the spelling it has in the file, as the profile functions keep it.
      out.push_back(std::string(k) + "=" + std::string(value));
      written = true;
      sectionEnd = out.size();
      continue;
    }
    out.emplace_back(line);
    // Blank lines do not move the mark. For "[A]", "x=1", "", "[B]" it stays at 2, so a new key of
    // A goes right after "x=1" and the gap before [B] is kept.
    if (inSection && !TrimIni(line).empty()) sectionEnd = out.size();
  }
  if (!written) {
    if (!sectionSeen) {
      std::string header(1, '[');
      header.append(section).push_back(']');
      out.push_back(std::move(header));
      out.push_back(entry);
    } else {
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(sectionEnd), entry);
    }
  }
  std::string result;
  // Each line gets CR LF, also in a file that had bare LF ends.
  for (const std::string& l : out) result += l + "\r\n";
  try {
    // Read back key by key: never held for a job's end.
    OutputFile f(file, {}, OutputFile::Commit::Now);
    f.write(result);
    f.commit();
    return 1;
  } catch (const Failure&) {
    return 0;
  }
}

std::vector<IniKeyLine> IniKeys(std::string_view text) {
  std::vector<IniKeyLine> keys;
  std::string section;
  for (std::string_view line : SplitLines(text)) {
    std::string_view name, k, v;
    if (SectionName(line, name)) section = std::string(name);
    else if (KeyValue(line, k, v)) keys.push_back({section, std::string(k)});
  }
  return keys;
}

std::vector<std::string> IniSections(std::string_view text) {
  std::vector<std::string> sections;
  for (std::string_view line : SplitLines(text)) {
    std::string_view name;
    // A repeated header is listed each time, and one without keys is listed too, which IniKeys
    // would not show.
    if (SectionName(line, name)) sections.emplace_back(name);
  }
  return sections;
}

bool IsUtf16Text(std::string_view text) {
  return text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'));
}

}  // namespace sondrex
