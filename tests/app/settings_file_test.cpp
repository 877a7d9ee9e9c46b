#include <cstdlib>
#include <map>
#include <filesystem>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include "core/settings_file.h"
#include "core/settings.h"
#include "support/process.h"
#include "window_rig.h"

namespace sondrex::test {
namespace {

TEST(SettingsFilePath, SitsBesideTheProgramWithoutDoubledSeparator) {
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/sondrex/sondrex", "/opt/sondrex/sondrex.ini"},
      {"/opt/sondrex/sondrex.exe", "/opt/sondrex/sondrex.ini"},
      {"/sondrex", "/sondrex.ini"},
  };
  for (const auto& [program, ini] : cases) EXPECT_EQ(BesideProgram(program, ".ini"), ini) << program;
}

// An installed program's folder takes no file (not even root makes one in
// /proc): the window keeps its settings and help in the user's folder, and the
// default target folder is the home folder.
TEST(SettingsFile, ProgramInAFolderNotWritableKeepsThemInTheUsersFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "the user's folder comes from XDG_CONFIG_HOME here; the Windows installer test covers Program Files";
#endif
  TempDir dir;
  const char* before = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = before ? before : "";
  SetEnv("XDG_CONFIG_HOME", dir.file("config"));
  {
    MainWindowOptions o;
    o.programFile = "/proc/sondrex";
    o.systemLangId = kLangEng;
    o.shellOpen = [](const std::string&) { return true; };
    o.messageBox = [](const std::string&, const std::string&) {};
    MainWindow w(std::move(o));
    EXPECT_EQ(w.settingsFile(), dir.file("config") + "/sondrex/sondrex.ini");
    EXPECT_EQ(w.helpFile(), dir.file("config") + "/sondrex/sondrex.txt");
    EXPECT_EQ(w.host().control("TargetPath"), QDir::homePath().toStdString() + "/");
    w.close();
    EXPECT_TRUE(FileExists(w.settingsFile()));
  }
  if (before)
    SetEnv("XDG_CONFIG_HOME", saved);
  else
    UnsetEnv("XDG_CONFIG_HOME");
}

TEST(SettingsFile, FirstRunShowsBuiltInValues) {
  WindowRig rig;
  auto w = rig.open();
  Host& h = w->host();
  for (const SettingKey& k : SettingKeys()) {
    if (k.kind != KeyKind::Text && k.kind != KeyKind::CheckBox) continue;
    if (std::string(k.name) == "TargetPath") continue;
    EXPECT_EQ(h.control(k.name), k.builtIn) << k.name;
  }
  EXPECT_EQ(h.control("TargetPath"), rig.dir.path() + "/");
  EXPECT_EQ(h.control("EhoSens"), "0");
  EXPECT_EQ(h.control("UseEho"), "2");
  EXPECT_EQ(w->langId(), kLangEng);
  EXPECT_EQ(h.control("DefLang"), "ENG");
  EXPECT_EQ(h.status(), " * button '???' opens mini help file");
}

TEST(SettingsFile, WrittenAtCloseAndReadBackRestoresEveryField) {
  WindowRig rig;
  std::map<std::string, std::string> typed = {
      {"Source", "/data/lake.sl2"}, {"TargetPath", "/data/out/"}, {"TargetName", "lake"},
      {"DepthMP", "0x1100"},        {"MaxDiff", "250"},           {"DistDiff", "5"},
      {"MaxGrad", "7"},             {"DepthDiff", "20"},          {"DepthSm", "-15"},
      {"DefLvl", "900"},            {"DefSlp", "150"},            {"ScanSkip", "10"},
      {"ScanCut", "900"},           {"DucerX", "-40"},            {"DucerY", "120"},
      {"MaxSide", "30"},            {"MaxProc", "75"},            {"EhoSens", "-20"},
      {"MakeCut", "1"},             {"HideCut", "2"},             {"SaveGraf", "1"},
      {"UseBeep", "1"},             {"UseDcm", "0"},              {"UseMet", "1"},
      {"UseRev", "1"},              {"UseHead", "0"},             {"UseXYZ", "1"},
      {"UseUTM", "1"},              {"MakeGraf", "1"}};
  {
    auto w = rig.open();
    for (const auto& [k, v] : typed) w->host().setControl(k, v);
    Child<QRadioButton>(*w, "UseTyp9")->click();
    QComboBox* box = Child<QComboBox>(*w, "boxLang");
    box->setCurrentIndex(box->findText("DEU"));
    emit box->activated(box->currentIndex());
    ASSERT_TRUE(w->close());
  }
  const std::string file = ReadFile(rig.settingsPath());
  EXPECT_NE(file.find("UseEho=9\r\n"), std::string::npos);
  EXPECT_NE(file.find("DefLang=DEU\r\n"), std::string::npos);
  EXPECT_LT(file.find("Source="), file.find("MakeGraf="));
  EXPECT_EQ(file.rfind("[Main]\r\nSource=", 0), 0u);

  auto w = rig.open();
  for (const auto& [k, v] : typed) EXPECT_EQ(w->host().control(k), v) << k;
  EXPECT_EQ(w->host().control("UseEho"), "2") << "every start selects Downscan";
  EXPECT_TRUE(Child<QRadioButton>(*w, "UseTyp2")->isChecked());
  EXPECT_EQ(w->langId(), kLangDeu);
  EXPECT_EQ(w->host().status(), " * Die Taste ??? ruft den Programmkurzzübersicht auf");
}

// A folder where the settings file belongs: the writing stops without a
// message and the window closes.
TEST(SettingsFile, FileThatCannotBeWrittenClosesWithoutMessages) {
  WindowRig rig;
  auto w = rig.open();
  std::filesystem::create_directory(rig.settingsPath());
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(rig.messageBoxes.empty()) << rig.messageBoxes.size() << " boxes, first: " << rig.messageBoxes[0];
  EXPECT_TRUE(std::filesystem::is_empty(rig.settingsPath()));
}

// A settings file the user may not write stays as it is, also through a
// rename over it, and the window closes without a word.
TEST(SettingsFile, ReadOnlyFileIsNotReplacedAtClose) {
  WindowRig rig;
  auto w = rig.open();
  const std::string kept = "[Main]\r\nDistDiff=7\r\n";
  WriteFile(rig.settingsPath(), kept);
  namespace fs = std::filesystem;
  fs::permissions(rig.settingsPath(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_TRUE(w->close());
  fs::permissions(rig.settingsPath(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(rig.messageBoxes.empty()) << rig.messageBoxes.size() << " boxes, first: " << rig.messageBoxes[0];
  EXPECT_EQ(ReadFile(rig.settingsPath()), kept);
}

// A value its control refuses is named with its key, and the keys after it
// still apply: one bad line loses no other setting.
TEST(SettingsFile, MissingUseBeepIsNamedAndTheKeysAfterItApply) {
  WindowRig rig;
  rig.systemLang = kLangRus;
  WriteFile(rig.settingsPath(), SettingsText({{"DistDiff", "7"}, {"MakeCut", "1"}, {"UseDcm", "0"},
                                              {"UseUTM", "1"}, {"EhoSens", "-30"}, {"DefLang", "DEU"}},
                                             "UseBeep"));
  auto w = rig.open();
  Host& h = w->host();
  EXPECT_EQ(h.control("DistDiff"), "7");
  EXPECT_EQ(h.control("MakeCut"), "1");
  EXPECT_EQ(h.control("UseBeep"), "0") << "its built-in value";
  EXPECT_EQ(h.control("UseDcm"), "0") << "read after the refused key";
  EXPECT_EQ(h.control("UseUTM"), "1");
  EXPECT_EQ(h.control("EhoSens"), "-30");
  EXPECT_EQ(w->langId(), kLangDeu) << "the stored DEU is reached";
  EXPECT_EQ(Child<QLabel>(*w, "lblSource")->text().toStdString(), "Echodaten im CSV / LOG - oder SL2 / SL3-Format");
  EXPECT_EQ(h.status(), " ! error Load: 13. Type mismatch: UseBeep is empty or missing");
}

TEST(SettingsFile, RefusedValuesAreNamedWithTheirFailure) {
  struct Case {
    std::map<std::string, std::string> values;
    const char* status;
  };
  const Case cases[] = {
      {{{"HideCut", "3"}}, " ! error Load: 380. Invalid property value: HideCut=3"},
      {{{"UseXYZ", "yes"}}, " ! error Load: 13. Type mismatch: UseXYZ=yes"},
      {{{"EhoSens", "60"}}, " ! error Load: 380. Invalid property value: EhoSens=60"},
      {{{"EhoSens", "-101"}}, " ! error Load: 380. Invalid property value: EhoSens=-101"},
      {{{"HideCut", "x"}, {"UseUTM", "7"}, {"EhoSens", "99"}},
       " ! error Load: 13. Type mismatch: HideCut=x; also UseUTM, EhoSens"},
  };
  for (const Case& c : cases) {
    WindowRig rig;
    std::map<std::string, std::string> values = c.values;
    values["DefLang"] = "DEU";
    values["UseRev"] = "1";
    WriteFile(rig.settingsPath(), SettingsText(values));
    auto w = rig.open();
    EXPECT_EQ(w->host().status(), c.status);
    EXPECT_EQ(w->host().control("UseRev"), "1") << c.status;
    EXPECT_EQ(w->langId(), kLangDeu) << c.status;
  }
}

TEST(SettingsFile, AbsentTextKeyEmptiesItsFieldAndLongValuesAreCut) {
  WindowRig rig;
  const std::string longSource = "/" + std::string(299, 'a');
  WriteFile(rig.settingsPath(), SettingsText({{"Source", longSource}, {"UseEho", "9"}}, "MaxDiff"));
  auto w = rig.open();
  EXPECT_EQ(w->host().control("Source"), longSource.substr(0, 255));
  EXPECT_EQ(w->host().control("MaxDiff"), "");
  EXPECT_EQ(w->host().control("UseEho"), "2");
  EXPECT_EQ(w->host().status(), " * button '???' opens mini help file");
}

TEST(SettingsFile, UnknownLanguageCodeIsRefused) {
  WindowRig rig;
  rig.systemLang = kLangDeu;
  WriteFile(rig.settingsPath(), SettingsText({{"DefLang", "FRA"}}));
  auto w = rig.open();
  EXPECT_EQ(w->langId(), kLangDeu);
  EXPECT_EQ(w->host().control("DefLang"), "DEU");
  EXPECT_EQ(w->host().status(), " ! Konfigurationsdatei .ini hat fehlerhafte Daten");
}

TEST(SettingsFile, EmptyLanguageBoxIsStoredEmpty) {
  WindowRig rig;
  {
    auto w = rig.open();
    QLineEdit* edit = Child<QComboBox>(*w, "boxLang")->lineEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(w->langId(), 0);
    ASSERT_TRUE(w->close());
  }
  EXPECT_NE(ReadFile(rig.settingsPath()).find("DefLang=\r\n"), std::string::npos);
}

}  // namespace
}  // namespace sondrex::test
