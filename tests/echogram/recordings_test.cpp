// Real recordings, and one over 2 GiB.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "echo_fixture.h"
#include "slbuilder/sample_survey.h"
#include "platform/files.h"

namespace sondrex::test {
namespace {

// Runs the echogram job over whole recordings and checks the point lines it writes. An EchoRun
// gets its recording through the Source control or from a RecordingBuilder, run() reads one
// channel of it, and points(), status() and hasReport() are asked afterwards. ParsePoint turns
// each line into numbers, which are held against the bounds of a place or against values worked
// out from the frames. The real recordings may be absent, and their tests are then skipped; the
// others build their files themselves.
struct Sample {
  const char* file;
  uint8_t channel;
  int frames;  // frames of the channel in the file
  double latMin, latMax, lonMin, lonMax, depthMin, depthMax;
};

struct Point {
  double lat, lon, depth;
  std::string time;
};

// Splits at the first three commas and keeps the rest of the line as the time. std::stod throws on
// an empty or non-numeric field, so a malformed line fails the test instead of reading as 0.
Point ParsePoint(const std::string& line) {
  Point p{};
  std::stringstream ss(line);
  std::string field;
  std::getline(ss, field, ',');
  p.lat = std::stod(field);
  std::getline(ss, field, ',');
  p.lon = std::stod(field);
  std::getline(ss, field, ',');
  p.depth = std::stod(field);
  std::getline(ss, p.time);
  return p;
}

TEST(RealRecordings, EveryScanOfTheChannelIsDecoded) {
  const Sample samples[] = {
      {"arabia_example.sl2", 0, 325, 53.2, 53.3, 39.9, 40.0, 0.7, 1.45},
      {"arabia_example.sl2", 2, 653, 53.2, 53.3, 39.9, 40.0, 0.7, 1.45},
      {"fionnbanks_22mm_20MCAL1.sl3", 0, 223, -42.9, -42.85, 147.3, 147.4, 10.5, 11.2},
      {"fionnbanks_22mm_40MCAL1.sl3", 0, 155, -42.9, -42.85, 147.3, 147.4, 10.0, 12.0},
      {"fionnbanks_22mm_100MCAL1.sl3", 0, 197, -42.9, -42.85, 147.3, 147.4, 10.0, 12.0},
      {"fionnbanks_38mm_100MCAL1.sl3", 0, 318, -42.9, -42.85, 147.3, 147.4, 10.0, 12.0},
  };
  for (const Sample& s : samples) {
    const std::string path = SamplePath(s.file);
    // GTEST_SKIP returns from the whole test, so the first absent file also leaves out the samples
    // after it.
    if (path.empty()) GTEST_SKIP() << "no real recordings beside the checkout";
    EchoRun r;
    r.job.host.controls["Source"] = path;
    r.run(s.channel);
    SCOPED_TRACE(s.file);
    const auto lines = r.points();
    EXPECT_EQ(static_cast<int>(lines.size()), s.frames);
    EXPECT_EQ(r.status(), " 100%  scan " + std::to_string(s.frames) +
                              (s.channel == 2 ? " ^00:23:24" : "") + " * done");
    EXPECT_FALSE(r.hasReport());
    std::string previous;
    for (const std::string& line : lines) {
      const Point p = ParsePoint(line);
      ASSERT_TRUE(p.lat > s.latMin && p.lat < s.latMax && p.lon > s.lonMin && p.lon < s.lonMax) << line;
      ASSERT_TRUE(p.depth >= s.depthMin && p.depth <= s.depthMax) << line;
      // Times of the form 2024-08-05T03:21:07 have a fixed width, so comparing them as text orders
      // them by time. Equal times pass because several scans can share one second, and the empty
      // start value sorts before any time.
      ASSERT_GE(p.time, previous) << line;
      previous = p.time;
    }
  }
}

TEST(RealRecordings, NegativeElapsedTimeIsDatedBeforeTheStart) {
  const std::string path = SamplePath("fionnbanks_22mm_100MCAL1.sl3");
  if (path.empty()) GTEST_SKIP() << "no real recordings beside the checkout";
  EchoRun r;
  r.job.host.controls["Source"] = path;
  r.run(0);
  const auto lines = r.points();
  ASSERT_GT(lines.size(), 2u);
  // The first scan lies 479 ms before the recording's start time.
  EXPECT_EQ(ParsePoint(lines[0]).time, "2024-08-05T03:21:07");
  // One second after the first scan: cutting -0.479 s towards zero would have given both scans the
  // same time.
  EXPECT_EQ(ParsePoint(lines[1]).time, "2024-08-05T03:21:08");
}

// Frames every 32000 bytes with their samples left as holes: the file is
// sparse on disk but more than 2 GiB long.
TEST(LargeRecordings, FramesBeyondTwoGibAreRead) {
  TempDir dir;
  const std::string path = dir.file("big.sl2");
  constexpr int64_t kStep = 32000;
  // 2^31 / 32000 is 67108 after the division drops its remainder, so there are 67148 frames and
  // the last one starts at byte 2148704008, past 2147483648.
  constexpr int64_t kFrames = (int64_t{1} << 31) / kStep + 40;
  std::FILE* f = OpenFile(path, "wb");
  ASSERT_TRUE(f);
  const uint8_t header[8] = {2, 0, 0, 0, 0x80, 0x0C, 0, 0};
  std::fwrite(header, 1, 8, f);
  for (int64_t i = 0; i < kFrames; ++i) {
    slb::FrameSpec s = Scan(static_cast<int32_t>(i), 4200000 + static_cast<int32_t>(i), 7500000,
                            10 + static_cast<float>(i % 50), 2, 0);
    // The frame is encoded without samples, yet its size fields claim 1920 sample bytes and a
    // length of 32000. The reader therefore has to step by the field, and kStep must stay within
    // int16_t, at most 32767.
    s.packetSizeField = 1920;
    s.frameSizeField = static_cast<int16_t>(kStep);
    const std::vector<uint8_t> bytes = slb::EncodeFrame(2, s, static_cast<uint32_t>(8 + i * kStep));
    ASSERT_EQ(SeekFile(f, 8 + i * kStep, SEEK_SET), 0);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
  }
  // A single byte at the very end stretches the file to its full length; without it the file would
  // stop after the last frame's header and that frame would be cut short.
  ASSERT_EQ(SeekFile(f, 8 + kFrames * kStep - 1, SEEK_SET), 0);
  std::fputc(0, f);
  ASSERT_EQ(std::fclose(f), 0);
  ASSERT_GT(std::filesystem::file_size(FsPath(path)), uint64_t{1} << 31);

  EchoRun r;
  r.job.host.controls["Source"] = path;
  r.run(2);
  const auto lines = r.points();
  ASSERT_EQ(static_cast<int64_t>(lines.size()), kFrames);
  // The last scan lies past 2 GiB: its own position and depth.
  const Point last = ParsePoint(lines.back());
  const int64_t i = kFrames - 1;
  // One unit of easting is about 9e-6 degrees, so a tolerance of 1e-8 also catches the longitude
  // of a neighbouring scan.
  EXPECT_NEAR(last.lon, (4200000.0 + i) / 6356752.31424518 * 57.2957795132, 1e-8);
  EXPECT_EQ(lines.back().substr(0, 13), "55.832941568,");
  // For i = 67147 the remainder is 47, so 57 ft or 17.3736 m is expected; the tolerance leaves
  // room for a depth rounded to centimetres.
  EXPECT_NEAR(last.depth, (10 + i % 50) * 0.3048, 0.006);
  EXPECT_FALSE(r.hasReport());
}


// The bundled sample: every scan of each channel reads back as a point of
// the lake, in SL2 and SL3 alike.
TEST(SampleSurvey, ReadsBackScanByScan) {
  for (int format : {2, 3}) {
    slb::SurveyOptions o;
    o.format = format;
    o.scans = 400;
    slb::RecordingBuilder b(format);
    slb::GenerateSurvey(o, [&](const slb::FrameSpec& f) { b.add(f); });
    EXPECT_EQ(static_cast<int64_t>(b.size()), 8 + o.scans * slb::SurveyBytesPerScan(o));
    for (uint8_t channel : {uint8_t(0), uint8_t(2), uint8_t(5)}) {
      SCOPED_TRACE(std::to_string(format) + "/" + std::to_string(channel));
      EchoRun r;
      r.write(b, format == 2 ? "lake.sl2" : "lake.sl3");
      r.run(channel);
      const auto lines = r.points();
      // The same count is expected of each channel, so every scan of the survey has to hold a
      // frame for channels 0, 2 and 5.
      ASSERT_EQ(lines.size(), 400u);
      EXPECT_NE(r.status().find("scan 400"), std::string::npos) << r.status();
      EXPECT_FALSE(r.hasReport());
      std::string previous;
      for (const std::string& line : lines) {
        const Point p = ParsePoint(line);
        ASSERT_TRUE(p.lat > 55.79 && p.lat < 55.81 && p.lon > 37.89 && p.lon < 37.92) << line;
        ASSERT_TRUE(p.depth >= 1 && p.depth <= 12) << line;
        ASSERT_GE(p.time, previous);
        previous = p.time;
      }
      EXPECT_EQ(lines.front().substr(lines.front().size() - 19), "2024-06-15T06:30:00");
    }
  }
}

}  // namespace
}  // namespace sondrex::test
