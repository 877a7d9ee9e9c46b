/*
 * Runs the program's main window: it builds the form's controls, restores the settings and turns
 * clicks and typing into calls on the jobs. Controls are found by name through controls_, which
 * buildControls fills before startSequence restores settings through host_. Start runs its job
 * inside the click handler, while other buttons leave requests in flags_ for that job. The
 * language id decides the captions, the messages_ texts and the word on the offset diagram. A
 * disabled Start button stands for a running job, and closeEvent then asks for a stop instead of
 * closing.
 */
#include "app/main_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QOperatingSystemVersion>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QScreen>
#include <QSysInfo>

#include <filesystem>

#include "app/captions.h"
#include "app/help_text.h"
#include "app/image_window.h"
#include "app/key_filter.h"
#include "app/picture_box.h"
#include "app/window_host.h"
#include "core/settings_file.h"
#include "core/channels.h"
#include "core/controls.h"
#include "core/host.h"
#include "core/ozi_link.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "echogram/snapshots.h"
#include "formats/wpt_writer.h"
#include "base/failure.h"
#include "formats/sl_layout.h"
#include "jobs/all_jobs.h"
#ifdef SONDREX_WITH_MAPS
#include "core/modules.h"
#endif
#include "ozi/ozi_api.h"
#include "platform/files.h"
#include "ui_main_window.h"

namespace sondrex {

namespace {

constexpr const char* kTitle = "sondrex v22";
// Both values are kept as the "charset" property of labels and line edits; helpClicked reads it
// back for the help file.
constexpr int kCyrillicCharset = 204;
constexpr int kWesternCharset = 0;

// Takes UTF-8 with an explicit length, so the view needs no terminating zero.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QFont ControlFont(bool bold) {
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSizeF(8.25);
  f.setBold(bold);
  return f;
}

// An unknown minor version comes from Qt as a negative number and is reported as 0. In the kernel
// fallback toInt also gives 0 for a part that is not a plain number.
void OsVersion(int& major, int& minor) {
  const QOperatingSystemVersion v = QOperatingSystemVersion::current();
  if (v.type() != QOperatingSystemVersion::Unknown && v.majorVersion() >= 0) {
    major = v.majorVersion();
    minor = v.minorVersion() < 0 ? 0 : v.minorVersion();
    return;
  }
  // Elsewhere the kernel's version stands in, "6.1.0-18-amd64" as 6.1.
  const QStringList parts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
  major = parts.size() > 0 ? parts[0].toInt() : 0;
  minor = parts.size() > 1 ? parts[1].toInt() : 0;
}

}  // namespace

// Empty options take their defaults here. programFile has to be settled first, because the
// settings path, the help path and programDir() derive from it. host_ is created before the
// controls exist, so it can set them only once buildControls has filled controls_.
MainWindow::MainWindow(MainWindowOptions options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      host_(std::make_unique<WindowHost>(*this)),
      ui_(std::make_unique<Ui::MainWindowForm>()) {
  if (options_.programFile.empty()) options_.programFile = QCoreApplication::applicationFilePath().toStdString();
  settingsFile_ = options_.settingsFile.empty() ? SettingsPath(options_.programFile, ".ini") : options_.settingsFile;
  helpFile_ = options_.helpFile.empty() ? SettingsPath(options_.programFile, ".txt") : options_.helpFile;
  dialogs_ = options_.dialogs ? options_.dialogs : std::make_shared<QtDialogs>();
  if (!options_.shellOpen) options_.shellOpen = DesktopOpen;
  if (!options_.loadOzi) options_.loadOzi = LoadOziApi;
  jobs_ = options_.jobs ? *options_.jobs : AllJobs();
  // An id of 0 means not given: the system language then comes from the locale, and the user
  // language follows the system one.
  systemLangId_ = options_.systemLangId ? options_.systemLangId : LangIdFromLocale(QLocale::system());
  userLangId_ = options_.userLangId ? options_.userLangId : systemLangId_;
  OsVersion(osMajor_, osMinor_);

  // The layout is made for Tahoma's metrics; where no font of that family is
  // found, a narrow sans keeps the captions nearest to their room.
  static const bool tahoma = [this] {
    // Runs once per process, as the substitution holds for the whole application. It has to come
    // before buildControls, which creates the fonts.
    if (EnsureTahoma(programDir())) return true;
    QFont::insertSubstitutions("Tahoma", {"Liberation Sans", "Arial", "DejaVu Sans Condensed"});
    return false;
  }();
  (void)tahoma;
  setObjectName("Main");
  setWindowTitle(kTitle);
  // A fixed size: there is nothing to show in a maximised window.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  buildControls();
  startSequence();
}

// The override cursor belongs to the application, not to the window, so it would outlive a window
// destroyed while the busy pointer is on.
MainWindow::~MainWindow() {
  if (busyPointer_) QApplication::restoreOverrideCursor();
}

Host& MainWindow::host() { return *host_; }

// The Start button's enabled state is the only record of a running job. closeEvent and mapClicked
// rely on it, so disabling the button for another reason would block closing and the map.
bool MainWindow::jobRunning() const { return !btnGO_->isEnabled(); }

// 1440 twips make an inch; adding 720, half the divisor, rounds to the nearest pixel for sizes
// that are not negative. At 96 dpi, 1000 twips give (96000 + 720) / 1440 = 67.
int MainWindow::twipsToPixels(int twips) const {
  const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  return (twips * dpi + 720) / 1440;
}

// Gives nullptr both for an unknown name and for a control that is not a picture.
PictureBox* MainWindow::picture(const QString& name) const {
  return qobject_cast<PictureBox*>(namedControl(name.toStdString()));
}

// Gives nullptr for an unknown name. Several callers use the result unchecked, so renaming a
// control in the form means renaming it in the tables and literals that look it up.
QWidget* MainWindow::namedControl(std::string_view name) const {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second;
}

std::string MainWindow::programDir() const {
  return Utf8Path(FsPath(options_.programFile).parent_path());
}

// The order matters: the name map first, then fonts and values that go through it, and the signal
// connections last, so that filling in the built-in values sets off no handler of this window.
void MainWindow::buildControls() {
  // The places of the controls are the form's; what they do and say is set here.
  content_ = new QWidget(this);
  ui_->setupUi(content_);
  // Names starting with "qt_" belong to helper widgets Qt creates inside its own controls; they
  // are not part of the form.
  for (QWidget* w : content_->findChildren<QWidget*>())
    if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
      controls_[w->objectName().toStdString()] = w;
  // The language box also answers to its settings key, so lookups by that name reach it. Loops
  // over controls_ may therefore meet the same widget twice.
  controls_[ctl::DefLang] = ui_->boxLang;

  for (auto& [name, w] : controls_) {
    // Push buttons must be tested first: they are abstract buttons as well and would otherwise get
    // the plain font of the second branch.
    if (qobject_cast<QPushButton*>(w) || qobject_cast<QComboBox*>(w))
      w->setFont(ControlFont(true));
    else if (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w))
      w->setFont(ControlFont(false));
  }
  echo_ = ui_->ECHO;
  smpl_ = ui_->SMPL;
  metr_ = ui_->METR;
  crs_ = ui_->CRS;
  hed_ = ui_->HED;
  const std::pair<PictureBox*, Picture> pictures[] = {
      {echo_, Picture::ECHO}, {smpl_, Picture::SMPL}, {metr_, Picture::METR}, {crs_, Picture::CRS}, {hed_, Picture::HED}};
  for (const auto& [box, which] : pictures) {
    // Texts on the pictures (the diagram's words) keep the layout's metrics too.
    box->setFont(PictureFont());
    box->setPixels(PictureSize(which));
  }
  // The same width as the folded window, so folding leaves exactly this panel in view.
  ui_->leftPanel->setFixedWidth(twipsToPixels(kNarrowTwips));

  btnGO_ = ui_->btnGO;
  runSet_ = ui_->RunSet;
  runEnd_ = ui_->RunEnd;
  frmSize_ = ui_->FrmSize;
  runSet_->setText(kPauseCaption);
  runSet_->setEnabled(false);
  runEnd_->setEnabled(false);
  lblCrsHed_ = ui_->lblCrsHed;
  lblCrsHed_->installEventFilter(this);
  spd_ = ui_->SPD;
  ehoSens_ = ui_->EhoSens;
  boxLang_ = ui_->boxLang;
  // Without this the box would complete a half-typed code by itself, while languageEdited is meant
  // to react to what was really typed.
  boxLang_->setCompleter(nullptr);

#ifndef SONDREX_WITH_MAPS
  // Without the map layer there is nothing for the MAP button to do.
  controls_.erase("btnMap");
  // The map entry is gone by now, so later loops over controls_ cannot reach the deleted button.
  delete ui_->btnMap;
  ui_->btnMap = nullptr;
#else
  connect(ui_->btnMap, &QPushButton::clicked, this, [this] { mapClicked(); });
#endif

  // The button ids are the channel codes, so a click hands its code straight to chooseChannel. The
  // form must hold a radio button "UseTyp" plus the code for every entry of kChannels.
  useTyp_ = new QButtonGroup(this);
  for (const ChannelInfo& channel : kChannels) {
    auto* r = qobject_cast<QRadioButton*>(namedControl("UseTyp" + std::to_string(channel.code)));
    r->setText(Q(channel.button));
    useTyp_->addButton(r, channel.code);
  }

  for (QCheckBox* b : content_->findChildren<QCheckBox*>())
    // A greyed box that the user clicks becomes a plain two-state box again.
    connect(b, &QCheckBox::clicked, b, [b] {
      if (b->checkState() != Qt::PartiallyChecked) b->setTristate(false);
    });
  // A check box's caption is a label beside it: a click on it toggles the box,
  // and it greys with its box (locked during a job, or by the display rule).
  for (const char* box : {ctl::MakeCut, ctl::HideCut, ctl::SaveGraf, ctl::UseBeep, ctl::UseDcm, ctl::UseRev,
                          ctl::UseHead, ctl::UseXYZ, ctl::UseUTM, ctl::MakeGraf, ctl::ViewOzi}) {
    // Box and label find each other through two properties that eventFilter reads: "checkBox" on
    // the label for clicks, "caption" on the box for greying. The label's name has to be "lbl"
    // plus the box's name.
    const std::string caption = std::string("lbl") + box;
    QWidget* l = namedControl(caption);
    l->setProperty("checkBox", QString::fromUtf8(box));
    l->installEventFilter(this);
    QWidget* b = namedControl(box);
    b->setProperty("caption", Q(caption));
    b->installEventFilter(this);
  }
  viewOzi_ = ui_->ViewOzi;
  useRad_ = ui_->UseRad;
  lblUseRad_ = ui_->lblUseRad;
  // The hidden option's caption is the same in every language.
  lblUseRad_->setText(Q(MessageTable(kLangEng)[Msg::TrackCourseHeading]));
  att_ = ui_->Att;

  // The content keeps its full width; folding narrows the window over it.
  content_->setFixedWidth(twipsToPixels(kWideTwips));
  content_->adjustSize();
  content_->move(0, 0);
  // Only the height is fixed here; startSequence and foldPanel set the width.
  setFixedHeight(content_->height());

  // Only fields with a character set or a length limit get the filter; KeyAllowed and
  // TypedLengthLimit look the same table up again by the control's name.
  for (const SettingKey& k : SettingKeys())
    if (k.number && (k.number->typed || k.number->typedLength > 0)) namedControl(k.name)->installEventFilter(this);

  // Built-in values, kept where no settings file says otherwise.
  for (const SettingKey& k : SettingKeys())
    if (k.kind == KeyKind::Text || k.kind == KeyKind::CheckBox || k.kind == KeyKind::ScrollBar)
      host_->setControl(k.name, k.builtIn);

  // The item data carries the language id, which restoreLanguage and languageChosen read back.
  boxLang_->addItem("RUS", kLangRus);
  boxLang_->addItem("ENG", kLangEng);
  boxLang_->addItem("DEU", kLangDeu);
  // Adding the first item selects it, so the choice is cleared again: startSequence takes an empty
  // box to mean that no language was restored.
  boxLang_->setCurrentIndex(-1);
  boxLang_->setEditText("");

  // Russian until a language is applied.
  for (const CaptionRow& r : CaptionTable()) {
    // Rows naming a control the form lacks are skipped, which also covers a button removed from
    // the build.
    QWidget* w = namedControl(r.control);
    if (!w) continue;
    if (r.property == CaptionProperty::Caption) {
      if (auto* l = qobject_cast<QLabel*>(w)) l->setText(Q(r.rus));
    } else {
      w->setToolTip(Q(r.rus));
    }
  }
  for (auto& [name, w] : controls_)
    if (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w)) w->setProperty("charset", kCyrillicCharset);

  connect(btnGO_, &QPushButton::clicked, this, [this] { startClicked(); });
  // The flag and the caption are flipped separately, so code that resets one has to reset the
  // other, or the button would announce the opposite of what it does.
  connect(runSet_, &QPushButton::clicked, this, [this] {
    flags_.PauseRequest = !flags_.PauseRequest;
    runSet_->setText(runSet_->text() == kPauseCaption ? kResumeCaption : kPauseCaption);
  });
  connect(runEnd_, &QPushButton::clicked, this, [this] { flags_.StopRequest = true; });
  // Pressing a mark button replaces a mark request that no point has taken yet; requests do not
  // queue up.
  connect(ui_->WPT, &QPushButton::clicked, this, [this] { flags_.WaypointRequest = static_cast<int32_t>(WptKind::Relief); });
  connect(ui_->MakeScrn, &QPushButton::clicked, this, [this] { snapshotClicked(); });
  connect(ui_->WPF, &QPushButton::clicked, this, [this] { flags_.WaypointRequest = static_cast<int32_t>(WptKind::Fish); });
  connect(frmSize_, &QPushButton::clicked, this, [this] { foldPanel(); });
  connect(ui_->btnHelp, &QPushButton::clicked, this, [this] { helpClicked(); });
  connect(ui_->btnSource, &QPushButton::clicked, this, [this] { sourceClicked(); });
  connect(ui_->btnTargetPath, &QPushButton::clicked, this, [this] { targetClicked(); });
  // The signal is clicked, not toggled: setChecked from the settings or from code does not emit
  // it, so restoring a ticked box does not load the library.
  connect(viewOzi_, &QCheckBox::clicked, this, [this](bool checked) { viewOziClicked(checked); });
  // Cropping runs without drawing; the user may tick the display again.
  QCheckBox* makeCut = ui_->MakeCut;
  QCheckBox* makeGraf = ui_->MakeGraf;
  connect(makeGraf, &QCheckBox::clicked, this, [this](bool on) { applyDisplayRule(on); });
  // setChecked emits no clicked signal, so the display rule is applied by hand after the box is
  // cleared.
  connect(makeCut, &QCheckBox::clicked, this, [this, makeGraf](bool on) {
    if (!on) return;
    makeGraf->setChecked(false);
    applyDisplayRule(false);
  });
  connect(useTyp_, &QButtonGroup::idClicked, this, [this](int id) { chooseChannel(id); });
  // Like textEdited below, activated comes only from the user. Code that changes the language box
  // has to call the handlers itself, as typeLanguage does.
  connect(boxLang_, &QComboBox::activated, this, [this](int) { languageChosen(); });
  connect(boxLang_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) { languageEdited(t); });
  // textChanged also fires for values set by code, so reading offsets from the settings file
  // redraws the diagram as well.
  for (QLineEdit* e : {ui_->DucerX, ui_->DucerY})
    connect(e, &QLineEdit::textChanged, this, [this] { offsetChanged(); });
}

// The language starts as the system's and is replaced by the one in the settings file, if that
// holds a known code. Captions and messages are applied after that, and status texts about the
// loading come last.
void MainWindow::startSequence() {
  langId_ = systemLangId_;
  setFixedWidth(twipsToPixels(kWideTwips));
  frmSize_->setText("<<");

  SettingsLoad load;
  bool languageRefused = false;
  if (!std::filesystem::is_regular_file(FsPath(settingsFile_))) {
    // With no settings file yet, results go to the program's own folder.
    host_->setControl(ctl::TargetPath, OpenPath(programDir()));
    ehoSens_->setValue(0);
  } else {
    load = ReadSettings(*host_, settingsFile_, ReadNumberAnyPoint);
    if (load.languageRead) languageRefused = !restoreLanguage(load.language);
  }
  // Restoring the box emitted no click, so the controls that depend on it are brought into line
  // here.
  applyDisplayRule(host_->checked(ctl::MakeGraf));

  chooseChannel(kDefaultChannel);
  // A language that is not in the list leaves the box empty; applyLanguage then returns early and
  // the captions stay Russian, as buildControls set them.
  if (boxLang_->currentText().isEmpty()) {
    const int index = boxLang_->findData(langId_);
    if (index >= 0) boxLang_->setCurrentIndex(index);
  }
  if (langId_ == 0) langId_ = systemLangId_;
  applyLanguage();
  ehoSens_->setRange(kContrastLow, kContrastHigh);
  ehoSens_->setPageStep(10);

  // Has to follow applyLanguage, which writes its own hint to the status line and would cover the
  // failure. The message is by then in the chosen language too.
  if (load.failed)
    host_->setStatus(load.failureText());
  else if (languageRefused)
    host_->setStatus(messages_[Msg::ConfigErroneous]);
  drawOffsetDiagram();
}

// Returns false only for a code that is not empty and not in the list; the box and langId_ then
// stay as they were. The match respects case: "ENG" is accepted, "eng" refused.
bool MainWindow::restoreLanguage(const std::string& code) {
  if (code.empty()) {
    boxLang_->setCurrentIndex(-1);
    boxLang_->setEditText("");
    return true;
  }
  const int index = boxLang_->findText(Q(code), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) return false;
  boxLang_->setCurrentIndex(index);
  langId_ = boxLang_->itemData(index).toInt();
  return true;
}

// For an id outside the three languages only the charset property changes; captions, messages and
// status keep their texts.
void MainWindow::applyLanguage() {
  const int charset = langId_ == kLangRus ? kCyrillicCharset : kWesternCharset;
  for (auto& [name, w] : controls_)
    if (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w)) w->setProperty("charset", charset);
  if (langId_ != kLangRus && langId_ != kLangEng && langId_ != kLangDeu) return;

  for (const CaptionRow& r : CaptionTable()) {
    // The row's text may belong on another control in some languages, so the target is asked for
    // per language instead of using r.control.
    QWidget* w = namedControl(CaptionTarget(r, langId_));
    if (!w) continue;
    if (r.property == CaptionProperty::Caption) {
      if (auto* l = qobject_cast<QLabel*>(w)) l->setText(Q(r.text(langId_)));
    } else {
      w->setToolTip(Q(r.text(langId_)));
    }
  }
  // The 3D button keeps its built-in caption.
  for (const ChannelInfo& channel : kChannels)
    if (channel.code != 9) useTyp_->button(channel.code)->setText(Q(channel.button));

  // Must precede the status hint and the diagram, as both take their words from messages_.
  messages_.apply(langId_);
  host_->setStatus(messages_[Msg::HelpHint]);
  // The diagram carries the transducer word of the language.
  // Pictures a job drew keep their image until the next job.
  if (diagramShown_) drawOffsetDiagram();
}

void MainWindow::languageChosen() {
  const int index = boxLang_->findText(boxLang_->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) langId_ = boxLang_->itemData(index).toInt();
  if (langId_ > 0) applyLanguage();
}

// Reacts to each keystroke. Clearing the box sets langId_ to 0 and leaves the captions alone; "E"
// and "EN" then match nothing and change nothing, and "ENG" switches the language. If the text was
// not cleared first, a partial code keeps the previous language and applies it again.
void MainWindow::languageEdited(const QString& text) {
  if (text.isEmpty()) {
    langId_ = 0;
    return;
  }
  const int index = boxLang_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) {
    boxLang_->setCurrentIndex(index);
    languageChosen();
  }
  if (langId_ > 0) applyLanguage();
}

// setEditText emits no textEdited signal, so the handler is called directly.
void MainWindow::typeLanguage(const std::string& code) {
  boxLang_->setEditText(Q(code));
  languageEdited(Q(code));
}

// Keeps the flag for the jobs, the resync signature and the radio button in step; an unknown code
// changes none of them. Checking the button from here emits no idClicked, so the call does not
// come back.
void MainWindow::chooseChannel(int channel) {
  if (!FindChannel(channel)) return;
  flags_.Channel = static_cast<uint8_t>(channel);
  resyncSignature_ = SlFirstSignature(static_cast<uint8_t>(channel));
  if (QAbstractButton* b = useTyp_->button(channel)) b->setChecked(true);
}

void MainWindow::offsetChanged() {
  drawOffsetDiagram();
}

void MainWindow::drawOffsetDiagram() {
  // The fields hold hundredths: "150" becomes 1.5. Text that is no number counts as 0, so a
  // half-typed value still gives a diagram.
  auto offset = [this](const char* name) {
    double v = 0;
    return ReadNumberAnyPoint(host_->control(name), v) ? static_cast<float>(v / 100) : 0.0f;
  };
  ducerAcross_ = offset(ctl::DucerX);
  ducerAlong_ = offset(ctl::DucerY);
  echo_->setScale(kDiagramScale, kDiagramScale);
  echo_->clear();
  smpl_->setScale(256, 256);
  smpl_->clear();
  metr_->setScale(100, 256);
  metr_->clear();
  diagram_ = BuildOffsetDiagram(ducerAcross_, ducerAlong_, messages_[Msg::WordDucer], messages_.ducerWidth());
  DrawOffsetDiagram(echo_->surface(), diagram_);
  // Tells applyLanguage that the picture is the diagram and may be redrawn with the new word.
  diagramShown_ = true;
}

// Flips the hidden option on a double click on the course label, whose colour shows the state. A
// partly checked box counts as on and is switched off.
void MainWindow::switchUseRad() {
  QPalette pal = lblCrsHed_->palette();
  if (useRad_->checkState() == Qt::Unchecked) {
    host_->beep();
    useRad_->setChecked(true);
    pal.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
    host_->setStatus(" ! " + lblUseRad_->text().toStdString());
  } else {
    useRad_->setChecked(false);
    pal.setColor(QPalette::WindowText, palette().color(QPalette::ButtonText));
    host_->setStatus("");
  }
  lblCrsHed_->setPalette(pal);
}

void MainWindow::applyDisplayRule(bool on) {
  auto* saveGraf = qobject_cast<QCheckBox*>(namedControl(ctl::SaveGraf));
  // Unticked before it is greyed, so a disabled box cannot keep saving switched on. Switching the
  // display on again enables the box but does not restore its tick.
  if (!on) saveGraf->setChecked(false);
  saveGraf->setEnabled(on);
  if (QWidget* makeScrn = namedControl("MakeScrn")) makeScrn->setEnabled(on);
}

// The window keeps the size it is given: only the fold changes its width.
void MainWindow::foldPanel() {
  const int wide = twipsToPixels(kWideTwips);
  // Any width other than the full one counts as folded, so startSequence has to set the full width
  // before the first click.
  if (width() != wide) {
    setFixedWidth(wide);
    frmSize_->setText("<<");
  } else {
    setFixedWidth(twipsToPixels(kNarrowTwips));
    frmSize_->setText(">>");
  }
}

void MainWindow::startClicked() {
  // The context lives on this stack frame and refers to the window's own settings, flags and
  // messages. runningJob_ points to it only while StartButton runs, which lets viewOziClicked hand
  // a newly loaded link to the job.
  JobContext ctx{*host_, settings_, flags_, messages_, ozi_.get()};
  runningJob_ = &ctx;
  StartButton(ctx, *host_, jobs_, ReadNumberAnyPoint);
  runningJob_ = nullptr;
}

// The dialog opens at the source the field holds (its folder, the file
// chosen), and Cancel keeps the field: a slip of the hand loses no path.
void MainWindow::sourceClicked() {
  const std::string chosen = OpenDialog(*host_, *dialogs_, host_->control(ctl::Source), messages_[Msg::OpenFilter]);
  if (!chosen.empty()) host_->setControl(ctl::Source, chosen);
}

void MainWindow::targetClicked() {
  const std::string failure = CatchFailure(" ! error TargetPath: ", ". ", [&] {
    // An empty field gets the program's folder first, so the folder dialog has a place to start
    // from.
    if (host_->control(ctl::TargetPath).empty()) host_->setControl(ctl::TargetPath, programDir());
    host_->setControl(ctl::TargetPath, FolderSel(*host_, *dialogs_, host_->control(ctl::TargetPath),
                                              messages_[Msg::SelectTargetFolder]));
  });
  if (!failure.empty()) host_->setStatus(failure);
}

void MainWindow::helpClicked() {
  // Failures inside come back as text for the status line, and an empty text means success. The
  // file is opened only after it was written, so the "not opened" message names a file that
  // exists.
  const std::string failure = CatchFailure(" ! error btnHelp_Click: ", ". ", [&] {
    std::error_code ec;
    // The check uses the error code and does not throw, but the removal does: an old file that
    // cannot be deleted ends up as a message on the status line.
    if (std::filesystem::is_regular_file(FsPath(helpFile_), ec)) std::filesystem::remove(FsPath(helpFile_));
    HelpSystemInfo info;
    info.osMajor = osMajor_;
    info.osMinor = osMinor_;
    info.systemLangId = systemLangId_;
    info.userLangId = userLangId_;
    QWidget* depthSm = namedControl("lblDepthSm");
    // Font and charset are read from the live label, so they reflect the language applied last.
    info.fontName = depthSm->font().family().toStdString();
    info.charset = depthSm->property("charset").toInt();
    // Where nothing opens the file, the user at least learns where it is; it is
    // written at once, also while a job runs.
    if (WriteF(*host_, helpFile_, HelpText(langId_, info), TextEncoding::System, nullptr, OutputFile::Commit::Now) &&
        !options_.shellOpen(helpFile_))
      host_->setStatus(messages_[Msg::HelpNotOpened] + helpFile_);
  });
  if (!failure.empty()) host_->setStatus(failure);
}

// The map job over the files chosen, with the window's settings for their jobs,
// into the target folder; the picture opens when the map is made.
void MainWindow::mapClicked() {
#ifdef SONDREX_WITH_MAPS
  if (jobRunning()) return;
  const std::vector<std::string> files = dialogs_->openFiles(kOpenDialogTitle, DialogFilter(messages_[Msg::OpenFilter]));
  if (files.empty()) return;
  // The module is loaded only after files were chosen, so cancelling the dialog costs nothing and
  // reports nothing.
  std::string error;
  const maps::ModuleEntries* module = maps::LoadModule(error);
  if (!module) {
    host_->beep();
    host_->setStatus(messages_[Msg::MapModuleMissing] + error);
    return;
  }
  // The fallback serves this run only; unlike targetClicked, it leaves the field empty.
  std::string targetPath = host_->control(ctl::TargetPath);
  if (targetPath.empty()) targetPath = programDir();
  JobContext ctx{*host_, settings_, flags_, messages_, nullptr};
  // Disabling Start makes jobRunning() true: closing the window during the map then becomes a stop
  // request, and a second click on the map button is ignored. The states are undone in reverse
  // order afterwards.
  host_->setStartEnabled(false);
  host_->setRunButtons(true);
  host_->setBusyPointer(true);
  runningJob_ = &ctx;
  const std::string picture =
      module->windowMap(*host_, flags_, messages_.langId(), files, targetPath, host_->control(ctl::TargetName));
  runningJob_ = nullptr;
  host_->setBusyPointer(false);
  host_->setRunButtons(false);
  host_->setStartEnabled(true);
  // Where the desktop has no viewer the picture shows here, and the status
  // line keeps what the job said.
  if (!picture.empty() && !options_.shellOpen(picture)) ShowImageWindow(this, picture);
#endif
}

// Saved at once, also while a job runs; a failure shows on the status line.
void MainWindow::snapshotClicked() {
  const std::string failure = CatchFailure(" ! error MakeScrn: ", ". ", [&] { SaveGraph(*host_, ""); });
  if (!failure.empty()) {
    host_->beep();
    host_->setStatus(failure);
  }
}

void MainWindow::viewOziClicked(bool checked) {
  if (!checked) return;
  try {
    // Loaded at the first tick and kept, so ticking the box again reuses the library.
    if (!ozi_) ozi_ = options_.loadOzi();
    // A link switched on during a job serves that job from its next point.
    if (runningJob_) runningJob_->ozi = ozi_.get();
    const OziLinkCheck check = CheckOziLink(*host_, messages_, ozi_.get());
    // Only ever set, never cleared: closeEvent has to close the link even if the box was unticked
    // since.
    if (check.opened) oziOpened_ = true;
    if (!check.on) viewOzi_->setChecked(false);
  } catch (...) {
    viewOzi_->setChecked(false);
  }
}

// The form marks the controls to lock with the property "tag" set to "s". Greying a box also greys
// its caption, through the EnabledChange branch of eventFilter.
void MainWindow::setSettingsLocked(bool locked) {
  for (auto& [name, w] : controls_)
    if (w->property("tag").toString() == "s") w->setEnabled(!locked);
}

// During a job the close is turned into a stop request and refused, so the window has to be closed
// again once the job has ended.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (jobRunning()) {
    flags_.StopRequest = true;
    event->ignore();
    return;
  }
  if (oziOpened_ && ozi_) {
    // An exception from the link is swallowed so that the settings are still written.
    try {
      ozi_->closeApi();
    } catch (...) {
    }
  }
  // A settings file that cannot be written does not keep the window open.
  WriteSettings(*host_, settingsFile_);
  event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Passes the box's state on to its label and does not consume the event, so the box still
  // repaints itself.
  if (event->type() == QEvent::EnabledChange) {
    const QString caption = watched->property("caption").toString();
    auto* box = qobject_cast<QWidget*>(watched);
    if (!caption.isEmpty() && box)
      if (QWidget* l = namedControl(caption.toStdString())) l->setEnabled(box->isEnabled());
  }
  if (watched == lblCrsHed_ && event->type() == QEvent::MouseButtonDblClick) {
    switchUseRad();
    return true;
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    // A check box's caption is a label beside it; a click on it toggles the box.
    const QString box = watched->property("checkBox").toString();
    if (!box.isEmpty()) {
      auto* b = qobject_cast<QCheckBox*>(namedControl(box.toStdString()));
      // click() rather than setChecked, so the handlers run as for a click on the box itself; a
      // greyed box ignores its caption.
      if (b && b->isEnabled()) b->click();
      return false;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!edit || key->text().isEmpty()) return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // Decoded to a full code point, so a character made of two UTF-16 units is judged as one.
    const char32_t ch = key->text().toUcs4().value(0);
    // Tab, Delete and the other control keys type no character: they keep working.
    if ((ch < 0x20 && ch != kBackspace) || ch == 0x7F) return false;
    const std::string field = edit->objectName().toStdString();
    if (!KeyAllowed(field, ch)) return true;
    const int limit = TypedLengthLimit(field);
    // Selected text is about to be replaced, so it does not count. With a limit of 5 and five
    // characters in the field, a key is dropped when nothing is selected, but kept when two are,
    // since 5 - 2 = 3. Backspace, being below 32, passes in a full field.
    if (limit > 0 && ch >= 32 && edit->text().size() - edit->selectedText().size() >= limit) return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace sondrex
