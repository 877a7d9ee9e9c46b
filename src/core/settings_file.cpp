#include "core/settings_file.h"

#include <cmath>
#include <filesystem>

#include "core/controls.h"
#include "core/host.h"
#include "core/ini.h"
#include "core/messages.h"
#include "base/failure.h"
#include "platform/files.h"

namespace sondrex {

namespace {

struct Range {
  int low;
  int high;
};

Range ControlRange(KeyKind kind) { return kind == KeyKind::ScrollBar ? Range{-100, 50} : Range{0, 2}; }

}  // namespace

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
  if (folder == programDir) return BesideProgram(programFile, ext);
  std::error_code ec;
  std::filesystem::create_directories(FsPath(folder), ec);  // a failure shows when the file is written
  return Utf8Path(FsPath(folder) / program.stem()) + std::string(ext);
}

std::string IRead(Host& host, const std::string& file, std::string_view section, std::string_view key) {
  std::string value;
  const std::string failure = CatchFailure("ошибка IRead ", ": ", [&] { value = IniRead(file, section, key); });
  if (!failure.empty()) host.messageBox(failure, "sondrex");
  return value;
}

int IWrite(Host& host, const std::string& file, std::string_view section, std::string_view key,
           std::string_view value) {
  int written = 0;
  const std::string failure =
      CatchFailure("ошибка IWrite ", ": ", [&] { written = IniWrite(file, section, key, value); });
  if (!failure.empty()) host.messageBox(failure, "sondrex");
  return written;
}

std::string SettingsLoad::failureText() const {
  return FailureText(" ! error Load: ", code, ". ", description);
}

int WholeNumber(std::string_view text, NumberReader read) {
  double v = 0;
  if (!read(text, v)) throw Failure(kFailTypeMismatch, "Type mismatch");
  const double r = std::nearbyint(v);  // ties to even
  if (r < -32768 || r > 32767) throw Failure(kFailOverflow, "Overflow");
  return static_cast<int>(r);
}

std::string ControlValue(KeyKind kind, std::string_view text, NumberReader read) {
  const int v = WholeNumber(text, read);
  const Range range = ControlRange(kind);
  if (v < range.low || v > range.high) throw Failure(kFailInvalidPropertyValue, "Invalid property value");
  return std::to_string(v);
}

SettingsLoad ReadSettings(Host& host, const std::string& file, NumberReader read) {
  SettingsLoad result;
  try {
    for (const SettingKey& k : SettingKeys())
      if (k.kind == KeyKind::Text) host.setControl(k.name, IRead(host, file, kSettingsSection, k.name));
    for (KeyKind kind : {KeyKind::CheckBox, KeyKind::ScrollBar}) {
      for (const SettingKey& k : SettingKeys()) {
        if (k.kind != kind) continue;
        host.setControl(k.name, ControlValue(kind, IRead(host, file, kSettingsSection, k.name), read));
      }
    }
    result.language = IRead(host, file, kSettingsSection, ctl::DefLang);
    result.languageRead = true;
  } catch (const std::exception&) {
    const Failure f = CaughtFailure();
    result.failed = true;
    result.code = f.code();
    result.description = f.what();
  }
  return result;
}

std::string SettingsRefusal::failureText() const { return FailureText(" ! error Load: ", code, ". ", description); }

std::optional<SettingsRefusal> ReadSettingsOver(Host& host, std::string_view iniText, NumberReader read) {
  for (KeyKind kind : {KeyKind::Text, KeyKind::CheckBox, KeyKind::ScrollBar, KeyKind::Language}) {
    for (const SettingKey& k : SettingKeys()) {
      if (k.kind != kind) continue;
      const std::optional<std::string> value = IniFind(iniText, kSettingsSection, k.name);
      if (!value) continue;
      if (kind == KeyKind::Text) {
        host.setControl(k.name, *value);
      } else if (kind == KeyKind::Language) {
        if (!value->empty() && MessageTable::langIdFromCode(*value) == 0)
          return SettingsRefusal{k.name, *value, kFailInvalidPropertyValue, "Invalid property value"};
        host.setControl(k.name, *value);
      } else {
        try {
          host.setControl(k.name, ControlValue(kind, *value, read));
        } catch (const Failure& f) {
          return SettingsRefusal{k.name, *value, f.code(), f.what()};
        }
      }
    }
  }
  return std::nullopt;
}

bool WriteSettings(const Host& host, const std::string& file) {
  for (const SettingKey& k : SettingKeys()) {
    if (k.kind == KeyKind::Hidden) continue;
    // The first key that cannot be written ends the writing, without a message:
    // the window closes all the same.
    bool written = false;
    CatchFailure("", "", [&] { written = IniWrite(file, kSettingsSection, k.name, host.control(k.name)) != 0; });
    if (!written) return false;
  }
  return true;
}

}  // namespace sondrex
