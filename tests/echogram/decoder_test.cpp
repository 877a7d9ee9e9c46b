// The frame decoder on literal bytes, on frames the builder encodes, and on
// spans too short for a frame.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "echogram/sl_reader.h"
#include "formats/sl_layout.h"
#include "slbuilder/sl_builder.h"

namespace sondrex {
namespace {

std::vector<uint8_t> Hex(std::initializer_list<const char*> lines) {
  std::vector<uint8_t> bytes;
  for (const char* line : lines) {
    std::istringstream in(line);
    std::string byte;
    while (in >> byte) bytes.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
  }
  return bytes;
}

// One Downscan frame of an SL2 file at file offset 8, four samples.
const std::vector<uint8_t> kSl2Frame = Hex({
    "08 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",  // 0: frame offset
    "00 00 00 00 00 00 00 00 00 00 00 00 94 00 94 00",  // 16: frame size, previous size
    "02 00 04 00 39 30 00 00 00 00 c0 3f 00 00 70 42",  // 32: channel, packet, index, limits
    "00 00 03 00 00 00 00 00 00 00 00 00 12 71 c9 5c",  // 48: frequency, recording time
    "00 00 20 41 00 00 00 00 00 00 00 00 00 00 00 00",  // 64: water depth
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",  // 80
    "00 00 00 00 00 00 20 40 00 00 78 41 40 16 40 00",  // 96: speed, temperature, easting
    "80 86 71 00 00 00 00 00 00 00 00 3f 00 00 c8 42",  // 112: northing, course, altitude
    "00 00 40 3f 00 00 00 00 00 00 00 00 dc 05 00 00",  // 128: heading, elapsed
    "01 02 03 04",                                      // 144: samples
});

TEST(FrameDecoder, LiteralSl2Frame) {
  const std::optional<SlFrameHead> head = ReadSlFrameHead(kSl2Frame, kSl2Layout);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->channel, 2);
  EXPECT_EQ(head->packetSize, 4);
  EXPECT_EQ(head->frameIndex, 12345);
  EXPECT_EQ(head->frameSize, 148);
  EXPECT_EQ(head->recordingTime, 1556705554);

  SlFrame f;
  ASSERT_TRUE(DecodeSlFrame(kSl2Frame, kSl2Layout, head->packetSize, f));
  EXPECT_EQ(f.channel, 2);
  EXPECT_EQ(f.frameIndex, 12345);
  EXPECT_EQ(f.frameSize, 148);
  EXPECT_EQ(f.upperLimitFt, 1.5f);
  EXPECT_EQ(f.lowerLimitFt, 60.0f);
  EXPECT_EQ(f.rangeM, 18.29f);
  EXPECT_EQ(f.frequency, 3);
  EXPECT_EQ(f.depthFt, 10.0f);
  EXPECT_EQ(f.depthM, 3.05f);
  EXPECT_EQ(f.speed, 2.5f);
  EXPECT_EQ(f.temperature, 15.5f);
  EXPECT_EQ(f.gridEasting, 4200000);
  EXPECT_EQ(f.gridNorthing, 7440000);
  EXPECT_EQ(f.courseRad, 0.5f);
  EXPECT_EQ(f.altitudeFt, 100.0f);
  EXPECT_EQ(f.headingRad, 0.75f);
  EXPECT_EQ(f.elapsedMs, 1500);
  EXPECT_EQ(std::vector<uint8_t>(f.samples.begin(), f.samples.end()), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(f.samples.data(), kSl2Frame.data() + 144);  // read where they lie, not copied
}

// The builder writes through the same table, so its frame must be the literal one.
TEST(FrameDecoder, BuilderEncodesTheLiteralFrame) {
  slb::FrameSpec s;
  s.channel = 2;
  s.frameIndex = 12345;
  s.upperLimitFt = 1.5f;
  s.lowerLimitFt = 60;
  s.frequency = 3;
  s.recordingTime = 1556705554;
  s.depthFt = 10;
  s.speed = 2.5f;
  s.temperature = 15.5f;
  s.gridEasting = 4200000;
  s.gridNorthing = 7440000;
  s.courseRad = 0.5f;
  s.altitudeFt = 100;
  s.headingRad = 0.75f;
  s.elapsedMs = 1500;
  s.samples = {1, 2, 3, 4};
  EXPECT_EQ(slb::EncodeFrame(2, s, 8), kSl2Frame);
}

TEST(FrameDecoder, ShortSpansAreRefused) {
  SlFrame f;
  f.frameIndex = -7;
  const std::span<const uint8_t> all(kSl2Frame);
  EXPECT_FALSE(ReadSlFrameHead(all.first(143), kSl2Layout));
  EXPECT_FALSE(DecodeSlFrame(all.first(147), kSl2Layout, 4, f));  // one sample short
  EXPECT_FALSE(DecodeSlFrame(all, kSl2Layout, 5, f));
  EXPECT_FALSE(DecodeSlFrame(all, kSl2Layout, -1, f));
  EXPECT_EQ(f.frameIndex, -7);  // untouched
  EXPECT_TRUE(DecodeSlFrame(all.first(144), kSl2Layout, 0, f));
}

// Format 1 reads its fields at the SL3 offsets, past its 94-byte header:
// a span of the header alone is not enough.
TEST(FrameDecoder, FormatOneNeedsItsFieldsNotOnlyItsHeader) {
  const SlLayout l = SlLayoutForFormat(1);
  EXPECT_EQ(l.headerBytes, 94);
  EXPECT_EQ(SlFieldsEnd(l), kSl3Layout.elapsedMs + 4);
  std::vector<uint8_t> bytes(SlFieldsEnd(l), 0);
  SlFrame f;
  EXPECT_FALSE(DecodeSlFrame(std::span<const uint8_t>(bytes).first(bytes.size() - 1), l, 0, f));
  EXPECT_TRUE(DecodeSlFrame(bytes, l, 0, f));
}

TEST(FrameDecoder, Sl3AndThreeDFramesFromTheBuilder) {
  slb::FrameSpec s;
  s.channel = kChannel3d;
  s.frameIndex = 77;
  s.lowerLimitFt = 99;  // the 3D channel's range is fixed
  s.depthFt = 20;
  s.gridEasting = -5;
  s.elapsedMs = -479;
  s.left3d = {{1, 2}, {3, 4}};
  s.right3d = {{5, 6}};
  s.third3d = 9;
  const std::vector<uint8_t> bytes = slb::EncodeFrame(3, s, 8);
  const std::optional<SlFrameHead> head = ReadSlFrameHead(bytes, kSl3Layout);
  ASSERT_TRUE(head);
  SlFrame f;
  ASSERT_TRUE(DecodeSlFrame(bytes, kSl3Layout, head->frameSize - kSl3Layout.headerBytes, f));
  EXPECT_EQ(f.channel, kChannel3d);
  EXPECT_EQ(f.frameIndex, 77);
  EXPECT_EQ(f.lowerLimitFt, 210.0f);
  EXPECT_EQ(f.gridEasting, -5);
  EXPECT_EQ(f.elapsedMs, -479);
  EXPECT_EQ(f.leftLength, slb::HalfLength3d(2));
  EXPECT_EQ(f.rightLength, slb::HalfLength3d(1));
  EXPECT_EQ(f.third3d, 9);
  EXPECT_EQ(f.samples.size(), bytes.size() - kSl3Layout.headerBytes);
}

}  // namespace
}  // namespace sondrex
