// Messages, text encodings, whole-file writing and the settings file.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/ini.h"
#include "core/messages.h"
#include "core/text_file.h"
#include "support/test_host.h"

namespace sondrex::test {
namespace {

TEST(MessageTable, ThreeLanguages) {
  const struct {
    int32_t lang;
    const char* done;
    const char* filesCreated;
  } cases[] = {
      {kLangRus, " * выполнено", " файлы успешно созданы, выбрано точек "},
      {kLangEng, " * done", " files successfully created, selected points "},
      {kLangDeu, " * Ausgeführt", " Dateien erfolgreich erstellt, ... Punkte gewählt "},
  };
  for (const auto& c : cases) {
    MessageTable m(c.lang);
    EXPECT_EQ(m[Msg::Done], c.done);
    EXPECT_EQ(m[Msg::FilesCreated], c.filesCreated);
    EXPECT_EQ(m.langId(), c.lang);
  }
  EXPECT_EQ(MessageTable(kLangEng)[Msg::HelpHint], " * button '???' opens mini help file");
  EXPECT_EQ(MessageTable(kLangEng)[Msg::SpeedUnit], " km/h ");
  EXPECT_EQ(MessageTable(kLangRus).ducerWidth(), -95);
  EXPECT_EQ(MessageTable(kLangEng).ducerWidth(), -70);
}

// The NMEA point file's header has the six ";" columns of its lines in every language.
TEST(MessageTable, PointFileHeaderHasSixColumns) {
  for (const int32_t lang : {kLangRus, kLangEng, kLangDeu}) {
    const std::string header = MessageTable(lang)[Msg::TxtHeader];
    EXPECT_EQ(std::count(header.begin(), header.end(), ';'), 5) << header;
  }
  EXPECT_EQ(MessageTable(kLangDeu)[Msg::TxtHeader],
            "Länge;Breite;Tiefe,m;Abweichung,m;Satelliten,Stk.;Genauigkeit HDOP,m");
}

TEST(MessageTable, OtherLanguageChangesNothing) {
  MessageTable m(kLangDeu);
  EXPECT_FALSE(m.apply(1036));
  EXPECT_EQ(m[Msg::Done], " * Ausgeführt");
  MessageTable empty;
  EXPECT_FALSE(empty.apply(0));
  EXPECT_EQ(empty[Msg::Done], "");
  EXPECT_EQ(MessageTable::langIdFromCode("DEU"), kLangDeu);
  EXPECT_EQ(MessageTable::langIdFromCode("EN"), 0);
}

TEST(TextEncoding, WindowsCodePages) {
  EXPECT_EQ(EncodeText("Глубина,м", TextEncoding::Cp1251), "\xC3\xEB\xF3\xE1\xE8\xED\xE0,\xEC");
  EXPECT_EQ(EncodeText("Ёё№", TextEncoding::Cp1251), "\xA8\xB8\xB9");
  EXPECT_EQ(EncodeText("Länge €", TextEncoding::Cp1252), "L\xE4nge \x80");
  EXPECT_EQ(EncodeText("Länge", TextEncoding::Cp1251), "L?nge");
  EXPECT_EQ(DecodeText("\xC3\xEB\xF3\xE1\xE8\xED\xE0", TextEncoding::Cp1251), "Глубина");
  EXPECT_EQ(MapCodePage(kLangRus), TextEncoding::Cp1251);
  EXPECT_EQ(MapCodePage(kLangDeu), TextEncoding::Cp1252);
}

TEST(WriteF, WritesTheTextAndALineEnd) {
  TempDir dir;
  TestHost host;
  EXPECT_EQ(WriteF(host, dir.file("a.txt"), "one\r\ntwo"), 1);
  EXPECT_EQ(ReadFile(dir.file("a.txt")), "one\r\ntwo\r\n");
  EXPECT_EQ(WriteF(host, dir.file("a.txt"), ""), 1);
  EXPECT_EQ(ReadFile(dir.file("a.txt")), "\r\n");
  EXPECT_EQ(WriteF(host, dir.file("r.plt"), "Глубина", TextEncoding::Cp1251), 1);
  EXPECT_EQ(ReadFile(dir.file("r.plt")), "\xC3\xEB\xF3\xE1\xE8\xED\xE0\r\n");
  EXPECT_EQ(host.status(), "");
}

TEST(WriteF, FailureIsReportedOnTheStatusLine) {
  TempDir dir;
  TestHost host;
  EXPECT_EQ(WriteF(host, dir.file("missing/a.txt"), "x"), 0);
  EXPECT_EQ(host.status(), "ошибка WriteF: 76. Path not found");
  // Beside the status: the file and the system's reason.
  EXPECT_EQ(host.notes, std::vector<std::string>{dir.file("missing/a.txt") + ": No such file or directory"});
}

TEST(IniFile, ReadAndWriteLikeTheProfileFunctions) {
  TempDir dir;
  const std::string ini = dir.file("sondrex.ini");
  EXPECT_EQ(IniRead(ini, "Main", "Source"), "");
  ASSERT_NE(IniWrite(ini, "Main", "Source", "C:\\data\\lake.sl2"), 0);
  ASSERT_NE(IniWrite(ini, "Main", "DistDiff", "5"), 0);
  ASSERT_NE(IniWrite(ini, "Main", "distdiff", "7"), 0);  // replaced in place, the key spelt as before
  EXPECT_EQ(ReadFile(ini), "[Main]\r\nSource=C:\\data\\lake.sl2\r\nDistDiff=7\r\n");
  EXPECT_EQ(IniRead(ini, "main", "DISTDIFF"), "7");
  EXPECT_EQ(IniRead(ini, "Other", "DistDiff"), "");

  WriteFile(ini, "; comment\r\n[Other]\r\nKey=1\r\n\r\n[Main]\r\n Key = two words \r\n");
  EXPECT_EQ(IniRead(ini, "Main", "key"), "two words");
  ASSERT_NE(IniWrite(ini, "Other", "New", "x"), 0);
  EXPECT_EQ(ReadFile(ini), "; comment\r\n[Other]\r\nKey=1\r\nNew=x\r\n\r\n[Main]\r\n Key = two words \r\n");
}

TEST(IniFile, LongValuesAreCut) {
  TempDir dir;
  const std::string ini = dir.file("s.ini");
  const std::string longValue(300, 'a');
  IniWrite(ini, "Main", "Source", longValue);
  EXPECT_EQ(IniRead(ini, "Main", "Source"), std::string(255, 'a'));
  std::string cyrillic, cut;
  for (int i = 0; i < 300; ++i) cyrillic += "я";
  for (int i = 0; i < 255; ++i) cut += "я";
  IniWrite(ini, "Main", "Source", cyrillic);
  EXPECT_EQ(IniRead(ini, "Main", "Source"), cut);  // characters, not bytes
}

}  // namespace
}  // namespace sondrex::test
