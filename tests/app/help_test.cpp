/*
 * Checks the help text at two levels: HelpText() with fixed system values, where whole strings can
 * be compared, and the help button, which writes that text to a file and passes its path to the
 * shell. The rig records the opened paths and can refuse to open them, so no real program starts.
 */
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "app/help_text.h"
#include "window_rig.h"

namespace sondrex::test {
namespace {

// The two language ids differ on purpose of the check: swapped fields would show in the expected
// line.
HelpSystemInfo Info() {
  HelpSystemInfo i;
  i.osMajor = 6;
  i.osMinor = 1;
  i.systemLangId = 1049;
  i.userLangId = 1033;
  i.fontName = "Tahoma";
  i.charset = 204;
  return i;
}

// The values of Info() as the text prints them, with no line end after the last one.
const char* kSystemLines =
    "Windows version: 6.1\r\nSystem/User lang: 1049/1033\r\nSoft Font/Charset: Tahoma/204";

TEST(HelpText, UnknownLanguageHoldsOnlyTheSystemLines) {
  // Neither 0 nor 1036 has a block of its own, so the text begins with the three line ends that
  // otherwise follow a block.
  EXPECT_EQ(HelpText(0, Info()), std::string("\r\n\r\n\r\n") + kSystemLines);
  EXPECT_EQ(HelpText(1036, Info()), std::string("\r\n\r\n\r\n") + kSystemLines);
}

TEST(HelpText, LanguageBlocks) {
  struct Case {
    int32_t lang;
    const char* first;
    const char* marker;
  };
  const Case cases[] = {
      {kLangEng, "Converter CSV data from sounders Sondrex v21\r\n", "\r\n* what already works:\r\n"},
      {kLangRus, "Конвертер CSV данных с эхолотов Sondrex v21,\r\n", "\"Порог разницы расчетной глубины, см\""},
      {kLangDeu, "CSV-Erzeugung aus Echolotdaten mit Sondrex v21,\r\n", "\r\nHinweis:\r\n"},
  };
  for (const Case& c : cases) {
    const std::string text = HelpText(c.lang, Info());
    // rfind from position 0 can match only at the start, so this is a test of the prefix.
    EXPECT_EQ(text.rfind(c.first, 0), 0u) << c.lang;
    EXPECT_NE(text.find(c.marker), std::string::npos) << c.lang;
    // Every dated entry of the history, in order.
    size_t at = 0;
    for (const char* date : {"12.05.13 ", "24.10.13 ", "24.02.14 ", "29.11.15 ", "13.02.16 ", "25.05.16 ",
                             "15.06.16 ", "30.10.16 ", "08.11.16 ", "22.10.18 ", "11.11.19 ", "15.11.19 ",
                             "04.12.19 "}) {
      // The CR LF in front ties the date to the start of a line, and searching on from the last
      // hit makes an entry out of order fail.
      const size_t found = text.find(std::string("\r\n") + date, at);
      ASSERT_NE(found, std::string::npos) << c.lang << " " << date;
      at = found + 1;
    }
    // Three line ends after the block's last line, then the system lines.
    const std::string tail = std::string("\r\n\r\n\r\n") + kSystemLines;
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    const std::string block = text.substr(0, text.size() - tail.size());
    ASSERT_GE(block.size(), 3u);
    // The block keeps its own CR LF apart from the three in the tail, and the character before it
    // must not end another line, so no blank line hides at the block's end.
    EXPECT_EQ(block.substr(block.size() - 2), "\r\n");
    EXPECT_NE(block[block.size() - 3], '\n') << "the block's last line is text";
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "CR LF line ends";
  }
  // German list items carry a leading "- ".
  EXPECT_NE(HelpText(kLangDeu, Info()).find("\r\n- Tiefenkorrektur in Zentimetern\r\n"), std::string::npos);
}

TEST(HelpButton, WritesTheFileBesideTheProgramAndOpensIt) {
  WindowRig rig;
  auto w = rig.open();
  QComboBox* box = Child<QComboBox>(*w, "boxLang");
  QPushButton* help = Child<QPushButton>(*w, "btnHelp");
  struct Case {
    const char* code;
    const char* first;
    const char* font;
  };
  const Case cases[] = {
      {"RUS", "Конвертер", "Soft Font/Charset: Tahoma/204\r\n"},
      {"DEU", "CSV-Erzeugung", "Soft Font/Charset: Tahoma/0\r\n"},
      {"ENG", "Converter", "Soft Font/Charset: Tahoma/0\r\n"},
  };
  for (const Case& c : cases) {
    box->setCurrentIndex(box->findText(c.code));
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so the
    // test emits it by hand.
    emit box->activated(box->currentIndex());
    help->click();
    const std::string first = ReadFile(rig.helpPath());
    EXPECT_EQ(first.rfind(c.first, 0), 0u) << c.code;
    // The file adds a CR LF after the system lines. The charset follows the chosen language: 204
    // for Russian, 0 for the other two.
    EXPECT_EQ(first.substr(first.size() - std::string(c.font).size()), c.font) << c.code;
    help->click();
    EXPECT_EQ(ReadFile(rig.helpPath()), first) << "pressed twice, the same file";
  }
  // Three languages with two presses each: every press opens the file again, even when its text
  // has not changed.
  ASSERT_EQ(rig.shellOpened.size(), 6u);
  EXPECT_EQ(rig.shellOpened.back(), rig.helpPath());

  // No language: only the system lines.
  QLineEdit* edit = box->lineEdit();
  // Empties the box by keyboard, so the window sees an edit as a user would make it.
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  help->click();
  EXPECT_EQ(ReadFile(rig.helpPath()).rfind("\r\n\r\n\r\nWindows version: ", 0), 0u);
}

TEST(HelpButton, NoAssociatedProgramShowsWhereTheFileIs) {
  const std::pair<int32_t, std::string> cases[] = {{kLangEng, " * no program opens the help file: "},
                                                   {kLangRus, " * нет программы для файла справки: "},
                                                   {kLangDeu, " * kein Programm öffnet die Hilfedatei: "}};
  for (const auto& [lang, text] : cases) {
    WindowRig rig;
    // The shell refuses, yet the file must still be written, because the status line sends the
    // user to its path. Both rig fields are set before the window opens.
    rig.shellAnswer = false;
    rig.systemLang = lang;
    auto w = rig.open();
    Child<QPushButton>(*w, "btnHelp")->click();
    EXPECT_TRUE(FileExists(rig.helpPath()));
    EXPECT_EQ(w->host().status(), text + rig.helpPath()) << lang;
  }
}

}  // namespace
}  // namespace sondrex::test
