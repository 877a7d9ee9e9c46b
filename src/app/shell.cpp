/*
 * Asks the user for files and folders, picks a default target folder, opens files through the
 * desktop and loads the layout's font. OpenDialog and FolderSel work on any Dialogs object and
 * turn the standard exceptions it throws into a status text on the Host. OpenPath gathers the
 * facts about the machine and leaves the choice to OpenPathFor, which decides from its arguments
 * alone.
 */
#include "app/shell.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLocale>
#include <QUrl>
#include <QDir>
#include <QApplication>

#include <filesystem>

#include "core/host.h"
#include "platform/files.h"
#include "core/messages.h"
#include "base/failure.h"
#include "base/text.h"

namespace sondrex {

namespace {

constexpr char kSeparator = std::filesystem::path::preferred_separator;

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::string QtDialogs::openFile(const std::string& title, const std::string& initialName,
                                const std::string& qtFilter) {
  return QFileDialog::getOpenFileName(nullptr, Q(title), Q(initialName), Q(qtFilter)).toStdString();
}

std::optional<std::string> QtDialogs::chooseFolder(const std::string& title, const std::string& start) {
  const QString dir = QFileDialog::getExistingDirectory(QApplication::activeWindow(), Q(title), Q(start));
  // Qt reports cancel as an empty string; it has to become nullopt here, or FolderSel would take
  // it for a chosen folder and drop its start folder.
  if (dir.isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(dir).toStdString();
}

std::vector<std::string> QtDialogs::openFiles(const std::string& title, const std::string& qtFilter) {
  std::vector<std::string> files;
  for (const QString& f : QFileDialog::getOpenFileNames(QApplication::activeWindow(), Q(title), QString(), Q(qtFilter)))
    files.push_back(QDir::toNativeSeparators(f).toStdString());
  return files;
}

// Example: "Sonar,*.sl2;*.SL2" gives "Sonar (*.sl2 *.SL2)", since the second pattern was already
// added as the upper-case form of the first. Without a comma there is no pattern list and the
// filter admits every file.
std::string DialogFilter(std::string_view filter) {
  const size_t comma = filter.find(',');
  if (filter.empty() || comma == std::string_view::npos) return "  (*)";
  const std::string description(filter.substr(0, comma));
  std::string patterns;
  std::string_view rest = filter.substr(comma + 1);
  while (!rest.empty()) {
    const size_t semi = rest.find(';');
    const std::string p(rest.substr(0, semi));
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    if (p.empty()) continue;
    std::string lower = p, upper = p;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& v : {p, lower, upper}) {
      // The spaces around both sides make this compare whole patterns: "*.sl" is still added when
      // "*.sl2" is already listed.
      if ((" " + patterns + " ").find(" " + v + " ") != std::string::npos) continue;
      if (!patterns.empty()) patterns += ' ';
      patterns += v;
    }
  }
  return description + " (" + patterns + ")";
}

std::string OpenDialog(Host& host, Dialogs& dialogs, std::string_view initialName, std::string_view filter) {
  std::string chosen;
  // A throw leaves `chosen` empty, so failure and cancel return the same empty text; only the
  // status line tells them apart.
  const std::string failure = CatchFailure("ошибка OpenDialog: ", ". ", [&] {
    chosen = dialogs.openFile(kOpenDialogTitle, std::string(Trim(initialName)), DialogFilter(filter));
  });
  if (!failure.empty()) host.setStatus(failure);
  // Only a full path counts; a bare name left in the box is no choice.
  if (chosen.find(kSeparator) == std::string::npos) return "";
  return chosen;
}

std::string FolderSel(Host& host, Dialogs& dialogs, const std::string& start, const std::string& title) {
  // Starting from `start` makes cancel and failure alike keep the caller's folder.
  std::string result = start;
  const std::string failure = CatchFailure("ошибка FolderSel: ", ". ", [&] {
    if (auto chosen = dialogs.chooseFolder(title, start)) result = *chosen;
  });
  if (!failure.empty()) host.setStatus(failure);
  return result;
}

std::string WithTrailingSeparator(std::string path) {
  if (path.empty() || path.back() != kSeparator) path += kSeparator;
  return path;
}

// Without a known home folder the program's folder is used even if it is not writable. On Linux,
// "/opt/app" not writable with home "/home/u" gives "/home/u/".
std::string OpenPathFor(const std::string& programDir, const std::string& homeDir, bool programDirWritable) {
  return WithTrailingSeparator(programDirWritable || homeDir.empty() ? programDir : homeDir);
}

std::string OpenPath(const std::string& programDir) {
  // On Windows the folder of the newest Explorer window comes first.
  const std::string explorer = ExplorerFolder();
  if (!explorer.empty()) return WithTrailingSeparator(explorer);
  return OpenPathFor(programDir, QDir::toNativeSeparators(QDir::homePath()).toStdString(),
                     FolderWritable(programDir));
}

bool DesktopOpen(const std::string& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path))); }

// `opener` must hold a function, as calling an empty one throws std::bad_function_call; a default
// has to be filled in beforehand.
void ShellOpen(Host& host, const MessageTable& msg, const ShellOpener& opener, const std::string& path) {
  if (!opener(path)) host.setStatus(msg[Msg::UnknownFileType]);
}

bool EnsureTahoma(const std::string& programDir) {
  const QString family = QStringLiteral("Tahoma");
  if (QFontDatabase::families().contains(family)) return true;
  const std::filesystem::path dirs[] = {programDir, "/usr/share/wine/fonts"};
  for (const auto& dir : dirs)
    for (const char* file : {"tahoma.ttf", "tahomabd.ttf"}) {
      // With an error_code, a missing folder or file counts as false instead of throwing, and the
      // search goes on.
      std::error_code ec;
      if (std::filesystem::is_regular_file(dir / file, ec))
        QFontDatabase::addApplicationFont(QString::fromStdString((dir / file).string()));
    }
  // Asking the database again, not counting files found, keeps a file that Qt could not load from
  // passing for the font.
  return QFontDatabase::families().contains(family);
}

int32_t LangIdFromLocale(const QLocale& locale) {
  switch (locale.language()) {
    case QLocale::Russian: return kLangRus;
    case QLocale::German: return kLangDeu;
    default: return kLangEng;
  }
}

}  // namespace sondrex
