// Cropping an echogram into a new SL2 recording, and reading the crop back.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/output_file.h"
#include "echo_fixture.h"
#include "echogram/sl_reader.h"
#include "formats/bytes.h"
#include "formats/sl_layout.h"
#include "platform/files.h"

namespace sondrex {
namespace {

using test::CommaFields;
using test::NonEmptyLines;
using test::PrepareEchoJob;
using test::RunEchoJob;
using test::WriteRecording;
using test::ReadFile;
using test::TempDir;
using test::TestJob;

// Put into the first frame of a recording. Later frames hold small values from about 1000 up, so a
// start date copied to the wrong frame is noticed.
constexpr int32_t kStartSeconds = 1556705554;  // 2019-05-01T10:12:34

// A scan whose every field differs from scan to scan.
slb::FrameSpec VaryingScan(uint8_t channel, int32_t index, size_t samples, int i) {
  // The fields are set from i with different starts and steps, so a scan or field taken from the
  // wrong place gives a wrong value. The crop copies them unchanged, which is why the tests can
  // compare floats exactly.
  slb::FrameSpec f;
  f.channel = channel;
  f.frameIndex = index;
  f.upperLimitFt = 1.5f + i;
  f.lowerLimitFt = 60 + i;
  // The cast wraps from i = 253 on; the largest i used here is 120.
  f.frequency = static_cast<uint8_t>(3 + i);
  f.recordingTime = 1000 + 7 * i;  // as real frames after the first hold
  f.depthFt = 10 + 0.25f * i;
  f.speed = 2.5f + i;
  f.temperature = 15.5f + i;
  f.gridEasting = 4200000 + 13 * i;
  f.gridNorthing = 7440000 - 11 * i;
  f.courseRad = 0.5f + 0.01f * i;
  f.altitudeFt = 100 + i;
  f.headingRad = 0.75f + 0.01f * i;
  f.elapsedMs = 1500 * i;
  f.samples.resize(samples);
  // The factor 7 is odd, so any 256 samples in a row differ from one another and a shift by one
  // byte shows. The 13 sets neighbouring scans apart: sample 0 is 0, 13, 26 and so on.
  for (size_t k = 0; k < samples; ++k) f.samples[k] = static_cast<uint8_t>((k * 7 + i * 13) & 0xFF);
  return f;
}

// `count` scans of `channel` with index from `firstIndex`, each after a frame
// of another channel (as real recordings interleave them).
std::vector<slb::FrameSpec> Interleaved(uint8_t channel, uint8_t other, int count, size_t samples,
                                        int32_t firstIndex = 0) {
  // The other channel's frame i lands at 2 * i and the wanted one at 2 * i + 1, which is how the
  // tests find the source of a cropped scan.
  std::vector<slb::FrameSpec> frames;
  for (int i = 0; i < count; ++i) {
    // Half the samples, so the two channels also differ in frame length and a reader cannot step
    // over them with one fixed size.
    slb::FrameSpec o = VaryingScan(other, firstIndex + i, samples / 2, i);
    frames.push_back(o);
    frames.push_back(VaryingScan(channel, firstIndex + i, samples, i));
  }
  // The start date sits in a frame of the other channel, so a crop has to fetch it from outside
  // its own frames. The count must be at least 1, or there is no first frame to write to.
  frames[0].recordingTime = kStartSeconds;
  return frames;
}

// No bounds check: the caller makes sure that the bytes to be read lie inside the string, which
// must outlive the pointer.
const uint8_t* Bytes(const std::string& s, size_t at) { return reinterpret_cast<const uint8_t*>(s.data() + at); }

// Runs from the offset to the end of the string. An offset past the end would wrap the length to a
// huge value.
std::span<const uint8_t> Span(const std::string& s, size_t at) { return {Bytes(s, at), s.size() - at}; }

// Frame starts of an SL2 file, walked by its frame size fields.
std::vector<size_t> FrameStarts(const std::string& sl2) {
  // The walk trusts nothing but the size fields, so a wrong one shifts or ends the list and the
  // tests on count and position fail.
  std::vector<size_t> starts;
  size_t at = kSlFileHeaderBytes;
  while (at < sl2.size()) {
    const std::optional<SlFrameHead> head = ReadSlFrameHead(Span(sl2, at), kSl2Layout);
    if (!head) break;
    starts.push_back(at);
    // A size of zero would keep the loop in place forever and a negative one would become a huge
    // step. The frame is still listed, because its head was readable.
    if (head->frameSize <= 0) break;
    at += static_cast<size_t>(head->frameSize);
  }
  return starts;
}

// A frame of the crop as the reader decodes it.
SlFrame Decoded(const std::string& sl2, size_t at) {
  SlFrame f;
  // The head is read first because decoding needs its packet size. If it is missing, the && keeps
  // it from being used, the test is marked failed, and the frame comes back without valid content.
  const std::optional<SlFrameHead> head = ReadSlFrameHead(Span(sl2, at), kSl2Layout);
  EXPECT_TRUE(head && DecodeSlFrame(Span(sl2, at), kSl2Layout, head->packetSize, f)) << "frame at " << at;
  return f;
}

// One source recording: format 2 or 3 picks the layout, channel is the one to crop, and other is
// the channel interleaved with it.
struct RoundTripCase {
  const char* name;
  int format;
  uint8_t channel, other;
  size_t samples;
};

// GoogleTest finds this by the argument's type and prints the name in place of the struct's raw
// bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class CropRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The crop is an SL2 recording that the job reads back with the same scans.
TEST_P(CropRoundTrip, ReadsBackWithTheSameScans) {
  const RoundTripCase& c = GetParam();
  TempDir dir;
  const int count = 6;
  const std::vector<slb::FrameSpec> frames = Interleaved(c.channel, c.other, count, c.samples);
  const std::string source = WriteRecording(dir, c.format == 2 ? "src.sl2" : "src.sl3", c.format, frames);
  const std::string sourceBytes = ReadFile(source);

  TestJob crop;
  PrepareEchoJob(crop, dir, source, "lake", c.channel);
  crop.host.controls["MakeCut"] = "1";
  RunEchoJob(crop);
  // Searching backwards from position 0 can match just at the start, so this tests for a prefix.
  ASSERT_EQ(crop.host.status().rfind(" 100", 0), 0u) << crop.host.status();
  const std::string cropPath = dir.file("lake_ch" + std::to_string(c.channel) + ".sl2");
  const std::string cut = ReadFile(cropPath);

  // File header, then one frame per scan, the last one included.
  ASSERT_GE(cut.size(), 8u);
  EXPECT_EQ(le::U16(Bytes(cut, 0)), 2);
  EXPECT_EQ(le::U16(Bytes(cut, 2)), 0);
  EXPECT_EQ(le::U32(Bytes(cut, 4)), 1973u);
  const int sourceHeader = slb::HeaderBytes(c.format);
  // A cropped frame is as long as its source frame. SL2 gives 144 + 1920 = 2064 bytes. SL3 with
  // 3072 samples gives 168 + 3072 = 3240, although the new header takes 144 bytes.
  const size_t frameSize = sourceHeader + c.samples;
  EXPECT_EQ(cut.size(), 8 + count * frameSize);
  const std::vector<size_t> starts = FrameStarts(cut);
  ASSERT_EQ(starts.size(), static_cast<size_t>(count));

  // Follows the source file in step with the crop, to compare bytes that the decoder does not
  // return.
  size_t sourceAt = 8;
  for (int k = 0; k < count; ++k) {
    const slb::FrameSpec& s = frames[2 * k + 1];
    // Encoded again just for its length; the offset argument does not matter here.
    sourceAt += slb::EncodeFrame(c.format, frames[2 * k], 0).size();  // the other channel's frame
    const size_t o = starts[k];
    SCOPED_TRACE("frame " + std::to_string(k));
    EXPECT_EQ(o, 8 + k * frameSize);
    // A frame begins with its own position in the file. For 2064-byte frames the second one is at
    // 8 + 2064 = 2072.
    EXPECT_EQ(le::U32(Bytes(cut, o)), o);
    // Six slots, one per channel 0 to 5, hold frame positions. The slot of the cropped channel
    // points at the frame itself, and the rest are 0 because the crop has no frames of those
    // channels.
    for (int ch = 0; ch < 6; ++ch) EXPECT_EQ(le::U32(Bytes(cut, o + 4 + 4 * ch)), ch == c.channel ? o : 0u);
    EXPECT_EQ(le::U16(Bytes(cut, o + 28)), frameSize);
    // The length of the frame before, so a reader can step backwards; the first frame has none.
    EXPECT_EQ(le::U16(Bytes(cut, o + 30)), k == 0 ? 0u : frameSize);
    const SlFrame d = Decoded(cut, o);
    EXPECT_EQ(d.channel, c.channel);
    EXPECT_EQ(d.packetSize, static_cast<int16_t>(c.samples));
    EXPECT_EQ(d.frameIndex, k);
    EXPECT_EQ(d.upperLimitFt, s.upperLimitFt);
    EXPECT_EQ(d.lowerLimitFt, s.lowerLimitFt);
    EXPECT_EQ(d.frequency, s.frequency);
    // The first frame carries the source's start date; the others their own time.
    EXPECT_EQ(ReadSlFrameHead(Span(cut, o), kSl2Layout)->recordingTime, k == 0 ? kStartSeconds : s.recordingTime);
    EXPECT_EQ(d.depthFt, s.depthFt);
    EXPECT_EQ(d.speed, s.speed);
    EXPECT_EQ(d.temperature, s.temperature);
    EXPECT_EQ(d.gridEasting, s.gridEasting);
    EXPECT_EQ(d.gridNorthing, s.gridNorthing);
    EXPECT_EQ(d.courseRad, s.courseRad);
    EXPECT_EQ(d.altitudeFt, s.altitudeFt);
    EXPECT_EQ(d.headingRad, s.headingRad);
    EXPECT_EQ(d.elapsedMs, s.elapsedMs);
    EXPECT_EQ(std::vector<uint8_t>(d.samples.begin(), d.samples.end()), s.samples);
    if (c.format != 2) {
      // The rebuilt SL2 header's fixed values; the SL3 tail stays as recorded.
      for (int off : {80, 84, 88, 92}) EXPECT_EQ(le::F32(Bytes(cut, o + off)), -1.0f);
      // The frequency ends up in the third byte of this little-endian field: 4 in the second scan
      // is stored as 0x00040000.
      EXPECT_EQ(le::U32(Bytes(cut, o + 48)), static_cast<uint32_t>(s.frequency) << 16);
      for (int off : {52, 56, 68, 72, 76, 96, 116}) EXPECT_EQ(le::U32(Bytes(cut, o + off)), 0u);
      EXPECT_EQ(le::U32(Bytes(cut, o + 132)), 698u);
      EXPECT_EQ(le::U32(Bytes(cut, o + 136)), 0x01140001u);
      // The header shrinks from 168 to 144 bytes while the frame keeps its length, so 24 bytes
      // follow the samples. They must equal the last 24 bytes of the source frame.
      EXPECT_EQ(cut.substr(o + 144 + c.samples, 24), sourceBytes.substr(sourceAt + 144 + c.samples, 24));
    } else {
      // An SL2 frame needs no new layout, so everything behind the header is compared byte for
      // byte.
      EXPECT_EQ(cut.substr(o + 144, frameSize - 144), sourceBytes.substr(sourceAt + 144, frameSize - 144));
    }
    // Correct for both formats, since source and cropped frames have the same length.
    sourceAt += frameSize;
  }

  TestJob back;
  PrepareEchoJob(back, dir, cropPath, "back", c.channel);
  RunEchoJob(back);
  ASSERT_EQ(back.host.status().rfind(" 100", 0), 0u) << back.host.status();
  const std::vector<std::string> original = NonEmptyLines(ReadFile(dir.file("lake.csv")));
  // Keeps the next comparison from passing on two empty files.
  EXPECT_EQ(original.size(), static_cast<size_t>(count));
  EXPECT_EQ(NonEmptyLines(ReadFile(dir.file("back.csv"))), original);
}

// Two channels in each source format. The last argument names the tests, and GoogleTest needs
// these names to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Sources, CropRoundTrip,
                         ::testing::Values(RoundTripCase{"Sl2Downscan", 2, 2, 0, 1920},
                                           RoundTripCase{"Sl2Primary", 2, 0, 2, 1920},
                                           RoundTripCase{"Sl3Primary", 3, 0, 5, 3072},
                                           RoundTripCase{"Sl3Sidescan", 3, 5, 0, 400}),
                         [](const auto& info) { return std::string(info.param.name); });

// Texts for the two option controls, the heading given to all frames, and what the crop should
// then hold.
struct OptionCase {
  const char* name;
  const char* hideCut;
  const char* useRad;
  float headingRad;
  bool zeroed;         // easting, northing and course 0
  bool headingCourse;  // course field holds the heading
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class CropOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(CropOptions, CoordinatesAndCourse) {
  const OptionCase& c = GetParam();
  for (int format : {2, 3}) {
    SCOPED_TRACE(format);
    TempDir dir;
    std::vector<slb::FrameSpec> frames = Interleaved(2, 0, 3, 200);
    // One heading for the whole recording. 1.25 lies well away from the generated courses near
    // 0.5, so the two cannot be confused.
    for (slb::FrameSpec& f : frames) f.headingRad = c.headingRad;
    // The name has no extension, so it gives no hint of which format the file holds.
    const std::string source = WriteRecording(dir, "src", format, frames);
    TestJob job;
    PrepareEchoJob(job, dir, source, "t", 2);
    job.host.controls["MakeCut"] = "1";
    job.host.controls["HideCut"] = c.hideCut;
    job.host.controls["UseRad"] = c.useRad;
    RunEchoJob(job);
    const std::string cut = ReadFile(dir.file("t_ch2.sl2"));
    const std::vector<size_t> starts = FrameStarts(cut);
    ASSERT_EQ(starts.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      const slb::FrameSpec& s = frames[2 * k + 1];
      const size_t o = starts[k];
      const SlFrame d = Decoded(cut, o);
      EXPECT_EQ(d.gridEasting, c.zeroed ? 0 : s.gridEasting);
      EXPECT_EQ(d.gridNorthing, c.zeroed ? 0 : s.gridNorthing);
      // Hiding wins over the heading, and the heading wins over the recorded course.
      EXPECT_EQ(d.courseRad, c.zeroed ? 0.0f : c.headingCourse ? s.headingRad : s.courseRad);
      // The heading field stays as recorded, even when the position is hidden or the heading also
      // fills the course field.
      EXPECT_EQ(d.headingRad, s.headingRad);
      EXPECT_EQ(d.depthFt, s.depthFt);
      EXPECT_EQ(std::vector<uint8_t>(d.samples.begin(), d.samples.end()), s.samples);
    }
  }
}

// A heading of 0 counts as none, so UseRad then keeps the recorded course. With both options on,
// the course is 0 and not the heading.
INSTANTIATE_TEST_SUITE_P(Options, CropOptions,
                         ::testing::Values(OptionCase{"Plain", "0", "0", 1.25f, false, false},
                                           OptionCase{"HideCut", "1", "0", 1.25f, true, false},
                                           OptionCase{"UseRad", "0", "1", 1.25f, false, true},
                                           OptionCase{"UseRadWithoutHeading", "0", "1", 0.0f, false, false},
                                           OptionCase{"HideCutBeatsUseRad", "1", "1", 1.25f, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A crop without coordinates reads back with the same depths and times at 0, 0.
TEST(Crop, HideCutReadsBackAtZeroPosition) {
  TempDir dir;
  const std::string source = WriteRecording(dir, "src.sl3", 3, Interleaved(0, 2, 4, 300));
  TestJob crop;
  PrepareEchoJob(crop, dir, source, "t", 0);
  crop.host.controls["MakeCut"] = "1";
  // This acts on the crop alone: the point file t.csv of the same run keeps its real positions,
  // which the loop below relies on.
  crop.host.controls["HideCut"] = "1";
  RunEchoJob(crop);
  TestJob back;
  PrepareEchoJob(back, dir, dir.file("t_ch0.sl2"), "back", 0);
  RunEchoJob(back);
  const std::vector<std::string> original = NonEmptyLines(ReadFile(dir.file("t.csv")));
  const std::vector<std::string> read = NonEmptyLines(ReadFile(dir.file("back.csv")));
  ASSERT_EQ(original.size(), 4u);
  ASSERT_EQ(read.size(), original.size());
  for (size_t i = 0; i < read.size(); ++i) {
    const std::vector<std::string> a = CommaFields(original[i]), b = CommaFields(read[i]);
    ASSERT_EQ(b.size(), 4u);
    // Shows that the zeros of the second file come from the hidden crop and not from the source.
    EXPECT_NE(a[0], "0");
    EXPECT_EQ(b[0], "0");
    EXPECT_EQ(b[1], "0");
    EXPECT_EQ(b[2], a[2]);
    EXPECT_EQ(b[3], a[3]);
  }
}

// ScanSkip 100 and ScanCut 200: indexes 100 to 200, the last one in the file too.
TEST(Crop, IntervalKeepsItsLastFrame) {
  TempDir dir;
  std::vector<slb::FrameSpec> frames;
  // Indexes 90 to 210, so scans are left out on both sides of the interval.
  for (int i = 0; i <= 120; ++i) frames.push_back(VaryingScan(2, 90 + i, 64, i));
  const std::string source = WriteRecording(dir, "src.sl2", 2, frames);
  TestJob job;
  PrepareEchoJob(job, dir, source, "t", 2);
  job.host.controls["MakeCut"] = "1";
  job.host.controls["ScanSkip"] = "100";
  job.host.controls["ScanCut"] = "200";
  RunEchoJob(job);
  // Compares the last seven characters. A shorter status would wrap the start position and make
  // substr throw.
  EXPECT_EQ(job.host.status().substr(job.host.status().size() - 7), " * done");
  const std::string cut = ReadFile(dir.file("t_ch2.sl2"));
  const std::vector<size_t> starts = FrameStarts(cut);
  // Both ends belong to the interval: 200 - 100 + 1 = 101.
  ASSERT_EQ(starts.size(), 101u);
  EXPECT_EQ(cut.size(), 8 + 101 * (144 + 64u));
  for (size_t k = 0; k < starts.size(); ++k) {
    // The crop numbers its frames from 0 again, so source index 100 becomes 0.
    EXPECT_EQ(le::I32(Bytes(cut, starts[k] + 36)), static_cast<int32_t>(k));
    // Index 100 is the source's frame 10, because its numbering begins at 90.
    EXPECT_EQ(le::F32(Bytes(cut, starts[k] + 64)), frames[10 + k].depthFt);
  }
  EXPECT_EQ(NonEmptyLines(ReadFile(dir.file("t.csv"))).size(), 101u);
}

TEST(Crop, NothingCroppedLeavesAnEmptyRecording) {
  TempDir dir;
  const std::string source = WriteRecording(dir, "src.sl2", 2, Interleaved(2, 0, 3, 64));
  TestJob job;
  PrepareEchoJob(job, dir, source, "t", 2);
  job.host.controls["MakeCut"] = "1";
  // Beyond the last index of the source, which is 2, so no scan is left to crop.
  job.host.controls["ScanSkip"] = "50";
  RunEchoJob(job);
  // The file header alone. The length has to be given, since the text contains zero bytes and
  // would otherwise end at the first of them.
  EXPECT_EQ(ReadFile(dir.file("t_ch2.sl2")), std::string("\x02\x00\x00\x00\xB5\x07\x00\x00", 8));
}

TEST(Crop, ThreeDChannelIsRefusedBeforeReading) {
  TempDir dir;
  TestJob job;
  // The source does not exist. The 3D message in place of a file error shows that the channel is
  // checked before the source is opened.
  PrepareEchoJob(job, dir, dir.file("missing.sl3"), "t", kChannel3d);
  job.host.controls["MakeCut"] = "1";
  RunEchoJob(job);
  EXPECT_EQ(job.host.status(), " ! 3D channel is not supported in SL2...");
  EXPECT_EQ(job.host.beeps, 1);
  EXPECT_FALSE(test::FileExists(dir.file("t.csv")));
  EXPECT_FALSE(test::FileExists(dir.file("t_ch9.sl2")));
  // The refusal also has to give back the controls it locked.
  EXPECT_EQ(job.host.lockedCalls, (std::vector<bool>{true, false}));
}

// The crop is written frame by frame under a temporary name beside it, so
// its length is bounded by no buffer; the final name keeps an earlier crop
// until the job ends.
TEST(Crop, FramesAreWrittenAsTheJobRuns) {
  TempDir dir;
  // More frames than the largest output buffer of any C library holds (64 KiB).
  constexpr int kFrames = 60;
  // 60 frames of 2064 bytes are 123840 bytes, nearly twice 64 KiB, so part of them must leave the
  // buffer while the job runs.
  std::vector<slb::FrameSpec> frames;
  for (int i = 0; i < kFrames; ++i) frames.push_back(VaryingScan(2, i, 1920, i));
  const std::string source = WriteRecording(dir, "src.sl2", 2, frames);
  const std::string cropPath = dir.file("t_ch2.sl2");
  // Lets the callback see whether the final name is touched before the end.
  test::WriteFile(cropPath, "earlier crop");
  TestJob job;
  PrepareEchoJob(job, dir, source, "t", 2);
  job.host.controls["MakeCut"] = "1";
  std::vector<uintmax_t> growing;  // the temporary file's length at each event
  job.host.onEvents = [&](long) {
    EXPECT_EQ(ReadFile(cropPath), "earlier crop");
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      // The temporary name has a known start but an open end, so the folder is searched for that
      // prefix.
      if (name.rfind(TemporaryNamePrefix(cropPath), 0) == 0)
        growing.push_back(std::filesystem::file_size(e.path()));
    }
  };
  RunEchoJob(job);
  EXPECT_NE(job.host.status().find(" * done"), std::string::npos) << job.host.status();
  // Fatal, because front() and back() need a list that is not empty.
  ASSERT_GE(growing.size(), 10u);
  EXPECT_LT(growing.front(), growing.back());
  // At least 20648 bytes are on disk at the last event.
  EXPECT_GE(growing.back(), 8 + 10 * 2064u);  // frames reach the file before the end
  const std::string cut = ReadFile(cropPath);
  EXPECT_EQ(cut.size(), 8 + kFrames * 2064u);
  EXPECT_EQ(FrameStarts(cut).size(), size_t{kFrames});
  EXPECT_EQ(NonEmptyLines(ReadFile(dir.file("t.csv"))).size(), size_t{kFrames});
}

// A folder where the crop file should be: nothing can be cropped.
TEST(Crop, UncreatableCropFileFailsAtTheStart) {
  TempDir dir;
  const std::string source = WriteRecording(dir, "src.sl2", 2, Interleaved(2, 0, 3, 64));
  // A folder cannot be opened as a file, and the file placed in it keeps it from being removed as
  // empty.
  std::filesystem::create_directory(FsPath(dir.file("t_ch2.sl2")));
  test::WriteFile(dir.file("t_ch2.sl2/keep"), "x");
  TestJob job;
  PrepareEchoJob(job, dir, source, "t", 2);
  job.host.controls["MakeCut"] = "1";
  RunEchoJob(job);
  EXPECT_EQ(job.host.status(), " ! error JobSl: 75. Path/File access error");
  EXPECT_TRUE(test::FileExists(dir.file("t_ch2.sl2/keep")));
  // The job stops before the first scan, so the point file holds a line end and no points.
  EXPECT_EQ(ReadFile(dir.file("t.csv")), "\r\n");
}

// The crop file cannot be written at the end: the job fails, the point file is whole.
TEST(Crop, UnwritableCropKeepsThePointFile) {
  TempDir dir;
  const std::string source = WriteRecording(dir, "src.sl2", 2, Interleaved(2, 0, 40, 64));
  // The same source without a crop gives the point file to compare with.
  TestJob plain;
  PrepareEchoJob(plain, dir, source, "plain", 2);
  RunEchoJob(plain);

  TestJob job;
  PrepareEchoJob(job, dir, source, "t", 2);
  job.host.controls["MakeCut"] = "1";
  const std::string cropPath = dir.file("t_ch2.sl2");
  job.host.onEvents = [&](long n) {
    // The folder is put in place at the first event, when the crop has already been opened. The
    // failure therefore comes when the finished crop should take its final name, unlike in the
    // test above.
    if (n != 1) return;
    // Does nothing if the name is not in use yet, which fits a crop that is still under its
    // temporary name.
    std::filesystem::remove(FsPath(cropPath));
    std::filesystem::create_directory(FsPath(cropPath));
    test::WriteFile(cropPath + "/keep", "x");
  };
  RunEchoJob(job);
  EXPECT_EQ(job.host.status(), " ! error JobSl: 75. Path/File access error");
  const std::string points = ReadFile(dir.file("t.csv"));
  EXPECT_EQ(NonEmptyLines(points).size(), 40u);
  // A failed crop takes nothing from the points: the file is the same as without MakeCut.
  EXPECT_EQ(points, ReadFile(dir.file("plain.csv")));
}

// Frames of one channel that change their length are placed one after the
// other, so the crop stays readable.
TEST(Crop, FramesOfDifferentLengthFollowEachOther) {
  TempDir dir;
  std::vector<slb::FrameSpec> frames;
  for (int i = 0; i < 4; ++i) {
    slb::FrameSpec f = VaryingScan(0, i, 3072, i);
    f.headerBytes = 168 + 8 * i;  // tails of 0, 8, 16, 24 bytes after the samples
    frames.push_back(f);
  }
  slb::RecordingBuilder b(3);
  // Frames carry their own position, so it is passed as the length built so far.
  for (const slb::FrameSpec& f : frames) {
    std::vector<uint8_t> bytes = slb::EncodeFrame(3, f, static_cast<uint32_t>(b.size()));
    // Samples where the reader takes them (after 168 bytes), tail after them.
    std::vector<uint8_t> moved(bytes.size(), 0xEE);
    // The encoder puts the samples behind the longer header. They are moved to byte 168, and what
    // then remains at the end keeps the filler 0xEE.
    std::copy_n(bytes.begin(), 168, moved.begin());
    std::copy_n(f.samples.begin(), std::min(f.samples.size(), bytes.size() - 168), moved.begin() + 168);
    // Pins the sample count at 3072, so the longer frames differ in their tail and not in their
    // samples.
    le::PutU16(moved.data() + kSl3Layout.packetSize, 3072);
    b.addRaw(moved);
  }
  const std::string source = dir.file("src.sl3");
  b.writeTo(source);
  TestJob job;
  PrepareEchoJob(job, dir, source, "t", 0);
  job.host.controls["MakeCut"] = "1";
  RunEchoJob(job);
  const std::string cut = ReadFile(dir.file("t_ch0.sl2"));
  const std::vector<size_t> starts = FrameStarts(cut);
  ASSERT_EQ(starts.size(), 4u);
  size_t expect = 8;
  for (int k = 0; k < 4; ++k) {
    // 3240, 3248, 3256 and 3264 bytes. Positions worked out from a single frame length would be
    // wrong from the third frame on.
    const uint16_t size = static_cast<uint16_t>(3240 + 8 * k);
    EXPECT_EQ(starts[k], expect);
    EXPECT_EQ(le::U16(Bytes(cut, starts[k] + 28)), size);
    // The frame before is 8 bytes shorter, so its own length has to be stored and not the current
    // one.
    EXPECT_EQ(le::U16(Bytes(cut, starts[k] + 30)), k == 0 ? 0 : size - 8);
    expect += size;
  }
  EXPECT_EQ(cut.size(), expect);
  TestJob back;
  PrepareEchoJob(back, dir, dir.file("t_ch0.sl2"), "back", 0);
  RunEchoJob(back);
  // The longer tails must not disturb the reader: both point files have the same lines.
  EXPECT_EQ(NonEmptyLines(ReadFile(dir.file("back.csv"))), NonEmptyLines(ReadFile(dir.file("t.csv"))));
}

// The real recordings, when they are beside the checkout.
TEST(Crop, RealRecordingsReadBack) {
  struct Real {
    const char* file;
    uint8_t channel;
  };
  for (const Real r : {Real{"arabia_example.sl2", 2}, Real{"fionnbanks_22mm_20MCAL1.sl3", 0}}) {
    const std::string source = test::SamplePath(r.file);
    // The skip leaves the whole test, so a missing first sample also leaves out the second.
    if (source.empty()) GTEST_SKIP() << "samples absent";
    SCOPED_TRACE(r.file);
    TempDir dir;
    TestJob crop;
    PrepareEchoJob(crop, dir, source, "t", r.channel);
    crop.host.controls["MakeCut"] = "1";
    crop.host.controls["ScanSkip"] = r.channel == 2 ? "6850" : "20";
    RunEchoJob(crop);
    TestJob back;
    PrepareEchoJob(back, dir, dir.file("t_ch" + std::to_string(r.channel) + ".sl2"), "back", r.channel);
    RunEchoJob(back);
    const std::vector<std::string> original = NonEmptyLines(ReadFile(dir.file("t.csv")));
    // Rules out a match between two empty or nearly empty files.
    EXPECT_GT(original.size(), 50u);
    EXPECT_EQ(NonEmptyLines(ReadFile(dir.file("back.csv"))), original);
  }
}

// Format-1 frames (94-byte header) grow by 50 bytes in the crop: a crop of a
// whole recording must still fit.
TEST(Crop, GrowingFramesOfAWholeRecordingFit) {
  TempDir dir;
  std::vector<slb::FrameSpec> frames;
  for (int i = 0; i < 30; ++i) frames.push_back(VaryingScan(2, i, 1920, i));
  TestJob job;
  PrepareEchoJob(job, dir, WriteRecording(dir, "src.sl2", 1, frames), "t", 2);
  job.host.controls["MakeCut"] = "1";
  RunEchoJob(job);
  EXPECT_NE(job.host.status().find(" * done"), std::string::npos) << job.host.status();
  // The samples stay the same, and the header grows from 94 to 144 bytes: 30 frames add 1500 bytes
  // to the source's length.
  EXPECT_EQ(ReadFile(dir.file("t_ch2.sl2")).size(), 8 + 30 * (144 + 1920u));
}

// A source without a start date of its own: the crop keeps the first frame's field.
TEST(Crop, NoStartDateOfTheSourceIsKept) {
  TempDir dir;
  std::vector<slb::FrameSpec> frames;
  for (int i = 0; i < 3; ++i) frames.push_back(VaryingScan(2, i, 64, i));
  // The other frames hold 1007 and 1014, so a date taken from one of them would show as well.
  frames[0].recordingTime = 0;
  TestJob job;
  PrepareEchoJob(job, dir, WriteRecording(dir, "src.sl2", 2, frames), "t", 2);
  job.host.controls["MakeCut"] = "1";
  RunEchoJob(job);
  const std::string cut = ReadFile(dir.file("t_ch2.sl2"));
  // Covers the read below, which ends at byte 72: 8 for the file header, 60 to the time field and
  // 4 for its value.
  ASSERT_GT(cut.size(), 8u + 64);
  EXPECT_EQ(le::I32(reinterpret_cast<const uint8_t*>(cut.data()) + 8 + 60), 0);
}

}  // namespace
}  // namespace sondrex
