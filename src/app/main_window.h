#pragma once
// The program's window `Main`: echogram pictures and job buttons on the left,
// the settings panel on the right, the status line `Att` below. A thin shell:
// the jobs see it through Host and StartHost.
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/offset_diagram.h"
#include "app/shell.h"
#include "core/job_state.h"
#include "core/messages.h"
#include "core/start.h"
#include "qtimage/qt_surface.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace Ui {
class MainWindowForm;
}

namespace sondrex {

class Host;
class OziApi;
class PictureBox;
class WindowHost;

struct MainWindowOptions {
  // The program's own file; the settings and help files sit beside it, or in
  // the user's folder when the program's folder is not writable.
  std::string programFile;
  std::string settingsFile;  // empty: SettingsPath(programFile, ".ini")
  std::string helpFile;      // empty: SettingsPath(programFile, ".txt")
  // 0: taken from the system locale.
  int32_t systemLangId = 0;
  int32_t userLangId = 0;
  std::function<std::unique_ptr<OziApi>()> loadOzi;  // empty: the real library
  std::shared_ptr<Dialogs> dialogs;                  // empty: Qt's dialogs
  ShellOpener shellOpen;                             // empty: the desktop's association
  std::function<bool(const std::string& text, const std::string& title)> askYesNo;     // empty: a question box
  std::function<void(const std::string& text, const std::string& title)> messageBox;  // empty: a message box
  std::optional<JobTable> jobs;                      // empty: the real jobs
};

class MainWindow : public QWidget {
  Q_OBJECT
public:
  explicit MainWindow(MainWindowOptions options = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  Host& host();
  JobFlags& flags() { return flags_; }
  const MessageTable& messages() const { return messages_; }
  int32_t langId() const { return langId_; }
  const std::string& settingsFile() const { return settingsFile_; }
  const std::string& helpFile() const { return helpFile_; }
  const OffsetDiagram& offsetDiagram() const { return diagram_; }
  float ducerAcross() const { return ducerAcross_; }  // metres
  float ducerAlong() const { return ducerAlong_; }    // metres
  uint32_t resyncSignature() const { return resyncSignature_; }
  bool jobRunning() const;
  int twipsToPixels(int twips) const;
  PictureBox* picture(const QString& name) const;
  // The language box given a text as a user types it: the language applies.
  void typeLanguage(const std::string& code);

  static constexpr int kWideTwips = 11700;
  static constexpr int kNarrowTwips = 6230;

protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  friend class WindowHost;

  // RunSet's captions: pause while a job runs, resume while it waits.
  static constexpr const char* kPauseCaption = "II";
  static constexpr const char* kResumeCaption = ">>";

  void buildControls();
  void startSequence();
  void applyLanguage();
  void languageChosen();
  void languageEdited(const QString& text);
  bool restoreLanguage(const std::string& code);
  void chooseChannel(int channel);
  void offsetChanged();
  void drawOffsetDiagram();
  void switchUseRad();
  void foldPanel();
  // MakeGraf off: SaveGraf cleared and locked with the snapshot button.
  void applyDisplayRule(bool on);
  void startClicked();
  void sourceClicked();
  void targetClicked();
  void helpClicked();
  void viewOziClicked(bool checked);
  void snapshotClicked();
  void mapClicked();
  void setSettingsLocked(bool locked);

  QWidget* namedControl(std::string_view name) const;
  std::string programDir() const;

  MainWindowOptions options_;
  std::unique_ptr<WindowHost> host_;
  std::unique_ptr<Ui::MainWindowForm> ui_;  // the controls' places, from main_window.ui
  std::string settingsFile_;
  std::string helpFile_;
  std::shared_ptr<Dialogs> dialogs_;
  JobTable jobs_;

  JobSettings settings_;
  JobFlags flags_;
  MessageTable messages_;
  int32_t langId_ = 0;
  int32_t systemLangId_ = 0;
  int32_t userLangId_ = 0;
  int osMajor_ = 0;
  int osMinor_ = 0;

  std::unique_ptr<OziApi> ozi_;
  bool oziOpened_ = false;
  float ducerAcross_ = 0;
  float ducerAlong_ = 0;
  uint32_t resyncSignature_ = 0;
  OffsetDiagram diagram_;
  bool busyPointer_ = false;
  bool diagramShown_ = false;  // the pictures show the offset diagram, not a job's image

  std::map<std::string, QWidget*, std::less<>> controls_;
  QWidget* content_ = nullptr;
  QLabel* att_ = nullptr;
  QPushButton* btnGO_ = nullptr;
  QPushButton* runSet_ = nullptr;
  QPushButton* runEnd_ = nullptr;
  QPushButton* frmSize_ = nullptr;
  QComboBox* boxLang_ = nullptr;
  QButtonGroup* useTyp_ = nullptr;
  QCheckBox* useRad_ = nullptr;
  QCheckBox* viewOzi_ = nullptr;
  JobContext* runningJob_ = nullptr;  // while a start click runs its job
  QLabel* lblCrsHed_ = nullptr;
  QLabel* lblUseRad_ = nullptr;
  QLineEdit* spd_ = nullptr;
  QScrollBar* ehoSens_ = nullptr;
  PictureBox* echo_ = nullptr;
  PictureBox* smpl_ = nullptr;
  PictureBox* metr_ = nullptr;
  PictureBox* crs_ = nullptr;
  PictureBox* hed_ = nullptr;
  // The hidden picture that snapshots are put together in.
  QtSurface bmp_{PictureSize(Picture::BMP).width, PictureSize(Picture::BMP).height};
};

}  // namespace sondrex
