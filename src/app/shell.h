#pragma once
// Platform services of the window: file and folder dialogs, the default
// target folder, opening a file with its associated program, the system's
// language, the font of the layout.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "core/messages.h"

class QLocale;
class QString;

namespace sondrex {

class Host;

// The dialogs behind the source and target buttons; tests answer them.
class Dialogs {
public:
  virtual ~Dialogs() = default;
  // Full path of the chosen file, empty on cancel.
  virtual std::string openFile(const std::string& title, const std::string& initialName,
                               const std::string& qtFilter) = 0;
  // The confirmed folder, nothing on cancel.
  virtual std::optional<std::string> chooseFolder(const std::string& title, const std::string& start) = 0;
  // Full paths of the chosen files (several at once), none on cancel.
  virtual std::vector<std::string> openFiles(const std::string& title, const std::string& qtFilter) = 0;
};

class QtDialogs : public Dialogs {
public:
  std::string openFile(const std::string& title, const std::string& initialName,
                       const std::string& qtFilter) override;
  std::optional<std::string> chooseFolder(const std::string& title, const std::string& start) override;
  std::vector<std::string> openFiles(const std::string& title, const std::string& qtFilter) override;
};

// "description,pattern;pattern" as a Qt name filter "description (pattern pattern)".
// Patterns are offered in both letter cases, since file names are case-sensitive here.
std::string DialogFilter(std::string_view filter);

// Title of the source dialog, the same in every language.
constexpr const char* kOpenDialogTitle = "Выберите исходный файл:";

// The chosen file, or the empty text (also on cancel). Failures go to the
// status line as "ошибка OpenDialog: " code ". " description.
std::string OpenDialog(Host& host, Dialogs& dialogs, std::string_view initialName, std::string_view filter);
// The chosen folder, else `start`. Failures: "ошибка FolderSel: ".
std::string FolderSel(Host& host, Dialogs& dialogs, const std::string& start, const std::string& title);

// Default target folder, ending in the separator: on Windows the folder of
// the newest Explorer window when it shows a drive path; else the program's folder, or
// the home folder when the program's folder is not writable.
std::string OpenPath(const std::string& programDir);
std::string OpenPathFor(const std::string& programDir, const std::string& homeDir, bool programDirWritable);
std::string WithTrailingSeparator(std::string path);

// Opens a file with its associated program; false when none is associated.
using ShellOpener = std::function<bool(const std::string& path)>;
bool DesktopOpen(const std::string& path);
// "неизвестный тип файла..." on the status line when nothing opens the file.
void ShellOpen(Host& host, const MessageTable& msg, const ShellOpener& opener, const std::string& path);

// Makes Tahoma available: the system's, or a file of that family beside the
// program or where Debian's fonts-wine keeps its Tahoma (outside the font
// folders). False when none is found.
bool EnsureTahoma(const std::string& programDir);

// 1049 Russian, 1031 German, 1033 for every other language.
int32_t LangIdFromLocale(const QLocale& locale);

}  // namespace sondrex
