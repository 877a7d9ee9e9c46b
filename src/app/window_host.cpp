/*
 * Carries a job's requests to the window's widgets and hands their values back as text. Settings
 * travel by control name: the widget's type decides how its value is written and read, while
 * UseEho goes through the channel state instead. Jobs share the window's thread, so processEvents
 * and sleepMs let clicks and repaints in while a job is still on the stack. Flags such as
 * busyPointer_ and diagramShown_ live in MainWindow and are changed here directly.
 */
#include "app/window_host.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <cstdlib>

#include "app/main_window.h"
#include "app/picture_box.h"
#include "core/controls.h"
#include "qtimage/graph_snapshot.h"

namespace sondrex {

namespace {

// Check-box values as the settings file keeps them: 0 clear, 1 ticked, 2 greyed.
int CheckValue(Qt::CheckState state) {
  switch (state) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
  }
}

// The inverse of CheckValue; a number other than 1 or 2 clears the box, and so does text without a
// number, which atoi reads as 0.
Qt::CheckState CheckState(int value) {
  switch (value) {
    case 1: return Qt::Checked;
    case 2: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
  }
}

}  // namespace

std::string WindowHost::control(std::string_view name) const {
  if (name == ctl::UseEho) return std::to_string(w_.flags_.Channel);
  // A null widget fails each cast below, so it reads as the empty text, as does a widget of
  // another type.
  QWidget* c = w_.namedControl(name);
  if (auto* e = qobject_cast<QLineEdit*>(c)) return e->text().toStdString();
  if (auto* b = qobject_cast<QCheckBox*>(c)) return std::to_string(CheckValue(b->checkState()));
  if (auto* s = qobject_cast<QScrollBar*>(c)) return std::to_string(s->value());
  if (auto* box = qobject_cast<QComboBox*>(c)) return box->currentText().toStdString();
  return "";
}

void WindowHost::setControl(std::string_view name, const std::string& value) {
  if (name == ctl::UseEho) {
    w_.chooseChannel(std::atoi(value.c_str()));
    return;
  }
  QWidget* c = w_.namedControl(name);
  if (auto* e = qobject_cast<QLineEdit*>(c)) {
    e->setText(QString::fromStdString(value));
  } else if (auto* b = qobject_cast<QCheckBox*>(c)) {
    const Qt::CheckState state = CheckState(std::atoi(value.c_str()));
    // Only a greyed value leaves the third state on; for 0 and 1 it is switched off, so that the
    // user's clicks just alternate between clear and ticked.
    b->setTristate(state == Qt::PartiallyChecked);
    b->setCheckState(state);
  } else if (auto* s = qobject_cast<QScrollBar*>(c)) {
    s->setValue(std::atoi(value.c_str()));
  } else if (qobject_cast<QComboBox*>(c)) {
    // A combo box is taken to be the language box: the value goes through restoreLanguage, and its
    // result is not passed on to the caller.
    w_.restoreLanguage(value);
  }
}

// Read from the bar at each call, so a move the user makes during a job shows in the next value.
int WindowHost::echoContrast() const { return w_.ehoSens_->value(); }

std::string WindowHost::status() const { return w_.att_->text().toStdString(); }

void WindowHost::setStatus(const std::string& text) { w_.att_->setText(QString::fromStdString(text)); }

void WindowHost::processEvents() {
  // A call 5 ms after the last served round returns at once, one after 15 ms serves events again.
  // Callers can therefore ask from a tight loop, but must not count on each call reaching the
  // widgets.
  if (sinceEvents_.isValid() && sinceEvents_.elapsed() < kEventPaceMs) return;
  QApplication::processEvents();
  sinceEvents_.restart();
}

void WindowHost::sleepMs(int ms) {
  if (ms <= 0) return;
  // A local event loop waits without blocking the window, so slots can run and change its state
  // before this returns. A zero or negative wait returns without serving events.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void WindowHost::beep() { QApplication::beep(); }

bool WindowHost::askYesNo(const std::string& text, const std::string& title) {
  if (w_.options_.askYesNo) return w_.options_.askYesNo(text, title);
  QMessageBox box(QMessageBox::Question, QString::fromStdString(title), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, &w_);
  // The buttons speak the window's language, not the toolkit's.
  for (auto [button, word] : {std::pair{QMessageBox::Yes, Msg::WordYes}, std::pair{QMessageBox::No, Msg::WordNo}})
    if (!w_.messages_[word].empty()) box.button(button)->setText(QString::fromStdString(w_.messages_[word]));
  return box.exec() == QMessageBox::Yes;
}

void WindowHost::messageBox(const std::string& text, const std::string& title) {
  if (w_.options_.messageBox) {
    w_.options_.messageBox(text, title);
    return;
  }
  QMessageBox::information(&w_, QString::fromStdString(title), QString::fromStdString(text));
}

void WindowHost::setBusyPointer(bool busy) {
  // Qt stacks override cursors, and each one needs its own restore. Without this check, two busy
  // calls followed by one idle call would leave the wait cursor showing.
  if (busy == w_.busyPointer_) return;
  w_.busyPointer_ = busy;
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void WindowHost::setSettingsLocked(bool locked) { w_.setSettingsLocked(locked); }

void WindowHost::setStartEnabled(bool enabled) { w_.btnGO_->setEnabled(enabled); }

void WindowHost::setRunButtons(bool enabled) {
  // A job ended while paused would leave the resume caption behind; resetting it here lets the
  // next job start with the pause caption.
  if (!enabled) w_.runSet_->setText(MainWindow::kPauseCaption);
  w_.runSet_->setEnabled(enabled);
  w_.runEnd_->setEnabled(enabled);
}

void WindowHost::clearJobViews() {
  // The pictures are about to be wiped, so they no longer count as showing the offset diagram. The
  // CRS and HED pictures are left as they are.
  w_.diagramShown_ = false;
  w_.spd_->clear();
  w_.smpl_->clear();
  w_.echo_->clear();
  w_.metr_->clear();
}

void WindowHost::repaint() { w_.content_->repaint(); }

// The window keeps ownership of the surfaces. BMP has no picture box and is drawn off screen.
Surface* WindowHost::surface(Picture picture) {
  switch (picture) {
    case Picture::ECHO: return &w_.echo_->surface();
    case Picture::SMPL: return &w_.smpl_->surface();
    case Picture::METR: return &w_.metr_->surface();
    case Picture::CRS: return &w_.crs_->surface();
    case Picture::HED: return &w_.hed_->surface();
    case Picture::BMP: return &w_.bmp_;
  }
  return nullptr;
}

// Takes the three pictures as they stand at the call and returns the bytes of a bitmap file;
// writing them is left to the caller.
std::string WindowHost::graphBitmap() {
  return BitmapFileBytes(GraphSnapshot(w_.echo_->image(), w_.smpl_->image(), w_.metr_->image()));
}

}  // namespace sondrex
