// The frame walk: channels, checks, crop interval, damaged stretches,
// pause and stop, bad files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/output_file.h"
#include "echo_fixture.h"
#include "echogram/sl_reader.h"
#include "formats/bytes.h"
#include "geo/datetime.h"

namespace sondrex::test {
namespace {

constexpr int32_t kE = 4200000;  // 37.856166492 E
constexpr int32_t kN = 7500000;  // 55.832941568 N

TEST(EchogramReader, WritesOneLinePerScanOfTheSelectedChannel) {
  EchoRun r;
  slb::RecordingBuilder b(2);
  b.add(Scan(0, kE, kN, 10, 0)).add(Scan(0, kE, kN, 10, 2)).add(Scan(0, kE, kN, 20, 5, 2800));
  b.add(Scan(1, kE, kN - 10, 11.5f, 2)).add(Scan(1, kE, kN, 12, 0));
  r.write(b);
  r.run(2);
  EXPECT_EQ(r.pointText(),
            "55.832941568,37.856166492,3.05,2019-05-01T10:12:34\r\n"
            "55.832890948,37.856166492,3.51,2019-05-01T10:12:35\r\n"
            "\r\n");
  // The last frame is a Primary one: its progress text ends the job.
  EXPECT_EQ(r.status(), " 100%  scan 2 * done");
  EXPECT_FALSE(r.hasReport());
}

TEST(EchogramReader, EachSelectableChannelGivesItsOwnScans) {
  slb::RecordingBuilder b(2);
  for (int i = 0; i < 4; ++i) {
    b.add(Scan(i, kE + i * 10, kN, 10, 0));
    b.add(Scan(i, kE + i * 10, kN, 20, 2));
    b.add(Scan(i, kE + i * 10, kN, 30, 5, 2800));
  }
  const struct {
    uint8_t channel;
    const char* depth;
  } cases[] = {{0, "3.05"}, {2, "6.1"}, {5, "9.14"}};
  for (const auto& c : cases) {
    EchoRun r;
    r.write(b);
    r.run(c.channel);
    // Scans 0 to 3, 10 m apart to the east, one second apart.
    EXPECT_EQ(r.points(), (std::vector<std::string>{
                              std::string("55.832941568,37.856166492,") + c.depth + ",2019-05-01T10:12:34",
                              std::string("55.832941568,37.856256626,") + c.depth + ",2019-05-01T10:12:35",
                              std::string("55.832941568,37.856346759,") + c.depth + ",2019-05-01T10:12:36",
                              std::string("55.832941568,37.856436893,") + c.depth + ",2019-05-01T10:12:37"}))
        << int(c.channel);
  }
}

TEST(EchogramReader, DistanceFilterAndZeroDepth) {
  EchoRun r;
  r.job.host.controls["DistDiff"] = "5";
  slb::RecordingBuilder b(2);
  b.add(Scan(1, kE, kN, 10));          // 4.2 million metres from grid 0: a point
  b.add(Scan(2, kE + 3, kN + 4, 10));  // exactly 5 m: no point
  b.add(Scan(3, kE + 1, kN + 5, 0));   // 5.099 m but no depth: no point, position kept
  b.add(Scan(4, kE + 1, kN + 5, 10));  // 5.099 m from the first point: a point
  r.write(b);
  r.run();
  EXPECT_EQ(r.points(), (std::vector<std::string>{"55.832941568,37.856166492,3.05,2019-05-01T10:12:35",
                                                  "55.832966878,37.856175505,3.05,2019-05-01T10:12:38"}));
}

TEST(EchogramReader, ImplausibleDepthsAreSkippedWithoutReport) {
  EchoRun r;
  slb::RecordingBuilder b(2);
  b.add(Scan(1, kE, kN, 1500)).add(Scan(2, kE, kN, 1500.01f)).add(Scan(3, kE, kN, -1)).add(Scan(4, kE, kN, 10));
  r.write(b);
  r.run();
  EXPECT_EQ(r.points(), (std::vector<std::string>{"55.832941568,37.856166492,457.2,2019-05-01T10:12:35",
                                                  "55.832941568,37.856166492,3.05,2019-05-01T10:12:38"}));
  EXPECT_FALSE(r.hasReport());
}

TEST(EchogramReader, ChangedSampleCountIsReportedAndSkipped) {
  EchoRun r;
  slb::RecordingBuilder b(2);
  b.add(Scan(1, kE, kN, 10)).add(Scan(2, kE, kN, 11, 2, 1000)).add(Scan(3, kE, kN, 12)).add(Scan(4, kE, kN, 13));
  r.write(b);
  r.run();
  EXPECT_EQ(r.points(), (std::vector<std::string>{"55.832941568,37.856166492,3.05,2019-05-01T10:12:35",
                                                  "55.832941568,37.856166492,3.66,2019-05-01T10:12:37",
                                                  "55.832941568,37.856166492,3.96,2019-05-01T10:12:38"}));
  const int64_t badOffset = 8 + 144 + 1920;
  EXPECT_EQ(r.report(), " ! log-file error " + std::to_string(badOffset * 100 / int64_t(b.size())) +
                            "% offset " + std::to_string(badOffset) + "...\r\n\r\n");
}

TEST(EchogramReader, ResyncFindsAFrameAtAnyByteAfterGarbage) {
  // Odd-length garbage: a search in steps of two would miss the next frame.
  for (size_t garbage : {size_t(1), size_t(77), size_t(1234)}) {
    EchoRun r;
    slb::RecordingBuilder b(2);
    b.add(Scan(1, kE, kN, 10));
    slb::FrameSpec broken = Scan(2, kE, kN, 10);
    broken.packetSizeField = 0;  // a damaged frame
    b.add(broken);
    b.addRaw(std::vector<uint8_t>(garbage, 0xA5));
    b.add(Scan(3, kE, kN, 12)).add(Scan(4, kE, kN, 13));
    r.write(b);
    r.run();
    EXPECT_EQ(r.points().size(), 3u) << garbage;
    EXPECT_EQ(SplitCrLf(r.report()).size(), 3u) << r.report();
  }
}

TEST(EchogramReader, ResyncLooksForTheSampleCountOfTheChannel) {
  // 1000-sample scans: once the count is known the search finds them too.
  EchoRun r;
  slb::RecordingBuilder b(2);
  b.add(Scan(1, kE, kN, 10, 2, 1000));
  b.addRaw(std::vector<uint8_t>(301, 0));  // reads as a frame of size 0
  b.add(Scan(2, kE, kN, 11, 0, 1000)).add(Scan(3, kE, kN, 12, 2, 1000));
  r.write(b);
  r.run();
  // The search passes over the Primary scan and finds the Downscan one,
  // which the fixed 1920-sample signature would never match.
  EXPECT_EQ(r.points(), (std::vector<std::string>{"55.832941568,37.856166492,3.05,2019-05-01T10:12:35",
                                                  "55.832941568,37.856166492,3.66,2019-05-01T10:12:37"}));
}

TEST(EchogramReader, Sl3DamagedFrameStopsTheJob) {
  EchoRun r;
  slb::RecordingBuilder b(3);
  b.add(Scan(1, kE, kN, 10, 2, 1400)).add(Scan(2, kE, kN, 11, 2, 1000)).add(Scan(3, kE, kN, 12, 2, 1400));
  r.write(b, "in.sl3");
  r.run();
  EXPECT_EQ(r.points(), (std::vector<std::string>{"55.832941568,37.856166492,3.05,2019-05-01T10:12:35"}));
  EXPECT_EQ(r.status(), " * process stopped");
  // One report line, for the second frame: file header + 168-byte frame header + 1400 samples in.
  const int64_t badOffset = 8 + 168 + 1400;
  EXPECT_EQ(r.report(), " ! log-file error " + std::to_string(badOffset * 100 / int64_t(b.size())) + "% offset " +
                            std::to_string(badOffset) + "...\r\n\r\n");
}

TEST(EchogramReader, CropIntervalLimitsTheScans) {
  EchoRun r;
  r.job.host.controls["ScanSkip"] = "100";
  r.job.host.controls["ScanCut"] = "200";
  r.job.host.keepHistory = true;
  slb::RecordingBuilder b(2);
  for (int i : {98, 99, 100, 150, 200, 201, 202}) b.add(Scan(i, kE + i, kN, 10));
  r.write(b);
  r.run();
  EXPECT_EQ(r.points(), (std::vector<std::string>{"55.832941568,37.857067829,3.05,2019-05-01T10:14:14",
                                                  "55.832941568,37.857518498,3.05,2019-05-01T10:15:04",
                                                  "55.832941568,37.857969166,3.05,2019-05-01T10:15:54"}));
  EXPECT_EQ(r.job.host.statusHistory.at(0), " skip scan # ");
  EXPECT_EQ(r.status(), " 100%  scan 103 ^00:03:20 * done");  // counting starts at 100
}

TEST(EchogramReader, CropIntervalErrors) {
  struct Case {
    const char* skip;
    const char* cut;
    const char* status;
  } cases[] = {{"200", "100", " ! selected interval # is incorrect..."},
               {"100", "100", " ! selected interval # is incorrect..."},
               {"abc", "", " ! error JobSl: 13. Type mismatch"}};
  for (const Case& c : cases) {
    EchoRun r;
    r.job.host.controls["ScanSkip"] = c.skip;
    r.job.host.controls["ScanCut"] = c.cut;
    r.write(slb::RecordingBuilder(2).add(Scan(1, kE, kN, 10)));
    r.run();
    EXPECT_EQ(r.status(), c.status) << c.skip;
    EXPECT_EQ(r.job.host.lockedCalls, (std::vector<bool>{true, false}));
  }
}

TEST(EchogramReader, FractionalScanSkipRoundsToEven) {
  EchoRun r;
  r.job.host.controls["ScanSkip"] = "12.5";
  slb::RecordingBuilder b(2);
  for (int i = 10; i < 15; ++i) b.add(Scan(i, kE + i, kN, 10));
  r.write(b);
  r.run();
  EXPECT_EQ(r.points().size(), 3u);  // 12, 13, 14
}

TEST(EchogramReader, StopKeepsTheLinesSoFar) {
  EchoRun r;
  slb::RecordingBuilder b(2);
  for (int i = 0; i < 50; ++i) b.add(Scan(i, kE + i, kN, 10));
  r.write(b);
  // Two events per scan: one after its point, one after it.
  r.job.host.onEvents = [&](long n) {
    if (n == 20) r.job.flags.StopRequest = true;
  };
  r.run();
  EXPECT_EQ(r.status(), " * processing aborted by user");
  EXPECT_EQ(r.points().size(), 10u);
  EXPECT_EQ(r.pointText().substr(r.pointText().size() - 4), "\r\n\r\n");
}

TEST(EchogramReader, StopWhilePaused) {
  EchoRun r;
  slb::RecordingBuilder b(2);
  for (int i = 0; i < 10; ++i) b.add(Scan(i, kE + i, kN, 10));
  r.write(b);
  // Events: one for the view's setup, then two per scan.
  r.job.host.onEvents = [&](long n) {
    if (n == 5) r.job.flags.PauseRequest = true;
    if (n == 7) r.job.flags.StopRequest = true;
  };
  r.run();
  EXPECT_EQ(r.status(), " * processing aborted by user");
  EXPECT_EQ(r.job.host.sleptMs, 2000);  // two rounds of 1000 ms while paused
  EXPECT_EQ(r.points().size(), 2u);
}

TEST(EchogramReader, QuestionWhenTheChannelIsMissing) {
  for (bool yes : {true, false}) {
    EchoRun r;
    r.job.host.answerYes = yes;
    slb::RecordingBuilder b(2);
    for (int i = 4999; i < 5004; ++i) b.add(Scan(i, kE, kN, 10, 0));
    r.write(b);
    r.run(5);
    EXPECT_EQ(r.job.host.questions, yes ? 3 : 1);
    EXPECT_EQ(r.status(), yes ? " 100%  scan 0 * done" : " * processing aborted by user");
  }
}

TEST(EchogramReader, StartDateAndElapsedTime) {
  // Elapsed times before the start and a day after it are dated, not refused.
  EchoRun r;
  slb::RecordingBuilder b(2);
  slb::FrameSpec early = Scan(1, kE, kN, 10);
  early.elapsedMs = -479;
  slb::FrameSpec late = Scan(2, kE + 5, kN, 10);
  late.elapsedMs = 90'000'000;
  b.add(early).add(late);
  r.write(b);
  r.run();
  EXPECT_EQ(r.points(), (std::vector<std::string>{"55.832941568,37.856166492,3.05,2019-05-01T10:12:33",
                                                  "55.832941568,37.856211559,3.05,2019-05-02T11:12:34"}));
  EXPECT_EQ(r.status(), " 100%  scan 2 ^25:00:00 * done");
}

TEST(EchogramReader, RecordingTimeZeroTakesTodaysDate) {
  EchoRun r;
  slb::FrameSpec f = Scan(1, kE, kN, 10);
  f.recordingTime = 0;
  f.elapsedMs = 0;
  r.write(slb::RecordingBuilder(2).add(f));
  r.run();
  const std::string today = IsoDateTimeText(LocalNowSeconds()).substr(0, 10);
  ASSERT_EQ(r.points().size(), 1u);
  EXPECT_NE(r.points()[0].find("," + today + "T"), std::string::npos);
}

TEST(EchogramReader, SmallWindowReadsEveryFrameOnce) {
  slb::RecordingBuilder b(2);
  for (int i = 0; i < 300; ++i) {
    b.add(Scan(i, kE + i * 3, kN + i, 5 + (i % 17), 0, 700));
    b.add(Scan(i, kE + i * 3, kN + i, 5 + (i % 13), 2, 1920));
  }
  EchoRun whole, windowed;
  whole.write(b);
  windowed.write(b);
  whole.run(2);
  windowed.run(2, SlReaderOptions{65536});  // frames straddle every window end
  EXPECT_EQ(whole.points().size(), 300u);
  EXPECT_EQ(windowed.pointText(), whole.pointText());
  EXPECT_EQ(windowed.status(), whole.status());
}

// The crop moves the window to hold a whole frame; the display's review then
// reads that scan's samples at their new place. Frames of 2115 bytes with a
// tail of 40 after the samples: every 31st one ends past the window of 64 KiB
// only in its tail, which the crop alone needs.
TEST(EchogramReader, ReviewAfterTheCropMovedTheWindow) {
  slb::RecordingBuilder b(2);
  for (int i = 0; i < 100; ++i) {
    slb::FrameSpec f = Scan(i, kE + i * 3, kN + i, 5 + (i % 17), 2, 1931);
    std::fill(f.samples.begin(), f.samples.end(), 3);
    f.samples[300 + 7 * (i % 50)] = 200;  // the bottom each scan's review finds
    f.headerBytes = 184;
    b.add(f);
  }
  EchoRun whole, windowed;
  for (EchoRun* r : {&whole, &windowed}) {
    r->write(b);
    r->job.host.controls["MakeCut"] = "1";
    r->job.host.controls["MakeGraf"] = "1";
  }
  whole.run(2);
  windowed.run(2, SlReaderOptions{65536});
  ASSERT_TRUE(whole.hasReport());
  EXPECT_EQ(SplitCrLf(whole.report()).size(), 102u);  // a line per scan, the empty line, the end
  EXPECT_EQ(windowed.report(), whole.report());
  EXPECT_TRUE(ReadFile(windowed.dir.file("out_ch2.sl2")) == ReadFile(whole.dir.file("out_ch2.sl2")));
}

// The window holds the file's bytes wherever it is filled or moved, up to
// the file's end.
TEST(EchogramReader, WindowsHoldTheFileBytes) {
  TempDir dir;
  std::string bytes(300000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  WriteFile(dir.file("in.sl2"), bytes);
  {
    SlWindow w(dir.file("in.sl2"), 65536);
    ASSERT_EQ(w.length(), 300000);
    const auto expectAt = [&](int64_t pos, int64_t count) {
      ASSERT_LE(pos + count, w.filled());
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.at(pos)), static_cast<size_t>(count)),
                bytes.substr(static_cast<size_t>(w.base() + pos), static_cast<size_t>(count)))
          << "at " << w.base() + pos;
    };
    w.fill(0);
    EXPECT_EQ(w.filled(), 65536);
    expectAt(0, 65536);
    // Bytes across the window's end move it to start at them (an offset off any page).
    const int64_t moved = w.ensure(65000, 2000);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(w.base(), 65000);
    expectAt(0, 2000);
    w.fill(250001);  // the last window is short
    EXPECT_EQ(w.filled(), 300000 - 250001);
    expectAt(0, w.filled());
    EXPECT_EQ(w.ensure(49990, 20), -1);  // past the file's end
    w.close();
    expectAt(0, 100);  // the window stays readable after the file is closed
  }
}

// A recording cut short by another program while it is read: the next window
// fails to read, with a message (a mapped page past the end would fault).
TEST(EchogramReader, FileCutShortWhileReadFailsWithAMessage) {
  TempDir dir;
  WriteFile(dir.file("in.sl2"), std::string(300000, 'x'));
  SlWindow w(dir.file("in.sl2"), 65536);
  w.fill(0);
  std::filesystem::resize_file(dir.file("in.sl2"), 100000);
  try {
    w.fill(200000);
    FAIL() << "a window past the file's new end was filled";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code(), kFailPathFileAccess);
  }
}

// The same cut in the middle of a job, in every part that reads the file: the
// job fails with a message naming the file (never a signal), and its folder
// holds no temporary file or lock.
TEST(EchogramReader, JobOnARecordingCutShortFailsWithAMessage) {
  const struct {
    const char* what;
    int format;
    uint8_t channel;
    const char* control;
  } cases[] = {
      {"points", 2, 2, nullptr},
      {"crop", 2, 2, "MakeCut"},
      {"display and review", 2, 2, "MakeGraf"},
      {"3D", 3, kChannel3d, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EchoRun r;
    slb::RecordingBuilder b(c.format);
    for (int i = 0; i < 2000; ++i) {
      slb::FrameSpec f = Scan(i, kE + 3 * i, kN, 10, c.channel);
      if (c.channel == kChannel3d) f.left3d = f.right3d = {{12, 3}};
      b.add(f);
    }
    r.write(b, c.format == 3 ? "in.sl3" : "in.sl2");
    if (c.control) r.job.host.controls[c.control] = "1";
    const std::string source = r.job.host.controls["Source"];
    r.job.host.onEvents = [&](long count) {
      if (count == 50) std::filesystem::resize_file(source, 100000);
    };
    r.run(c.channel, SlReaderOptions{65536});
    EXPECT_EQ(r.status().rfind(" ! error JobSl: 75", 0), 0u) << r.status();
    const auto note = std::find_if(r.job.host.notes.begin(), r.job.host.notes.end(), [&](const std::string& n) {
      return n.rfind(source + ": cut short while it was read (", 0) == 0;
    });
    EXPECT_NE(note, r.job.host.notes.end());
    for (const auto& e : std::filesystem::directory_iterator(r.dir.path())) {
      const std::string ext = e.path().extension().string();
      EXPECT_TRUE(ext != ".tmp" && ext != ".lock") << e.path();
    }
  }
}

// The largest frames a size field allows, read through the smallest window:
// the crop of their samples equals that of a whole-file read.
TEST(EchogramReader, LargestFramesThroughASmallWindow) {
  slb::RecordingBuilder b(3);
  for (int i = 1; i <= 3; ++i) b.add(Scan(i, kE + 9 * i, kN, 10, 2, 32767 - 168));
  EchoRun small, whole;
  for (EchoRun* r : {&small, &whole}) {
    r->write(b, "in.sl3");
    r->job.host.controls["MakeCut"] = "1";
  }
  small.run(2, SlReaderOptions{4096});
  whole.run(2);
  EXPECT_EQ(small.points().size(), 3u);
  const std::string crop = ReadFile(small.dir.file("out_ch2.sl2"));
  EXPECT_EQ(crop.size(), 8 + 3 * 32767u);  // SL2 frames as long as their sources
  EXPECT_TRUE(crop == ReadFile(whole.dir.file("out_ch2.sl2")));  // no dump of 98 KB on failure
}

TEST(EchogramReader, PointFileIsWrittenInBlocks) {
  EchoRun r;
  slb::RecordingBuilder b(2);
  for (int i = 0; i < 2000; ++i) b.add(Scan(i, kE + i, kN, 10, 2, 16));
  r.write(b);
  size_t sizeSeenMidway = 0;
  bool finalNameMidway = true;
  r.job.host.onEvents = [&](long n) {
    if (n != 3000) return;
    // The lines go to a temporary file beside the final name until the end.
    finalNameMidway = FileExists(r.dir.file("out.csv"));
    for (const auto& e : std::filesystem::directory_iterator(r.dir.path()))
      if (e.path().filename().string().rfind(TemporaryNamePrefix(r.dir.file("out.csv")), 0) == 0) sizeSeenMidway = ReadFile(e.path().string()).size();
  };
  r.run();
  EXPECT_EQ(r.points().size(), 2000u);
  EXPECT_FALSE(finalNameMidway);
  EXPECT_GT(sizeSeenMidway, 32768u);
  EXPECT_LT(sizeSeenMidway, r.pointText().size());
}

// Files that are no good recordings end with a clear status and never hang.
TEST(EchogramReader, BadFiles) {
  std::vector<uint8_t> good = slb::RecordingBuilder(2).add(Scan(1, kE, kN, 10)).add(Scan(2, kE + 9, kN, 11)).bytes();
  auto cut = good;
  cut.resize(good.size() - 500);
  auto stray = good;
  stray.insert(stray.end(), {1, 2, 3, 4, 5});
  std::vector<uint8_t> garbage(50000);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  garbage[0] = 2;
  garbage[1] = 0;
  auto zeroSize = slb::RecordingBuilder(2).add(Scan(1, kE, kN, 10)).bytes();
  {
    slb::FrameSpec z = Scan(2, kE, kN, 10);
    z.frameSizeField = 0;
    auto more = slb::EncodeFrame(2, z, 0);
    zeroSize.insert(zeroSize.end(), more.begin(), more.end());
  }
  auto negativeSize = zeroSize;
  le::PutU16(negativeSize.data() + 8 + 144 + 1920 + 28, 0x8001);
  const std::string text = "lat,lon,depth\r\n55.1,37.2,3.4\r\n";

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t points;
    const char* status;
    bool pointFile = true;  // a file that is no recording leaves none
  } cases[] = {
      {"empty", {}, 0, " ! error JobSl: 62. Input past end of file", false},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 8), 0, " 100gin processing... * done"},
      {"cut in a frame", cut, 1, " 100  scan 1 ^00:00:01 * done"},
      {"stray bytes", stray, 2, " 100%  scan 2 ^00:00:02 * done"},
      {"garbage", garbage, 0, nullptr},
      {"frame size 0", zeroSize, 1, nullptr},
      {"frame size negative", negativeSize, 1, nullptr},
      {"text", std::vector<uint8_t>(text.begin(), text.end()), 0, " ! error JobSl: 6. Overflow", false},
  };
  for (const Case& c : cases) {
    EchoRun r;
    WriteFile(r.source(), std::string(c.bytes.begin(), c.bytes.end()));
    r.job.host.controls["Source"] = r.source();
    r.job.host.setStatus(" begin processing...");
    r.run();
    EXPECT_EQ(r.points().size(), c.points) << c.name;
    EXPECT_EQ(FileExists(r.dir.file("out.csv")), c.pointFile) << c.name;
    if (!c.pointFile) {
      const auto entries = std::distance(std::filesystem::directory_iterator(r.dir.path()), {});
      EXPECT_EQ(entries, 1) << c.name << ": the source alone";
    }
    if (c.status) EXPECT_EQ(r.status(), c.status) << c.name;
    else EXPECT_NE(r.status().find(" * done"), std::string::npos) << c.name << ": " << r.status();
  }
}

// Format 1 frames have a 94-byte header but fields up to byte 128: a short
// last frame ends the job without a read past the file.
TEST(EchogramReader, ShortLastFrameOfFormatOne) {
  // Frames of 94 + 1 bytes: the fields of the last one would lie past the end.
  // The first two read their positions from the bytes after them, which lie
  // off the globe: each is reported, the last one is not read at all.
  slb::RecordingBuilder b(1);
  b.add(Scan(1, kE, kN, 10, 2, 1)).add(Scan(2, kE + 9, kN, 11, 2, 1)).add(Scan(3, kE + 18, kN, 12, 2, 1));
  EchoRun r;
  r.write(b);
  r.run();
  EXPECT_TRUE(r.points().empty());
  EXPECT_EQ(r.report(), " ! impossible position, offset 8\r\n ! impossible position, offset 103\r\n\r\n");
  EXPECT_NE(r.status().find(" * done"), std::string::npos) << r.status();
}

TEST(EchogramReader, MissingSourceAndUnwritableTarget) {
  {
    EchoRun r;
    r.job.host.controls["Source"] = r.dir.file("absent.sl2");
    r.run();
    EXPECT_EQ(r.status(), " ! error JobSl: 53. File not found");
  }
  {
    EchoRun r;
    r.write(slb::RecordingBuilder(2).add(Scan(1, kE, kN, 10)));
    r.job.host.controls["TargetPath"] = r.dir.file("no/such/folder") + "/";
    r.run();
    EXPECT_EQ(r.status(), " ! error JobSl: 76. Path not found");
  }
}

}  // namespace
}  // namespace sondrex::test

namespace sondrex::test {
namespace {

TEST(EchogramReader, DamagedStretchesInALongSurvey) {
  // Scans of three channels with two stretches overwritten: the reader
  // reports each and finds the scans after them.
  slb::RecordingBuilder b(2);
  std::vector<size_t> frameStarts;
  for (int i = 0; i < 60; ++i) {
    for (uint8_t ch : {uint8_t(0), uint8_t(2), uint8_t(5)}) {
      frameStarts.push_back(b.size());
      b.add(Scan(i, kE + i * 3, kN + i * 2, 10 + i % 7, ch, ch == 5 ? 2800 : 1920));
    }
  }
  b.damage(frameStarts[30] + 20, 3000, 7);
  b.damage(frameStarts[120] + 5, 9000, 9);
  EchoRun r;
  r.write(b);
  r.run(2);
  const auto lines = r.points();
  EXPECT_GT(lines.size(), 50u);
  EXPECT_LT(lines.size(), 60u);
  const std::string report = r.report();
  EXPECT_GE(std::count(report.begin(), report.end(), '\n'), 3);  // at least one line per stretch
  EXPECT_EQ(report.rfind(" ! log-file error ", 0), 0u);
  EXPECT_NE(r.status().find(" * done"), std::string::npos);
}

}  // namespace
}  // namespace sondrex::test
