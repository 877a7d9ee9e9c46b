// What the echogram job leaves and tells: outputs that never replace the
// source, reports that never outlive their run, the remark on channels
// without depths.
#include <gtest/gtest.h>

#include <filesystem>

#include "echo_fixture.h"
#include "support/tiny_disk.h"

namespace sondrex::test {
namespace {

constexpr int32_t kE = 4200000;
constexpr int32_t kN = 7500000;

TEST(EchogramOutputs, CropNamedAsTheSourceIsRefusedBeforeWriting) {
  EchoRun r;
  r.job.host.controls["TargetName"] = "t";
  r.job.host.controls["MakeCut"] = "1";
  slb::RecordingBuilder b(2);
  for (int32_t i = 0; i < 3; ++i) b.add(Scan(i, kE + 5 * i, kN, 10));
  r.write(b, "t_ch2.sl2");
  WriteFile(r.dir.file("t.csv"), "old points\r\n");
  r.run(2);
  EXPECT_EQ(r.status(), " ! error JobSl: 58. File already exists: t_ch2.sl2 is the source");
  EXPECT_TRUE(ReadFile(r.source("t_ch2.sl2")) == std::string(b.bytes().begin(), b.bytes().end()));
  EXPECT_EQ(ReadFile(r.dir.file("t.csv")), "old points\r\n");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(r.dir.path())) ++entries;
  EXPECT_EQ(entries, 2u);  // no temporary file left either
}

TEST(EchogramOutputs, CleanRunRemovesTheReportOfAnEarlierRun) {
  EchoRun r;
  slb::RecordingBuilder damaged(2);
  for (int32_t i = 0; i < 4; ++i) {
    slb::FrameSpec f = Scan(i, kE + 5 * i, kN, 10);
    if (i == 1) f.packetSizeField = 0;
    damaged.add(f);
  }
  r.write(damaged);
  r.run(2);
  ASSERT_TRUE(r.hasReport());
  slb::RecordingBuilder clean(2);
  for (int32_t i = 0; i < 4; ++i) clean.add(Scan(i, kE + 5 * i, kN, 10));
  r.write(clean);
  r.run(2);
  EXPECT_EQ(r.points().size(), 4u);
  EXPECT_FALSE(r.hasReport());
}

// A report that cannot be written fails the job; the points are kept.
TEST(EchogramOutputs, UnwritableReportFailsTheJob) {
  EchoRun r;
  r.job.msg.apply(kLangDeu);
  slb::RecordingBuilder b(2);
  for (int32_t i = 0; i < 4; ++i) {
    slb::FrameSpec f = Scan(i, kE + 5 * i, kN, 10);
    if (i == 1) f.packetSizeField = 0;
    b.add(f);
  }
  r.write(b);
  std::filesystem::create_directory(r.dir.file("out_bad.txt"));
  r.run(2);
  EXPECT_EQ(r.status(), " ! error JobSl: 75. Path/File access error");
  EXPECT_EQ(r.points().size(), 3u);
  EXPECT_TRUE(std::filesystem::is_directory(r.dir.file("out_bad.txt")));
}

// Downscan and Sidescan scans of SL3 recordings log the depth 0: no point,
// and a remark naming the channels that carry depths; the status stays. A
// channel the recording lacks is named with the channels it has.
TEST(EchogramOutputs, ChannelWithoutDepthsNamesTheChannelsWithDepths) {
  const struct {
    uint8_t selected;
    std::vector<uint8_t> withDepth;
    const char* note;  // empty: none
  } cases[] = {
      {2, {0, 7, 8},
       "no point written: the scans of channel 2 (--channel downscan) log no depth; channels with depths: "
       "--channel primary; channels 7, 8 (no --channel value selects them)"},
      {2, {7},
       "no point written: the scans of channel 2 (--channel downscan) log no depth; channels with depths: "
       "channel 7 (no --channel value selects it)"},
      {5, {}, "no point written: the scans of channel 5 (--channel sidescan) log no depth; no channel of the recording logs a depth"},
      {9, {0},
       "no point written: no scan of channel 9 (--channel 3d) was found; channels found: --channel primary, "
       "--channel downscan, --channel sidescan; channels 7, 8 (no --channel value selects them); "
       "channels with depths: --channel primary"},
      {0, {0}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.selected));
    EchoRun r;
    slb::RecordingBuilder b(3);
    for (int32_t i = 0; i < 4; ++i)
      for (uint8_t ch : {0, 2, 5, 7, 8}) {
        const bool depth = std::find(c.withDepth.begin(), c.withDepth.end(), ch) != c.withDepth.end();
        b.add(Scan(i * 10 + ch, kE + 5 * i, kN, depth ? 10.0f : 0.0f, ch, 64));
      }
    r.write(b, "in.sl3");
    r.run(c.selected);
    if (*c.note) {
      EXPECT_TRUE(r.points().empty());
      EXPECT_EQ(r.job.host.notes, std::vector<std::string>{c.note});
      EXPECT_EQ(r.status().rfind(" 100", 0), 0u) << r.status();
      EXPECT_NE(r.status().find(" * done"), std::string::npos) << r.status();
    } else {
      EXPECT_EQ(r.points().size(), 4u);
      EXPECT_TRUE(r.job.host.notes.empty());
    }
  }
}

// Every run whose channel gives no point says why, with the channels that
// have depths: a crop interval that holds no scan, a recording cut inside
// its first scan of the channel. The status and the files stay.
TEST(EchogramOutputs, EveryRunWithoutPointsSaysWhy) {
  const std::string depths = "; channels with depths: --channel primary, --channel downscan";
  const struct {
    const char* skip;
    const char* cut;
    bool cutInFirstDownscan;
    std::string note;
  } cases[] = {
      {"100", "", false, "no point written: every scan of channel 2 (--channel downscan) lies before ScanSkip=100 (the last has index 32)" + depths},
      {"", "1", false, "no point written: every scan of channel 2 (--channel downscan) lies after ScanCut=1 (the first has index 2)" + depths},
      {"", "", true, ""},  // the note names the recording's length
  };
  for (const auto& c : cases) {
    EchoRun r;
    slb::RecordingBuilder b(2);
    for (int32_t i = 0; i < 4; ++i)
      for (uint8_t ch : {0, 2}) b.add(Scan(i * 10 + ch, kE + 5 * i, kN, 10.0f, ch, 64));
    r.write(b);
    if (c.cutInFirstDownscan) {
      // Cut 20 bytes before the end of the first Downscan frame: its header
      // is there, its last samples are not.
      slb::RecordingBuilder two(2);
      for (uint8_t ch : {0, 2}) two.add(Scan(ch, kE, kN, 10.0f, ch, 64));
      two.writeTo(r.dir.file("two.sl2"));
      const size_t end = ReadFile(r.dir.file("two.sl2")).size();
      WriteFile(r.source(), ReadFile(r.source()).substr(0, end - 20));
    }
    r.job.host.controls["ScanSkip"] = c.skip;
    r.job.host.controls["ScanCut"] = c.cut;
    r.run(2);
    SCOPED_TRACE(c.note);
    EXPECT_TRUE(r.points().empty());
    ASSERT_EQ(r.job.host.notes.size(), 1u);
    if (c.cutInFirstDownscan)
      EXPECT_EQ(r.job.host.notes[0].rfind("no point written: no scan of channel 2 (--channel downscan) was read whole "
                                          "(the recording ends after ", 0), 0u) << r.job.host.notes[0];
    else
      EXPECT_EQ(r.job.host.notes[0], c.note);
    EXPECT_NE(r.status().find(" * done"), std::string::npos) << r.status();
  }
}

// A full disk: the job fails with the cause, no temporary file stays and the
// earlier files stay whole, whichever output filled the disk: the point file,
// the crop, or the snapshot of a user waypoint.
TEST(EchogramOutputs, FullDiskFailsTheJobAndKeepsWholeFiles) {
  TempDir dir;
  slb::RecordingBuilder b(2);
  for (int32_t i = 0; i < 3000; ++i) b.add(Scan(i, kE + 2 * i, kN, 10, 2, 16));
  b.writeTo(dir.file("lake.sl2"));
  const std::string disk = dir.file("disk");
  std::filesystem::create_directory(disk);
  const struct {
    const char* what;
    std::string options;
  } cases[] = {
      {"points", "--set DistDiff=0"},
      {"crop", "--set DistDiff=0 --set MakeCut=1"},
      {"snapshot", "--set DistDiff=20 --waypoint 2000=fish"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShellRun run;
    const std::string csv = disk + "/lake.csv", crop = disk + "/lake_ch2.sl2";
    if (!OnTinyDisk(disk, 64,
                    "echo MOUNTED; echo old > " + csv + " && echo old > " + crop + " && " + SONDREX_CLI_PATH + " " +
                        c.options + " --target-path " + disk + " " + dir.file("lake.sl2") +
                        "; echo EXIT=\\$?; cat " + crop + "; ls " + disk + "; tail -c 5 " + csv + " | od -An -tx1",
                    run))
      GTEST_SKIP() << "no private tmpfs here";
    EXPECT_NE(run.output.find(" ! error JobSl: 61. Disk full\n"), std::string::npos) << run.output;
    // The exit status, the crop, the folder's entries.
    const size_t exit = run.output.find("EXIT=1\nold\nlake.csv\nlake_ch2.sl2\n");
    ASSERT_NE(exit, std::string::npos) << run.output;
    EXPECT_TRUE(run.output.ends_with(" 6f 6c 64 0a\n")) << run.output.substr(exit);  // the old point file
  }
}

}  // namespace
}  // namespace sondrex::test
