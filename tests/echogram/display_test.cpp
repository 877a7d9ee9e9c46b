// The echogram's pictures as drawn on recording surfaces, and the review's
// status and report lines, through the whole job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "echo_fixture.h"
#include "echogram/echo_display.h"
#include "formats/sl_layout.h"

namespace sondrex::test {
namespace {

constexpr int32_t kE = 4200000, kN = 7440000;

// A lower limit in feet that the reader turns into `metres`.
float RangeFt(float metres) { return static_cast<float>(metres / 0.30480000376701355); }

std::vector<std::string> OpsStarting(const RecordingSurface& s, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& op : s.ops)
    if (op.rfind(prefix, 0) == 0) out.push_back(op);
  return out;
}

class Display : public ::testing::Test {
protected:
  Display() {
    r.job.host.controls["MakeGraf"] = "1";
    r.job.host.withSurfaces = true;
  }
  RecordingSurface& pic(Picture p) { return r.job.host.picture(p); }
  void run(const std::vector<slb::FrameSpec>& frames, uint8_t channel = 2, int format = 2) {
    slb::RecordingBuilder b(format);
    for (const auto& f : frames) b.add(f);
    r.write(b, format == 2 ? "in.sl2" : "in.sl3");
    r.run(channel);
  }
  EchoRun r;
};

TEST(EchoGrey, ContrastLimits) {
  const struct {
    int sample, contrast, grey;
  } cases[] = {{255, 50, 50}, {100, -100, 55}, {0, 50, 255}, {0, -100, 255}, {20, 50, 255}, {255, -100, 0},
               {1, 0, 254}};
  for (const auto& c : cases) EXPECT_EQ(EchoGrey(c.sample, c.contrast), c.grey) << c.sample << "/" << c.contrast;
}

TEST(PictureTexts, NumbersAndSpeed) {
  EXPECT_EQ(PictureNumber(2), " 2");
  EXPECT_EQ(PictureNumber(-0.5), "-.5");
  EXPECT_EQ(PictureNumber(15.01), " 15.01");
  EXPECT_EQ(SpeedText(3.0f), "4.8");
  EXPECT_EQ(SpeedText(0.32f), ".5");
  EXPECT_EQ(SpeedText(0), "0");
  EXPECT_EQ(SpeedText(NAN), "");
}

TEST_F(Display, ViewSetupAndColumn) {
  slb::FrameSpec f = Scan(1, kE, kN, 10, 2, 8);
  f.samples = {9, 0, 255, 20, 100, 0, 7, 1};
  f.lowerLimitFt = RangeFt(20);
  r.job.host.controls["EhoSens"] = "50";
  run({f});
  const RecordingSurface& echo = pic(Picture::ECHO);
  ASSERT_GE(echo.ops.size(), 3u);
  EXPECT_EQ(echo.ops[0], "scale 512,8");
  EXPECT_EQ(echo.ops[1], "clear");
  EXPECT_EQ(echo.ops[2], "scroll 1");
  // Rows 7 down to 1, sample 0 never drawn; then the marks (red own, blue logged).
  const std::vector<std::string> points = OpsStarting(echo, "point");
  const std::vector<std::string> column(points.begin(), points.begin() + 7);
  EXPECT_EQ(column, (std::vector<std::string>{"point 511,7 #ffffff", "point 511,6 #ffffff", "point 511,5 #ffffff",
                                              "point 511,4 #cdcdcd", "point 511,3 #ffffff", "point 511,2 #323232",
                                              "point 511,1 #ffffff"}));
  // The amplitude profile, depth downward.
  const std::vector<std::string> profile = OpsStarting(pic(Picture::SMPL), "line");
  ASSERT_GE(profile.size(), 7u);
  EXPECT_EQ(profile[0], "line 7,6 1,7 #0000ff");
  EXPECT_EQ(profile[6], "line 9,0 0,1 #0000ff");
  EXPECT_EQ(pic(Picture::SMPL).ops[0], "scale 256,8");
  EXPECT_EQ(pic(Picture::METR).ops[0], "scale 100,8");
}

TEST_F(Display, DepthScaleRowsAndLabels) {
  const struct {
    uint8_t channel;
    float rangeM;
    int samples;
    std::vector<std::string> ticks;  // rows of the ticks
  } cases[] = {
      {2, 20, 1000, {"100", "200", "300", "400", "500", "600", "700", "800", "900"}},
      {5, 60, 1000, {"160", "320", "480", "640", "800"}},
      {0, 200, 1000, {"132", "264", "396", "528", "660", "792", "924"}},  // 200 m is taken as 15 m
      {2, 6.4f, 1920, {"600", "1200", "1800"}},  // 300 rows per metre in 32-bit float, not 299
  };
  for (const auto& c : cases) {
    EchoRun run;
    run.job.host.controls["MakeGraf"] = "1";
    run.job.host.withSurfaces = true;
    slb::RecordingBuilder b(2);
    for (int i = 0; i < 3; ++i) {
      slb::FrameSpec f = Scan(i, kE + 10 * i, kN, 10, c.channel, c.samples);
      f.lowerLimitFt = RangeFt(c.rangeM);
      b.add(f);
    }
    run.write(b);
    run.run(c.channel);
    const RecordingSurface& metr = run.job.host.picture(Picture::METR);
    std::vector<std::string> rows, labels;
    for (const std::string& op : OpsStarting(metr, "line 0,")) rows.push_back(op.substr(7, op.find(' ', 7) - 7));
    EXPECT_EQ(rows, c.ticks) << int(c.channel);  // the same range three times: drawn once
    const std::vector<std::string> texts = OpsStarting(metr, "text");
    ASSERT_EQ(texts.size(), c.ticks.size());
    const int step = c.channel == 5 ? 10 : 2;
    EXPECT_EQ(texts[0], "text 22," + std::to_string(std::stoi(c.ticks[0]) - 20) + " #000000  " + std::to_string(step));
    EXPECT_EQ(std::count(metr.ops.begin(), metr.ops.end(), "clear"), 2);  // setup, then one scale
  }
}

TEST(DepthScale, RowsPerMetreDivideIn32BitFloat) {
  const struct {
    int32_t samples;
    float rangeM;
    int32_t rows;
  } cases[] = {{1920, 6.4f, 300}, {1000, 20, 50}, {1000, 15, 66}, {1920, 146, 13}, {300, 146, 2}, {100, 150, 0}};
  for (const auto& c : cases) EXPECT_EQ(DepthScaleRowsPerM(c.samples, c.rangeM), c.rows) << c.samples << "/" << c.rangeM;
}

TEST_F(Display, DeepScaleKeepsEveryTickAndLabelsThatDoNotOverlap) {
  // 146 m over 1920 rows: a tick every 26 rows; a label is about 59 rows
  // high (13 of the picture's 420 pixels) and a letter 23 units wide.
  RecordingSurface& metr = pic(Picture::METR);
  metr.letterHeight = 1920.0 / 420 * 13;
  metr.letterWidth = 23;
  std::vector<slb::FrameSpec> frames;
  for (int i = 0; i < 2; ++i) {
    slb::FrameSpec f = Scan(i, kE + 10 * i, kN, 10, 2, 1920);
    f.lowerLimitFt = RangeFt(146);
    frames.push_back(f);
  }
  run(frames);
  EXPECT_EQ(OpsStarting(metr, "line 0,").size(), 72u);  // 2 m to 144 m
  std::vector<std::string> labels;
  for (const std::string& op : OpsStarting(metr, "text")) labels.push_back(op);
  std::vector<std::string> expected;
  // Every third label fits under the one above; " 2" and " 98" stand at x 22, three digits further left.
  for (int d = 2; d <= 144; d += 6) {
    const int x = d >= 100 ? 100 - 4 * 23 : 22;
    expected.push_back("text " + std::to_string(x) + "," + std::to_string(13 * d - 20) + " #000000  " + std::to_string(d));
  }
  EXPECT_EQ(labels, expected);
}

TEST(DepthScale, LabelsStayInsideThePicture) {
  const struct {
    float rangeM;
    double letterWidth, letterHeight;
    std::string first;
  } cases[] = {
      {146, 1, 5, "text 22,0 #000000  2"},       // 2 rows per metre: the label would start above the picture
      {2.5f, 40, 90, "text 20,210 #000000  2"},  // its tick at row 240: the label would end below the picture
  };
  for (const auto& c : cases) {
    EchoRun run;
    run.job.host.controls["MakeGraf"] = "1";
    run.job.host.withSurfaces = true;
    RecordingSurface& metr = run.job.host.picture(Picture::METR);
    metr.letterWidth = c.letterWidth;
    metr.letterHeight = c.letterHeight;
    slb::RecordingBuilder b(2);
    slb::FrameSpec f = Scan(0, kE, kN, 5, 2, 300);
    f.lowerLimitFt = RangeFt(c.rangeM);
    b.add(f);
    run.write(b);
    run.run(2);
    const std::vector<std::string> texts = OpsStarting(metr, "text");
    ASSERT_FALSE(texts.empty()) << c.rangeM;
    EXPECT_EQ(texts.front(), c.first) << c.rangeM;
  }
}

TEST_F(Display, NeedlesAndCourseZero) {
  std::vector<slb::FrameSpec> frames;
  constexpr double kPi = std::numbers::pi;
  const float courses[] = {0, static_cast<float>(kPi / 2), static_cast<float>(kPi / 2), static_cast<float>(kPi)};
  for (int i = 0; i < 4; ++i) {
    slb::FrameSpec f = Scan(i, kE + 10 * i, kN, 10, 2, 300);
    f.courseRad = courses[i];
    f.headingRad = static_cast<float>(kPi / 4);
    frames.push_back(f);
  }
  run(frames);
  // Begin clears; north (0) is never drawn, the same course not again.
  EXPECT_EQ(pic(Picture::CRS).ops, (std::vector<std::string>{"clear", "clear", "line 19,19 59,19 #000000",
                                                              "circle 19,19 r2 #000000", "clear",
                                                              "line 19,19 19,59 #000000", "circle 19,19 r2 #000000"}));
  // The heading once, blue: round(19 + 40 sin 45°) = 47, round(19 - 40 cos 45°) = -9.
  EXPECT_EQ(pic(Picture::HED).ops, (std::vector<std::string>{"clear", "clear", "line 19,19 47,-9 #0000ff",
                                                              "circle 19,19 r2 #0000ff"}));
}

TEST_F(Display, ReviewLinesMarksAndDefects) {
  r.job.host.controls["DefLvl"] = "50";
  r.job.host.controls["UseBeep"] = "1";
  std::vector<slb::FrameSpec> frames;
  // 1000 samples over 20 m; the logged depth 10 ft = 3.05 m is row 152.
  for (int i = 0; i < 3; ++i) {
    slb::FrameSpec f = Scan(i, kE + 10 * i, kN, 10, 2, 1000);
    f.samples.assign(1000, 3);
    f.samples[i == 2 ? 600 : 152] = 200;  // the third scan's echo jumps below the bottom
    f.lowerLimitFt = RangeFt(20);
    f.elapsedMs = 1000 * i;
    frames.push_back(f);
  }
  run(frames);
  const std::vector<std::string> lines = SplitCrLf(r.report());
  ASSERT_EQ(lines.size(), 5u);  // three, each with its line end, and the file's own
  const size_t frame = 8 + 144 + 1000;
  EXPECT_EQ(lines[0], " 0%  scan 1 ^00:00:00 offset  8 - L3.05<>A3.05...");
  EXPECT_EQ(lines[1], " 33%  scan 2 ^00:00:01 offset  " + std::to_string(8 + frame - 8) + " - L3.05<>A3.04...");
  // The jump is pulled to 1.33 cm a scan: no defect at 50 cm, no fish below the bottom.
  EXPECT_EQ(lines[2], " 66%  scan 3 ^00:00:02 offset  " + std::to_string(8 + 2 * (frame - 8)) + " - L3.05<>A3.05...");
  EXPECT_EQ(r.status(), " 100%  scan 3 ^00:00:02 offset  " + std::to_string(8 + 2 * (frame - 8)) +
                            " - L3.05<>A3.05... * done");
  const std::vector<std::string> smplTexts = OpsStarting(pic(Picture::SMPL), "text");
  EXPECT_EQ(smplTexts.front(), "text 210,1350 #000000  0");
  EXPECT_EQ(r.job.host.beeps, 0);
}

// The range drops from 100 m to 1 m: smoothing would put the own depth's row
// near 90000. Only that scan's review stops, and the report names it.
TEST_F(Display, RangeDropCutsOnlyThatScansReviewShort) {
  const float ranges[] = {100, 1, 1}, logged[] = {90, 0.5f, 0.5f};
  std::vector<slb::FrameSpec> frames;
  for (int i = 0; i < 3; ++i) {
    slb::FrameSpec f = Scan(i, kE + 10 * i, kN, RangeFt(logged[i]), 2, 1000);
    f.samples.assign(1000, 3);
    f.samples[850] = 200;
    f.lowerLimitFt = RangeFt(ranges[i]);
    frames.push_back(f);
  }
  run(frames);
  const size_t frame = 144 + 1000;
  const std::vector<std::string> lines = SplitCrLf(r.report());
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], " 0%  scan 1 ^00:00:00 offset  8 - L90<>A90...");
  EXPECT_EQ(lines[1], " 33%  scan 2 ^00:00:01 ! review cut short, own depth row beyond 16 bits, offset  " +
                          std::to_string(8 + frame));
  // The next scan goes on from the cut scan's own search result, 0.85 m at row 850.
  EXPECT_EQ(lines[2], " 66%  scan 3 ^00:00:02 offset  " + std::to_string(8 + 2 * frame) + " - L.5<>A.85...");
  EXPECT_EQ(r.points().size(), 3u);
  EXPECT_EQ(r.status().substr(r.status().size() - 7), " * done");
}

// After a crop start the first scan is searched, not taken as logged.
TEST_F(Display, DefectAndFishAfterACropStart) {
  r.job.host.controls["DefLvl"] = "50";
  r.job.host.controls["UseBeep"] = "1";
  r.job.host.controls["ScanSkip"] = "5";
  slb::FrameSpec f = Scan(5, kE, kN, RangeFt(4), 2, 1000);  // logged 4.00 m: row 200
  f.samples.assign(1000, 3);
  f.samples[160] = 200;  // own 3.20 m
  f.lowerLimitFt = RangeFt(20);
  run({f});
  EXPECT_EQ(r.report(), " 0%  scan 6 ^00:00:05 fish? offset  8 - L4<>A3.2...\r\n\r\n");
  EXPECT_EQ(r.job.host.beeps, 1);
  const std::vector<std::string> texts = OpsStarting(pic(Picture::SMPL), "text");
  EXPECT_EQ(texts, (std::vector<std::string>{"text 210,1350 #000000 -.8", "text 200,170 #ff0000  3.2",
                                             "text 200,150 #0000ff  4"}));
  EXPECT_EQ(OpsStarting(pic(Picture::ECHO), "point 511,160").back(), "point 511,160 #ff0000");
  EXPECT_EQ(OpsStarting(pic(Picture::ECHO), "point 511,200").back(), "point 511,200 #0000ff");
}

TEST_F(Display, DisplayOffKeepsTheStatusButWritesNoReport) {
  r.job.host.controls["MakeGraf"] = "0";
  std::vector<slb::FrameSpec> frames;
  for (int i = 0; i < 3; ++i) frames.push_back(Scan(i, kE + 10 * i, kN, 10, 2, 400));
  run(frames);
  EXPECT_FALSE(r.hasReport());
  EXPECT_EQ(r.status(), " 100%  scan 3 ^00:00:02 * done");
  EXPECT_TRUE(OpsStarting(pic(Picture::ECHO), "point").empty());
}

// MakeGraf is read at every step: unticked in the middle of a job, the
// pictures stand still and the review lines stop at once.
TEST_F(Display, UntickingTheDisplayFreezesThePictures) {
  std::vector<slb::FrameSpec> frames;
  for (int i = 0; i < 6; ++i) frames.push_back(Scan(i, kE + 10 * i, kN, 10, 2, 300));
  size_t opsWhenUnticked = 0;
  r.job.host.onEvents = [&](long n) {
    if (n == 6) {  // after the second scan's review
      r.job.host.controls["MakeGraf"] = "0";
      opsWhenUnticked = pic(Picture::ECHO).ops.size();
    }
  };
  run(frames);
  EXPECT_GT(opsWhenUnticked, 0u);
  EXPECT_EQ(pic(Picture::ECHO).ops.size(), opsWhenUnticked);
  EXPECT_EQ(SplitCrLf(r.report()).size(), 2u + 2u);  // two lines, their end and the file's
  EXPECT_EQ(r.status(), " 100%  scan 6 ^00:00:05 * done");
}

TEST_F(Display, SidescanHasNoMarksAndNoReport) {
  std::vector<slb::FrameSpec> frames;
  for (int i = 0; i < 2; ++i) frames.push_back(Scan(i, kE + 10 * i, kN, 10, 5, 400));
  run(frames, 5);
  EXPECT_FALSE(r.hasReport());
  for (const std::string& op : OpsStarting(pic(Picture::SMPL), "line 0,"))
    EXPECT_EQ(op.find(" 256,"), std::string::npos) << op;  // no mark across the picture
  EXPECT_TRUE(OpsStarting(pic(Picture::SMPL), "text").empty());
}

TEST_F(Display, ThreeDHalvesAndTheirWhiteFill) {
  slb::FrameSpec f = Scan(1, kE, kN, 10, kChannel3d, 0);
  f.left3d = {{3, 10}, {0, 12}};   // the second record's row 0 takes the first's
  f.right3d = {{59, 10}};
  run({f}, kChannel3d, 3);
  const RecordingSurface& echo = pic(Picture::ECHO);
  EXPECT_EQ(echo.ops[0], "scale 512,512");
  // y = 3 x 256 / 60 = 12.8, rounded to 13; 59 ft is row 252.
  EXPECT_EQ(OpsStarting(echo, "point"),
            (std::vector<std::string>{"point 511,255 #f2f2f2", "point 511,254 #f2f2f2", "point 511,253 #f2f2f2",
                                      "point 511,252 #f2f2f2", "point 511,257 #030303", "point 511,258 #030303"}));
  EXPECT_EQ(OpsStarting(echo, "line"),
            (std::vector<std::string>{"line 511,251 511,0 #ffffff", "line 511,259 511,511 #ffffff"}));
  const RecordingSurface& smpl = pic(Picture::SMPL);
  const std::vector<std::string> lines = OpsStarting(smpl, "line");
  EXPECT_EQ(lines, (std::vector<std::string>{"line 64,0 64,256 #c8c8c8", "line 128,0 128,256 #c8c8c8",
                                             "line 192,0 192,256 #c8c8c8", "line 256,128 243,127 #0000ff",
                                             "line 243,127 243,126 #0000ff", "line 243,125 256,128 #ff0000",
                                             "line 256,128 4,129 #0000ff", "line 4,130 256,128 #ff0000"}));
  EXPECT_EQ(r.job.host.sleptMs, 2);  // 100 ms for the 3D channel: 2 ms a scan
}

// 3D records that are no numbers are drawn with the row before them, inside
// the picture, and the job goes on.
TEST_F(Display, ThreeDRecordsThatAreNoNumbers) {
  slb::FrameSpec f = Scan(1, kE, kN, 10, kChannel3d, 0);
  f.left3d = {{6, 10}, {NAN, 12}, {INFINITY, 14}, {-3, 16}};
  f.right3d = {{NAN, NAN}};
  run({f}, kChannel3d, 3);
  EXPECT_EQ(r.status().substr(r.status().size() - 7), " * done");
  for (const std::string& op : OpsStarting(pic(Picture::ECHO), "point")) {
    const int y = std::stoi(op.substr(10));
    EXPECT_TRUE(y >= 0 && y < 512) << op;
  }
  for (const std::string& op : OpsStarting(pic(Picture::SMPL), "line"))
    EXPECT_EQ(op.find("nan"), std::string::npos) << op;
}

}  // namespace
}  // namespace sondrex::test
