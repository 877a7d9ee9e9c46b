// What the echogram job leaves and tells: outputs that never replace the
// source, reports that never outlive their run, the remark on channels
// without depths.
#include <gtest/gtest.h>

#include <filesystem>

#include "echo_fixture.h"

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

// Downscan and Sidescan scans of SL3 recordings log the depth 0: no point,
// and a remark naming the channels that carry depths; the status stays.
TEST(EchogramOutputs, ChannelWithoutDepthsNamesTheChannelsWithDepths) {
  const struct {
    uint8_t selected;
    std::vector<uint8_t> withDepth;
    const char* note;  // empty: none
  } cases[] = {
      {2, {0, 1}, "no point written: the scans of channel 2 (downscan) log no depth; channels with depths: 0 (primary), 1"},
      {5, {}, "no point written: the scans of channel 5 (sidescan) log no depth; no channel of the recording logs one"},
      {0, {0}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.selected));
    EchoRun r;
    slb::RecordingBuilder b(3);
    for (int32_t i = 0; i < 4; ++i)
      for (uint8_t ch : {0, 1, 2, 5}) {
        const bool depth = std::find(c.withDepth.begin(), c.withDepth.end(), ch) != c.withDepth.end();
        b.add(Scan(i * 4 + ch, kE + 5 * i, kN, depth ? 10.0f : 0.0f, ch, 64));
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

}  // namespace
}  // namespace sondrex::test
