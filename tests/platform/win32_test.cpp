// The Win32 side of the platform: the private-profile functions against our
// settings file reader and writer, the ANSI code page of the text files, the
// Explorer window look-up.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/ini.h"
#include "core/text_file.h"
#include "platform/files.h"
#include "platform/win32_text.h"
#include "support/test_host.h"

namespace sondrex::test {
namespace {

std::string ProfileRead(const std::string& file, const char* section, const char* key) {
  char buffer[256] = {};
  const DWORD n = GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, file.c_str());
  return std::string(buffer, n);
}

// The same writes through both, then the same reads: the files and the answers agree.
TEST(Win32Profile, OurSettingsFileBehavesAsThePrivateProfileFunctions) {
  TempDir dir;
  const std::string ours = dir.file("ours.ini"), theirs = dir.file("theirs.ini");
  const std::string longValue(300, 'p');
  const struct {
    const char* section;
    const char* key;
    std::string value;
  } writes[] = {
      {"Main", "Source", "C:\\Lake\\lake.sl2"},
      {"Main", "DistDiff", "5"},
      {"Main", "distdiff", "7"},  // the same key whatever its case: replaced in place
      {"Other", "DistDiff", "9"},
      {"Main", "TargetPath", "D:\\out\\"},
      {"main", "UseDcm", "1"},
      {"Main", "TargetName", ""},
  };
  for (const auto& w : writes) {
    EXPECT_NE(IniWrite(ours, w.section, w.key, w.value), 0) << w.key;
    EXPECT_NE(WritePrivateProfileStringA(w.section, w.key, w.value.c_str(), theirs.c_str()), 0) << w.key;
  }
  EXPECT_EQ(ReadFile(ours), ReadFile(theirs));

  // Lines written by hand: a value longer than the 255 characters a read
  // returns, quotes, blanks around names and values, a line without "=".
  WriteFile(ours, ReadFile(ours) + "Long=" + longValue + "\r\n" + "Quoted=\"a b\"\r\nSingle='x'\r\n" +
                      "  Spaced  =  two words  \r\nno equals sign\r\n[ Blank ]\r\nKey=1\r\n");
  WriteFile(theirs, ReadFile(ours));
  for (const auto& [section, key] : {std::pair{"Main", "DISTDIFF"}, {"Main", "Source"}, {"Other", "distdiff"},
                                     {"Main", "TargetName"}, {"Main", "Absent"}, {"Nowhere", "Source"},
                                     {"MAIN", "usedcm"}, {"Other", "Quoted"}, {"Other", "Single"},
                                     {"Other", "spaced"}, {"Other", "no equals sign"}, {"Blank", "Key"}}) {
    EXPECT_EQ(IniRead(ours, section, key), ProfileRead(theirs, section, key)) << section << "/" << key;
  }
  EXPECT_EQ(IniRead(ours, "Other", "Long"), ProfileRead(theirs, "Other", "Long"));
  EXPECT_EQ(ProfileRead(theirs, "Other", "Long").size(), 255u);
  EXPECT_EQ(IniRead(ours, "Other", "Long").size(), 255u);
}

// Point files, reports and the help text: the ANSI code page, as WriteF writes them.
TEST(Win32Text, SystemTextIsTheAnsiCodePage) {
  const std::string text = "Größe глубина";
  const unsigned cp = win32::AnsiCodePage();
  if (cp != 1251 && cp != 1252) GTEST_SKIP() << "ANSI code page " << cp;
  const std::string expected = EncodeText(text, cp == 1251 ? TextEncoding::Cp1251 : TextEncoding::Cp1252);
  EXPECT_EQ(EncodeText(text, TextEncoding::System), expected);
  EXPECT_EQ(DecodeText(expected, TextEncoding::System), DecodeText(expected, cp == 1251 ? TextEncoding::Cp1251 : TextEncoding::Cp1252));
  TempDir dir;
  TestJob job;
  ASSERT_EQ(WriteF(job.host, dir.file("t.txt"), text), 1);
  EXPECT_EQ(ReadFile(dir.file("t.txt")), expected + "\r\n");
}

// Windows of the classes Explorer uses, nested as in its window, with an address.
class FakeExplorer {
public:
  FakeExplorer(const wchar_t* topClass, const wchar_t* address) {
    for (const wchar_t* name : {topClass, L"WorkerW", L"ReBarWindow32", L"ComboBoxEx32"}) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = name;
      RegisterClassW(&wc);
    }
    top_ = CreateWindowExW(0, topClass, L"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND worker = CreateWindowExW(0, L"WorkerW", L"", WS_CHILD, 0, 0, 1, 1, top_, nullptr, nullptr, nullptr);
    HWND rebar = CreateWindowExW(0, L"ReBarWindow32", L"", WS_CHILD, 0, 0, 1, 1, worker, nullptr, nullptr, nullptr);
    CreateWindowExW(0, L"ComboBoxEx32", address, WS_CHILD, 0, 0, 1, 1, rebar, nullptr, nullptr, nullptr);
  }
  ~FakeExplorer() { DestroyWindow(top_); }
  bool made() const { return top_ != nullptr; }

private:
  HWND top_ = nullptr;
};

TEST(Win32Explorer, TheAddressOfTheNewestExplorerWindow) {
  ASSERT_EQ(ExplorerFolder(), "");  // no Explorer window in a test run
  const struct {
    const wchar_t* topClass;
    const wchar_t* address;
    const char* expected;
  } cases[] = {
      {L"CabinetWClass", L"  D:\\Озеро\\2019  ", "D:\\Озеро\\2019"},
      {L"ExploreWClass", L"C:\\", "C:\\"},
      {L"CabinetWClass", L"Libraries", ""},  // a virtual place: no drive path
  };
  for (const auto& c : cases) {
    FakeExplorer window(c.topClass, c.address);
    ASSERT_TRUE(window.made());
    EXPECT_EQ(ExplorerFolder(), c.expected);
  }
}

}  // namespace
}  // namespace sondrex::test
