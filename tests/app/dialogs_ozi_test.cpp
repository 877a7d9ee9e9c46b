/*
 * Checks the filter and start path made for the dialogs, then what the buttons and the OziExplorer
 * box do in a window opened from a rig. The rig's dialogs return preset answers and record what
 * they were asked, so a test sets an answer, clicks, and reads both the control and the record.
 * The OziExplorer tests put a recording fake in place of the library, except the first, which runs
 * without one.
 */
#include <QCheckBox>
#include <QPushButton>

#include "app/shell.h"
#include "window_rig.h"

namespace sondrex::test {
namespace {

TEST(DialogFilter, DescriptionAndPatternsInBothCases) {
  EXPECT_EQ(DialogFilter("File CSV/LOG/TXT or SL2/SL3,*.CSV;*.LOG;*.TXT;*.SL2;*.SL3;*.MP"),
            "File CSV/LOG/TXT or SL2/SL3 (*.CSV *.csv *.LOG *.log *.TXT *.txt *.SL2 *.sl2 *.SL3 *.sl3 *.MP *.mp)");
  EXPECT_EQ(DialogFilter(""), "  (*)");
}

TEST(OpenPath, ProgramFolderOrHomeWithOneSeparator) {
  EXPECT_EQ(OpenPathFor("/opt/sondrex", "/home/u", true), "/opt/sondrex/");
  EXPECT_EQ(OpenPathFor("/opt/sondrex", "/home/u", false), "/home/u/");
  // The root already ends with a separator, so none is added.
  EXPECT_EQ(OpenPathFor("/", "/home/u", true), "/");
  TempDir dir;
  EXPECT_EQ(OpenPath(dir.path()), dir.path() + "/");
}

// The dialog opens at the source the field holds; Cancel keeps it.
TEST(SourceButton, TakesTheChosenFileOpensAtTheSourceAndKeepsItOnCancel) {
  WindowRig rig;
  auto w = rig.open();
  QPushButton* b = Child<QPushButton>(*w, "btnSource");
  w->host().setControl("Source", "");
  rig.dialogs->fileAnswer = "/data/lake.sl2";
  b->click();
  EXPECT_EQ(w->host().control("Source"), "/data/lake.sl2");
  EXPECT_EQ(rig.dialogs->lastTitle, "Выберите исходный файл:");
  EXPECT_EQ(rig.dialogs->lastFilter.rfind("File CSV/LOG/TXT or SL2/SL3 (*.CSV", 0), 0u);
  EXPECT_EQ(rig.dialogs->lastInitial, "");
  // An empty answer stands for Cancel.
  rig.dialogs->fileAnswer = "";
  b->click();
  EXPECT_EQ(rig.dialogs->lastInitial, "/data/lake.sl2");
  EXPECT_EQ(w->host().control("Source"), "/data/lake.sl2");
}

TEST(TargetButton, StartsAtTheProgramFolderAndKeepsItOnCancel) {
  WindowRig rig;
  auto w = rig.open();
  QPushButton* b = Child<QPushButton>(*w, "btnTargetPath");
  w->host().setControl("TargetPath", "");
  // No folder answer is set yet, so this click is the cancelled one; the empty field still ends up
  // with the program folder.
  b->click();
  EXPECT_EQ(rig.dialogs->lastStart, rig.dir.path());
  EXPECT_EQ(rig.dialogs->lastTitle, "Select target folder:");
  EXPECT_EQ(w->host().control("TargetPath"), rig.dir.path());
  rig.dialogs->folderAnswer = "/data/out";
  b->click();
  // The second dialog starts there again, now because the first click left that folder in the
  // field.
  EXPECT_EQ(rig.dialogs->lastStart, rig.dir.path());
  EXPECT_EQ(w->host().control("TargetPath"), "/data/out");
}

// Hands the window a recording fake and keeps a pointer to read its calls.
struct OziRig : WindowRig {
  // Null until the loader runs. The loader's caller owns the fake, so this pointer is good only as
  // long as that owner keeps it.
  RecordingOzi* ozi = nullptr;
  // Copied into the fake when the loader runs, so a test sets it before the click; 0 acts as a
  // running OziExplorer, 1 as one that is not.
  int32_t findOzi = 0;
  OziRig() {
    // Captures the rig itself, so the rig is declared before the window and outlives it.
    loadOzi = [this] {
      auto fake = std::make_unique<RecordingOzi>();
      fake->findOziResult = findOzi;
      ozi = fake.get();
      return std::unique_ptr<OziApi>(std::move(fake));
    };
  }
};

TEST(ViewOzi, AbsentLibraryUnticksTheBox) {
  WindowRig rig;
  auto w = rig.open();
  QCheckBox* box = Child<QCheckBox>(*w, "ViewOzi");
  box->click();
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(w->host().status(), " ! copy oziapi.dll in the program folder or system directory");
}

TEST(ViewOzi, RunningOziExplorerKeepsTheLinkUntilClose) {
  OziRig rig;
  auto w = rig.open();
  QCheckBox* box = Child<QCheckBox>(*w, "ViewOzi");
  box->click();
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(w->host().status(), " API v1.0 запущен OziExplorer v3.95");
  ASSERT_NE(rig.ozi, nullptr);
  ASSERT_TRUE(w->close());
  // The closing call has to be the last one recorded; the fake is read while `w` still exists.
  EXPECT_EQ(rig.ozi->calls.back().name, "oziCloseApi");
  EXPECT_EQ(ReadFile(rig.settingsPath()).find("ViewOzi"), std::string::npos) << "not kept";
}

TEST(ViewOzi, OziExplorerNotRunning) {
  OziRig rig;
  rig.findOzi = 1;
  auto w = rig.open();
  QCheckBox* box = Child<QCheckBox>(*w, "ViewOzi");
  box->click();
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(w->host().status(), " ! run OziExplorer and load appropriate target map");
  // The library was opened, so the close still ends the link.
  ASSERT_TRUE(w->close());
  EXPECT_EQ(rig.ozi->calls.back().name, "oziCloseApi");
}

}  // namespace
}  // namespace sondrex::test
