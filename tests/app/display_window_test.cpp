// The window replaying real recordings with the display on: its review
// report is the command line's, byte for byte, and the last image stays.
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>

#include "../cli/cli_runner.h"
#include "app/picture_box.h"
#include "window_rig.h"

namespace sondrex::test {
namespace {

// One recording and one channel, named twice because the two programs select it differently.
struct Real {
  const char* file;
  const char* channel;  // the window's option button and the command line's name
  const char* cliChannel;
};

// Runs each recording through the window and then through the command line with matching settings,
// into separate folders, and compares the status line, the review report and the CSV.
TEST(DisplayWindow, ReportEqualsTheCommandLines) {
  const Real cases[] = {{"arabia_example.sl2", "UseTyp2", "downscan"},
                        {"arabia_example.sl2", "UseTyp0", "primary"},
                        {"fionnbanks_22mm_20MCAL1.sl3", "UseTyp0", "primary"},
                        {"fionnbanks_22mm_100MCAL1.sl3", "UseTyp5", "sidescan"}};
  int ran = 0;
  for (const Real& c : cases) {
    const std::string source = std::string(SONDREX_SAMPLES_DIR) + "/" + c.file;
    // Recordings may be absent; those present still run, and the test counts as skipped only if
    // none was found.
    if (!std::filesystem::exists(source)) continue;
    SCOPED_TRACE(std::string(c.file) + " " + c.cliChannel);
    WindowRig rig;
    auto w = rig.open();
    Child<QRadioButton>(*w, c.channel)->click();
    w->host().setControl("Source", source);
    w->host().setControl("TargetPath", rig.dir.file("win"));
    w->host().setControl("TargetName", "r");
    w->host().setControl("MakeGraf", "1");
    Child<QPushButton>(*w, "btnGO")->click();
    const std::string windowStatus = w->host().status();

    Cli cli;
    const Result r = cli.run({"--lang", "ENG", "--channel", c.cliChannel, "--set", "MakeGraf=1", "--target-path",
                              rig.dir.file("cli") + "/", "--target-name", "r", source});
    EXPECT_EQ(r.exit, 0) << r.out;
    EXPECT_EQ(r.lastLine(), windowStatus);
    // A sidescan job must leave no review report in the window's folder; the other channels must.
    const bool reviewed = std::string(c.cliChannel) != "sidescan";
    EXPECT_EQ(FileExists(rig.dir.file("win/r_bad.txt")), reviewed);
    EXPECT_EQ(ReadFile(rig.dir.file("win/r_bad.txt")), ReadFile(rig.dir.file("cli/r_bad.txt")));
    EXPECT_EQ(ReadFile(rig.dir.file("win/r.csv")), ReadFile(rig.dir.file("cli/r.csv")));
    // The last image stays after the job.
    const QImage echo = w->picture("ECHO")->image();
    int dark = 0;
    // Looks only at the rightmost column. Grey 250 and above counts as background, so near-white
    // pixels do not pass for an image, and a single darker pixel is enough.
    for (int y = 0; y < echo.height(); ++y) dark += qGray(echo.pixel(echo.width() - 1, y)) < 250;
    EXPECT_GT(dark, 0);
    // The next start clears it.
    w->host().setControl("Source", rig.dir.file("none.sl2"));
    Child<QPushButton>(*w, "btnGO")->click();
    const QImage cleared = w->picture("ECHO")->image();
    int notWhite = 0;
    for (int y = 0; y < cleared.height(); ++y)
      for (int x = 0; x < cleared.width(); ++x) notWhite += cleared.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_EQ(notWhite, 0);
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "samples absent";
}

}  // namespace
}  // namespace sondrex::test
