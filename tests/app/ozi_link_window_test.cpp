// Ticking ViewOzi with the stand-in libraries the build makes.
#include <QCheckBox>

#include "support/ozi_standin_env.h"
#include "window_rig.h"

namespace sondrex::test {
namespace {

// Replaces the rig's library loader with one that opens the library under the given folder. The
// path is worked out in the constructor and captured by value, so the loader does not depend on
// the dir pointer later.
struct StandInRig : WindowRig {
  explicit StandInRig(const char* dir) {
    loadOzi = [path = StandInPath(dir)] { return LoadOziApiFile(path); };
  }
};

// A library lacking some functions counts as no library: the tick is taken back and the call
// record stays empty, so none of the functions it does have may be called first.
TEST(ViewOziLibrary, PartialLibraryGivesTheMissingLibraryMessage) {
  StandInEnv env;
  StandInRig rig(SONDREX_OZI_PARTIAL_DIR);
  auto w = rig.open();
  QCheckBox* box = Child<QCheckBox>(*w, "ViewOzi");
  box->click();
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(w->host().status(), " ! copy oziapi.dll in the program folder or system directory");
  EXPECT_TRUE(env.calls().empty());
}

TEST(ViewOziLibrary, CheckThroughTheLoadedLibrary) {
  struct Case {
    const char* running;
    bool ticked;
    const char* status;
  } cases[] = {
      {"1", true, " API v1.08 stand-in запущен OziExplorer v3.95.6 stand-in"},
      {"0", false, " ! run OziExplorer and load appropriate target map"},
  };
  for (const Case& c : cases) {
    StandInEnv env(c.running);
    StandInRig rig(SONDREX_OZI_STANDIN_DIR);
    auto w = rig.open();
    QCheckBox* box = Child<QCheckBox>(*w, "ViewOzi");
    box->click();
    EXPECT_EQ(box->isChecked(), c.ticked);
    EXPECT_EQ(w->host().status(), c.status);
    // The calls are read after closing, so the record covers the window's whole life. It must be
    // the same for both answers, with oziCloseApi last and called once.
    ASSERT_TRUE(w->close());
    EXPECT_EQ(env.calls(), (std::vector<std::string>{"oziGetApiVersion", "oziGetVersion", "oziFindOzi",
                                                     "oziCloseApi"}));
  }
}

}  // namespace
}  // namespace sondrex::test
