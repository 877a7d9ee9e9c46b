/*
 * Moves settings between an INI file and the host's controls, and works out where that file
 * stands. Two readers share ControlValue but treat bad values differently: ReadSettings notes them
 * and goes on, while ReadSettingsOver stops at the first and hands it back. Both go through the
 * table once for each kind of key, so controls are set by kind and not in the order of the file's
 * lines. The warnings are made from the text alone and touch no control.
 */
#include "core/settings_file.h"

#include <cmath>
#include <filesystem>

#include "core/controls.h"
#include "core/host.h"
#include "core/ini.h"
#include "core/messages.h"
#include "base/failure.h"
#include "base/text.h"
#include "platform/files.h"

namespace sondrex {

namespace {

struct Range {
  int low;
  int high;
};

// A check box of the window holds 0, 1 or 2 (greyed).
Range ControlRange(KeyKind kind) { return kind == KeyKind::ScrollBar ? Range{kContrastLow, kContrastHigh} : Range{0, 2}; }

}  // namespace

// Only the last extension is replaced, and ext brings its own dot: "/opt/a/prog.v2.exe" with
// ".ini" gives "/opt/a/prog.v2.ini".
std::string BesideProgram(const std::string& programFile, std::string_view ext) {
  const std::filesystem::path program = FsPath(programFile);
  return Utf8Path(program.parent_path() / program.stem()) + std::string(ext);
}

std::string SettingsFolderFor(const std::string& programDir, bool programDirWritable,
                              const std::string& userFolder) {
  return programDirWritable || userFolder.empty() ? programDir : userFolder;
}

std::string SettingsPath(const std::string& programFile, std::string_view ext) {
  const std::filesystem::path program = FsPath(programFile);
  const std::string programDir = Utf8Path(program.parent_path());
  const std::string folder = SettingsFolderFor(programDir, FolderWritable(programDir), UserProgramFolder());
  // SettingsFolderFor hands back one of its arguments unchanged, so comparing the texts is enough
  // to tell which was chosen. No folder is created on this branch.
  if (folder == programDir) return BesideProgram(programFile, ext);
  std::error_code ec;
  std::filesystem::create_directories(FsPath(folder), ec);  // a failure shows when the file is written
  return Utf8Path(FsPath(folder) / program.stem()) + std::string(ext);
}

std::string IRead(Host& host, const std::string& file, std::string_view section, std::string_view key) {
  std::string value;
  // When IniRead throws, the assignment does not happen and value stays empty, so the caller
  // cannot tell a failed read from an empty setting except by the message box.
  const std::string failure = CatchFailure("ошибка IRead ", ": ", [&] { value = IniRead(file, section, key); });
  if (!failure.empty()) host.messageBox(failure, "sondrex");
  return value;
}

int IWrite(Host& host, const std::string& file, std::string_view section, std::string_view key,
           std::string_view value) {
  // Stays 0 when IniWrite throws, which callers read as not written.
  int written = 0;
  const std::string failure =
      CatchFailure("ошибка IWrite ", ": ", [&] { written = IniWrite(file, section, key, value); });
  if (!failure.empty()) host.messageBox(failure, "sondrex");
  return written;
}

// With MakeCut, UseBeep and UseRev refused and "7" as the first value, the text ends ": MakeCut=7;
// also UseBeep, UseRev". Only the first key is shown with its value.
std::string SettingsLoad::failureText() const {
  std::string text = FailureText(" ! error Load: ", code, ". ", description);
  if (refused.empty()) return text;
  text += ": " + refused.front() + (firstValue.empty() ? " is empty or missing" : "=" + firstValue);
  for (size_t i = 1; i < refused.size(); ++i) text += (i == 1 ? "; also " : ", ") + refused[i];
  return text;
}

int WholeNumber(std::string_view text, NumberReader read) {
  double v = 0;
  if (!read(text, v)) throw Failure(kFailTypeMismatch, "Type mismatch");
  const double r = std::nearbyint(v);  // ties to even
  // The limits apply to the rounded number: "32767.4" passes as 32767, while "32767.5" rounds to
  // 32768 and throws.
  if (r < -32768 || r > 32767) throw Failure(kFailOverflow, "Overflow");
  return static_cast<int>(r);
}

// The result is the rounded number written out again, not the text passed in: "1.4" comes back as
// "1". For a check box "2" is accepted here, though SettingValueProblem refuses it.
std::string ControlValue(KeyKind kind, std::string_view text, NumberReader read) {
  const int v = WholeNumber(text, read);
  const Range range = ControlRange(kind);
  if (v < range.low || v > range.high) throw Failure(kFailInvalidPropertyValue, "Invalid property value");
  return std::to_string(v);
}

SettingsLoad ReadSettings(Host& host, const std::string& file, NumberReader read) {
  SettingsLoad result;
  for (const SettingKey& k : SettingKeys())
    if (k.kind == KeyKind::Text) host.setControl(k.name, IRead(host, file, kSettingsSection, k.name));
  // One pass for each kind puts the scroll bar after the check boxes, although its row stands
  // before theirs in the table. This fixes which refused key counts as the first.
  for (KeyKind kind : {KeyKind::CheckBox, KeyKind::ScrollBar}) {
    for (const SettingKey& k : SettingKeys()) {
      if (k.kind != kind) continue;
      const std::string value = IRead(host, file, kSettingsSection, k.name);
      try {
        // ControlValue throws before setControl is entered, which is why a refused value leaves
        // the control as it was.
        host.setControl(k.name, ControlValue(kind, value, read));
      } catch (const std::exception&) {
        const Failure f = CaughtFailure();
        // Only the first failure fills the code, description and value; later ones add just their
        // key's name.
        if (!result.failed) {
          result.failed = true;
          result.code = f.code();
          result.description = f.what();
          result.firstValue = value;
        }
        result.refused.emplace_back(k.name);
      }
    }
  }
  result.language = IRead(host, file, kSettingsSection, ctl::DefLang);
  result.languageRead = true;
  return result;
}

std::string SettingsRefusal::failureText() const { return FailureText(" ! error Load: ", code, ". ", description); }

std::optional<SettingsRefusal> ReadSettingsOver(Host& host, std::string_view iniText, NumberReader read) {
  // Channel and Hidden are not in this list, so lines for them are passed over without a refusal.
  // Text keys come first: when a check box is refused, the text keys of the file are already set,
  // wherever its line stands.
  for (KeyKind kind : {KeyKind::Text, KeyKind::CheckBox, KeyKind::ScrollBar, KeyKind::Language}) {
    for (const SettingKey& k : SettingKeys()) {
      if (k.kind != kind) continue;
      const std::optional<std::string> value = IniFind(iniText, kSettingsSection, k.name);
      // A missing key differs from an empty one: the missing key is skipped, an empty text key
      // clears its control, and an empty check box is refused.
      if (!value) continue;
      if (kind == KeyKind::Language) {
        if (!value->empty() && MessageTable::langIdFromCode(*value) == 0)
          return SettingsRefusal{k.name, *value, kFailInvalidPropertyValue, "Invalid property value",
                                 "not RUS, ENG or DEU"};
        host.setControl(k.name, *value);
        continue;
      }
      // This check comes before ControlValue and is stricter, so a grey check box value of 2 is
      // refused here though ReadSettings takes it.
      if (const std::optional<SettingProblem> problem = SettingValueProblem(k, *value)) {
        if (problem->notNumber)
          return SettingsRefusal{k.name, *value, kFailTypeMismatch, "Type mismatch", problem->reason};
        return SettingsRefusal{k.name, *value, kFailInvalidPropertyValue, "Invalid property value", problem->reason};
      }
      host.setControl(k.name, kind == KeyKind::Text ? *value : ControlValue(kind, *value, read));
    }
  }
  return std::nullopt;
}

std::vector<std::string> SettingsFileWarnings(std::string_view iniText) {
  std::vector<std::string> warnings;
  bool mainSeen = false;
  for (const std::string& section : IniSections(iniText)) {
    if (EqualsNoCase(section, kSettingsSection)) mainSeen = true;
    else warnings.push_back("section [" + section + "] is not read (the settings are in [" + kSettingsSection + "])");
  }
  if (!mainSeen) warnings.push_back(std::string("no section [") + kSettingsSection + "]: no key of it is read");
  std::vector<std::string> names;
  for (const SettingKey& k : SettingKeys()) names.emplace_back(k.name);
  for (const IniKeyLine& line : IniKeys(iniText)) {
    if (line.section.empty()) {
      warnings.push_back(line.key + " stands before any section and is not read");
      continue;
    }
    // Keys of other sections are skipped because the warning about their section already covers
    // them.
    if (!EqualsNoCase(line.section, kSettingsSection) || FindSettingKey(line.key)) continue;
    const std::string nearest = NearestName(line.key, names);
    warnings.push_back("unknown key " + line.key + (nearest.empty() ? "" : " (did you mean " + nearest + "?)") +
                       " is not read");
  }
  return warnings;
}

// Keys are written one at a time, so after a failure the file keeps the new values of the earlier
// keys and whatever it held for the rest.
bool WriteSettings(const Host& host, const std::string& file) {
  for (const SettingKey& k : SettingKeys()) {
    if (k.kind == KeyKind::Hidden) continue;
    // The first key that cannot be written ends the writing, without a message:
    // the window closes all the same.
    bool written = false;
    // A thrown failure leaves written false, so it ends the writing just as a result of 0 does.
    CatchFailure("", "", [&] { written = IniWrite(file, kSettingsSection, k.name, host.control(k.name)) != 0; });
    if (!written) return false;
  }
  return true;
}

}  // namespace sondrex
