/*
 * Switches a window between its languages and checks what the user then sees: captions, tooltips,
 * message texts, the status line, the offset diagram and the buttons of a question box. Every test
 * opens its own window through a WindowRig and changes the language at the boxLang combo box, with
 * Choose or by typing. The language persists in the window, so the order of choices within a test
 * matters: later checks build on the language set before them.
 */
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/captions.h"
#include "window_rig.h"

namespace sondrex::test {
namespace {

// Qt does not emit activated when code sets the index, so the signal is sent by hand once the
// index is in place. The code must equal an entry's text: findText gives -1 for anything else,
// which would deselect the box.
void Choose(MainWindow& w, const char* code) {
  QComboBox* box = Child<QComboBox>(w, "boxLang");
  box->setCurrentIndex(box->findText(code));
  emit box->activated(box->currentIndex());
}

std::string Caption(MainWindow& w, const char* label) {
  return Child<QLabel>(w, label)->text().toStdString();
}

std::string Tip(MainWindow& w, const char* name) {
  return Child<QWidget>(w, name)->toolTip().toStdString();
}

// Labels and text boxes all carry the character set of the language.
void ExpectCharset(MainWindow& w, int charset) {
  int seen = 0;
  for (QWidget* c : w.findChildren<QWidget*>()) {
    if (!qobject_cast<QLabel*>(c) && !qobject_cast<QLineEdit*>(c)) continue;
    // Labels and line edits without a name, and Att, are neither compared nor counted.
    if (c->objectName().isEmpty() || c->objectName() == "Att") continue;
    ++seen;
    EXPECT_EQ(c->property("charset").toInt(), charset) << c->objectName().toStdString();
  }
  // Without this floor the check would pass even if the loop found no widget to compare.
  EXPECT_GT(seen, 40);
}

TEST(Languages, ChoosingAnEntrySwitchesCaptionsTooltipsAndMessages) {
  WindowRig rig;
  auto w = rig.open();
  ASSERT_EQ(w->langId(), kLangEng);
  // Kept from before the first switch, because in German the translated tip goes to lblUseDcm
  // while the box itself must still show this text.
  const std::string englishDcmTip = Tip(*w, "UseDcm");
  ASSERT_EQ(englishDcmTip, "Round depth to decimeters instead of centimeters");

  Choose(*w, "DEU");
  EXPECT_EQ(w->langId(), kLangDeu);
  EXPECT_EQ(Caption(*w, "lblSource"), "Echodaten im CSV / LOG - oder SL2 / SL3-Format");
  EXPECT_EQ(Tip(*w, "btnGO"), "Datenverarbeitung starten");
  EXPECT_EQ(Caption(*w, "lblScanTo"), "bis");
  EXPECT_EQ(w->messages()[Msg::Done], " * Ausgeführt");
  EXPECT_EQ(w->host().status(), " * Die Taste ??? ruft den Programmkurzzübersicht auf");
  EXPECT_EQ(Tip(*w, "lblUseDcm"), "Tiefe auf Dezimeter statt Zentimeter Runden");
  EXPECT_EQ(Tip(*w, "UseDcm"), englishDcmTip) << "the box keeps its tooltip in German";
  EXPECT_EQ(w->messages().ducerWidth(), -95);
  ExpectCharset(*w, 0);

  Choose(*w, "RUS");
  EXPECT_EQ(Caption(*w, "lblDepthSm"), "Корректировка глубины (можно в минус), см");
  EXPECT_EQ(Tip(*w, "UseDcm"), "Округлять глубины до дециметров вместо сантиметров");
  EXPECT_EQ(w->messages()[Msg::AbortedByUser], " * обработка прервана пользователем");
  ExpectCharset(*w, 204);

  // The channel buttons and the symbols read the same in every language.
  EXPECT_EQ(Child<QAbstractButton>(*w, "UseTyp5")->text().toStdString(), "Sidescan");
  EXPECT_EQ(Child<QPushButton>(*w, "btnGO")->text().toStdString(), "!!!");
}

TEST(Languages, EveryCaptionRowReachesItsControl) {
  WindowRig rig;
  auto w = rig.open();
  for (int32_t lang : {kLangRus, kLangEng, kLangDeu}) {
    // The temporary string lives until Choose returns, so the pointer from c_str stays valid for
    // the whole call.
    Choose(*w, std::string(MessageTable::codeFromLangId(lang)).c_str());
    for (const CaptionRow& r : CaptionTable()) {
      // The target depends on the language as well as on the row: the German decimeter tip sits on
      // lblUseDcm, the Russian one on UseDcm.
      QWidget* c = w->findChild<QWidget*>(QString::fromUtf8(std::string(CaptionTarget(r, lang)).c_str()));
      ASSERT_NE(c, nullptr) << r.control;
      const std::string shown = r.property == CaptionProperty::Caption
                                    ? qobject_cast<QLabel*>(c)->text().toStdString()
                                    : c->toolTip().toStdString();
      EXPECT_EQ(shown, r.text(lang)) << r.control << " in " << lang;
    }
  }
}

TEST(Languages, TypingIntoTheBox) {
  WindowRig rig;
  auto w = rig.open();
  Choose(*w, "DEU");
  QLineEdit* edit = Child<QComboBox>(*w, "boxLang")->lineEdit();

  // "EN" matches no entry: the current language is applied once more.
  w->host().setStatus(" something else");
  // With everything selected the first key replaces the old text, so the box holds "E" and then
  // "EN", not "DEUEN".
  edit->selectAll();
  QTest::keyClicks(edit, "EN");
  EXPECT_EQ(w->langId(), kLangDeu);
  // The id would read German in either case; the marker text being replaced is what proves that
  // the language was applied again.
  EXPECT_EQ(w->host().status(), " * Die Taste ??? ruft den Programmkurzzübersicht auf");

  // Completing it to "ENG" selects English.
  QTest::keyClicks(edit, "G");
  EXPECT_EQ(w->langId(), kLangEng);
  EXPECT_EQ(Caption(*w, "lblSource"), "Source file in formats CSV / LOG or SL2 / SL3");

  // An empty box applies nothing and leaves the language's texts in force.
  w->host().setStatus(" kept");
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  // The id drops to 0 while the messages and captions stay English, so langId alone does not tell
  // which texts are shown.
  EXPECT_EQ(w->langId(), 0);
  EXPECT_EQ(w->host().status(), " kept");
  EXPECT_EQ(w->messages()[Msg::Done], " * done");
  EXPECT_EQ(Caption(*w, "lblSource"), "Source file in formats CSV / LOG or SL2 / SL3");
}

TEST(Languages, ChangingTheLanguageRedrawsTheTransducerWord) {
  WindowRig rig;
  auto w = rig.open();
  Choose(*w, "RUS");
  bool found = false;
  for (const DiagramOp& op : w->offsetDiagram().ops) {
    if (op.kind == DiagramOp::Text && op.colour == kWinBlue) {
      EXPECT_EQ(op.text, "Датчик");
      // The word starts 95 to the left of 256, at x = 161.
      EXPECT_EQ(op.a.x, 256 - 95);
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST(Languages, TheReadersQuestionAnswersInTheWindowsLanguage) {
  const struct {
    const char* code;
    const char* yes;
    const char* no;
  } cases[] = {{"RUS", "Да", "Нет"}, {"ENG", "Yes", "No"}, {"DEU", "Ja", "Nein"}};
  for (const auto& c : cases) {
    WindowRig rig;
    rig.askYesNo = nullptr;  // the window's own box
    auto w = rig.open();
    Choose(*w, c.code);
    std::string yes, no;
    // Queued before the question is asked, because askYesNo blocks until its box is answered. The
    // timer fires in the box's own event loop, reads both button texts and clicks No, which ends
    // the call with false.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      yes = box->button(QMessageBox::Yes)->text().toStdString();
      no = box->button(QMessageBox::No)->text().toStdString();
      box->button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(w->host().askYesNo("No scans of the selected channel up to scan 9000. Go on?", "sondrex")) << c.code;
    EXPECT_EQ(yes, c.yes) << c.code;
    EXPECT_EQ(no, c.no) << c.code;
  }
}

}  // namespace
}  // namespace sondrex::test
