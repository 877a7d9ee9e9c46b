#pragma once
// The window's settings file: read into the window's controls at load,
// written back from them at close.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"

namespace sondrex {

class Host;

constexpr const char* kSettingsSection = "Main";

// A file beside the program: its folder, its name without extension, `ext`.
std::string BesideProgram(const std::string& programFile, std::string_view ext);

// The folder of the window's settings and help files: the program's own
// while a file can be made there (a copy unpacked anywhere keeps everything
// beside it, and a settings file already there stays in use), else the user's
// folder, since an installed program's folder (Program Files, /usr/bin) is not
// the user's to write. With no user folder known, the program's.
std::string SettingsFolderFor(const std::string& programDir, bool programDirWritable,
                              const std::string& userFolder);
// The program's name with `ext` in that folder for this program and user; the
// user's folder is made when it is the one taken.
std::string SettingsPath(const std::string& programFile, std::string_view ext);

// One key; on a failure a message box "ошибка IRead " code ": " description
// and the empty text.
std::string IRead(Host& host, const std::string& file, std::string_view section, std::string_view key);
// Non-zero on success; failures as IRead with "ошибка IWrite ".
int IWrite(Host& host, const std::string& file, std::string_view section, std::string_view key,
           std::string_view value);

struct SettingsLoad {
  bool failed = false;  // a value that its control refuses: the first one's failure
  int code = 0;
  std::string description;
  std::vector<std::string> refused;  // the keys of every refused value, in the order read
  std::string firstValue;            // the first refused value
  bool languageRead = false;
  std::string language;  // the stored DefLang

  // " ! error Load: " code ". " description ": " the first refused key and
  // its value, and the other refused keys
  std::string failureText() const;
};

// Whole number of a check box or scroll bar value as the window converts it.
// Throws Failure: 13 not a number, 6 beyond 16 bits.
int WholeNumber(std::string_view text, NumberReader read);

// The value a check box or the scroll bar takes from a text, as the load
// converts it. Throws the load's Failure when the control refuses it (380
// beyond its range: 0 to 2, or -100 to 50).
std::string ControlValue(KeyKind kind, std::string_view text, NumberReader read);

// Text keys as they stand, then the check boxes, then the contrast; a value
// that its control refuses leaves that control at its value and the reading
// goes on, so one bad line does not lose the settings after it. The language
// code is handed back, not set.
SettingsLoad ReadSettings(Host& host, const std::string& file, NumberReader read);

// A value of a settings file that the window refuses.
struct SettingsRefusal {
  std::string key;
  std::string value;
  int code = 0;
  std::string description;
  std::string reason;  // in words: "not a number", "a check box takes 0 or 1"

  // " ! error Load: " code ". " description, as the window shows it
  std::string failureText() const;
};

// The keys that settings-file text has, over the controls' current values
// (the command line's --settings): text keys as they stand, check boxes and
// the contrast as the load converts them, DefLang when it names a language;
// a key the text lacks keeps its value. The first value that --set would
// refuse too (SettingValueProblem) is handed back; the keys before it are set.
std::optional<SettingsRefusal> ReadSettingsOver(Host& host, std::string_view iniText, NumberReader read);

// What settings-file text holds that no reading takes: sections other than
// "Main" (or none at all), keys that are no setting (with the key a typo most
// likely meant). One line of warning each.
std::vector<std::string> SettingsFileWarnings(std::string_view iniText);

// Every key of section "Main" in the table's order, from the controls
// (UseEho: the channel, DefLang: the language box's text). Stops at the first
// key that cannot be written and returns false, showing nothing.
bool WriteSettings(const Host& host, const std::string& file);

}  // namespace sondrex
