// sondrex-fuzz-seeds DIR: writes the starting corpus of every fuzz target
// into DIR/<target>/, built in code like the test fixtures.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"
#include "slbuilder/sample_survey.h"
#include "slbuilder/sl_builder.h"

namespace {

namespace fs = std::filesystem;
using sondrex::slb::FrameSpec;
using sondrex::slb::RecordingBuilder;

// A fixed time rather than the clock, so the frames Scan builds are the same in every run.
constexpr int32_t kMay2019 = 1556705554;

// Creates the folder if needed and replaces a file of the same name, so a second run overwrites
// its own seeds. Binary mode matters because the seeds hold raw recordings and deliberate "\r",
// "\n" and "\r\n" line ends that must not be translated.
void Put(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << bytes;
}

// The iterator pair carries the length, so zero bytes inside a recording are kept.
std::string Bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Each value follows from the index, so frames differ but can be predicted. Index 10 gives easting
// 4200030, northing 7500020, depth 11.5, elapsed time 800, course 1.0 and heading 5.2.
FrameSpec Scan(int32_t index, uint8_t channel, size_t samples) {
  FrameSpec f;
  f.channel = channel;
  f.frameIndex = index;
  f.gridEasting = 4200000 + 3 * index;
  f.gridNorthing = 7500000 + 2 * index;
  f.depthFt = 10 + 0.5f * static_cast<float>(index % 7);
  f.recordingTime = kMay2019;
  f.elapsedMs = index * 80;
  f.courseRad = 0.1f * static_cast<float>(index);
  f.headingRad = 6.2f - 0.1f * static_cast<float>(index);
  f.samples.assign(samples, 0);
  // The cast wraps at 256: with index 10, sample 36 is 252 + 10 = 262, stored as 6.
  for (size_t i = 0; i < samples; ++i) f.samples[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(index));
  return f;
}

// A channel 9 frame without samples; its content is four pairs a side. The left runs from {12, 3}
// to {15, 12} and the right from {14, 2.5} to {11, 10}, so the sides are not mirror images.
FrameSpec Scan3d(int32_t index) {
  FrameSpec f = Scan(index, 9, 0);
  for (int i = 0; i < 4; ++i) {
    f.left3d.push_back({12.0f + static_cast<float>(i), 3.0f * static_cast<float>(i + 1)});
    f.right3d.push_back({14.0f - static_cast<float>(i), 2.5f * static_cast<float>(i + 1)});
  }
  return f;
}

// Small recordings of every channel, with the option bytes that select each.
void EchogramSeeds(const fs::path& dir) {
  std::vector<std::string> recordings;
  for (int format : {2, 3}) {
    RecordingBuilder small(format);
    // Six rounds of three channels make 18 frames of 64 samples in each small recording.
    for (int32_t i = 0; i < 6; ++i)
      for (uint8_t ch : {0, 2, 5}) small.add(Scan(i * 3 + ch, ch, 64));
    // The bytes are copied out before damage() is called on the same builder, which gives an
    // intact and a damaged recording of each format.
    recordings.push_back(Bytes(small.bytes()));
    small.damage(small.size() / 2, 40, 7);
    recordings.push_back(Bytes(small.bytes()));
  }
  RecordingBuilder swath(3);
  for (int32_t i = 0; i < 6; ++i) swath.add(Scan3d(i));
  recordings.push_back(Bytes(swath.bytes()));
  // Large enough to cross the reader's smallest window.
  for (int format : {2, 3}) {
    sondrex::slb::SurveyOptions o;
    o.format = format;
    o.scans = 10;
    RecordingBuilder survey(format);
    // The lambda adds to survey by reference, so the bytes may be taken only after this call.
    sondrex::slb::GenerateSurvey(o, [&](const FrameSpec& f) { survey.add(f); });
    recordings.push_back(Bytes(survey.bytes()));
  }
  // Option bytes: channel in bits 0-1 of the first, crop, UTM, heading, offset...
  const std::string options[] = {"\x00\x00", "\x01\x00", "\x02\x00", "\x03\x00", "\x05\x15",
                                 "\x39\x06", "\x61\x28", "\x1b\xc0"};
  // The counter runs through both loops, so names do not collide: 7 recordings times 8 options
  // give seed0 to seed55. Seed 35 is 4 * 8 + 3, the swath recording with the fourth option; a
  // recording inserted earlier renumbers those after it.
  int n = 0;
  for (const std::string& r : recordings)
    for (const std::string& o : options) Put(dir, "seed" + std::to_string(n++), o + r);
}

// Every line gets the line end, the last one included. A text that must stop without one has to be
// written out directly, as seed1 of MpSeeds is.
std::string Lines(std::initializer_list<const char*> lines, const char* eol = "\r\n") {
  std::string s;
  for (const char* l : lines) s += std::string(l) + eol;
  return s;
}

void LogSeeds(const fs::path& csv, const fs::path& nmea) {
  // The three logs differ in separator and line end: semicolon with "\r\n", comma with "\n",
  // semicolon with "\r". The first also repeats a position with a new depth, switches channel for
  // one row and has a zero depth.
  const std::string csvLogs[] = {
      Lines({"Channel;Time;A;B;C;Depth;E;F;G;H;I;X;Y;Ms",
             "Downscan;0;0;0;0;10.000000;0;0;0;0;0;4200000;7500000;1000",
             "Downscan;0;0;0;0;10.500000;0;0;0;0;0;4200000;7500000;2000",
             "Primary;0;0;0;0;12.000000;0;0;0;0;0;4200010;7500010;3000",
             "Downscan;0;0;0;0;0.000000;0;0;0;0;0;4200003;7500004;4000",
             "Downscan;0;0;0;0;11.000000;0;0;0;0;0;4200006;7500008;5400"}),
      Lines({"lat,lon,depth", "55.75,37.61,3.456", "-8.5,-4.25,7", "55.7501,37.6102,0.97"}, "\n"),
      Lines({"lat;lon;depth", "5.75;7.61;3", "6.75;8.61;4"}, "\r"),
  };
  int n = 0;
  for (const std::string& log : csvLogs)
    for (const char* o : {"\x00", "\x03", "\x8c", "\x55"}) Put(csv, "seed" + std::to_string(n++), o + log);

  const std::string nmeaLogs[] = {
      Lines({"$GPRMC,101500.00,A,5545.5000,N,03737.2500,E,0.0,0.0,150626,,,A*6C",
             "$GPGGA,101500.00,5545.5000,N,03737.2500,E,1,08,0.9,120.0,M,14.0,M,,*47",
             "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39", "$SDDBT,10.0,f,0.0,M,0.0,F*3A",
             "$GPGGA,101501.75,5545.5060,N,03737.2620,E,1,04,1.5,120.0,M,14.0,M,,*47",
             "$SDDBT,11.0,f,0.0,M,0.0,F*3A",
             "$GPGGA,101505,3352.1000,S,15112.3000,W,1,09,0.8,120.0,M,14.0,M,,*47",
             "$SDDBT,12.3,f,0.0,M,0.0,F*3A"}),
      Lines({"$GPGGA,101500,55455.50000,N,037372.50000,E,1,08,0.9,1,M,1,M,,*47", "$SDDBT,0.0,f,0.0,M,0.0,F*3A",
             "$GPGGA,101600,5545.5,N,03737.2,E,1,08,0.9,1,M,1,M,,*47", "$SDDBT,3.5,f,0.0,M,0.0,F*3A"},
            "\n"),
  };
  // The count can restart because these seeds go to another folder.
  n = 0;
  for (const std::string& log : nmeaLogs)
    for (const char* o : {"\x00", "\x13", "\x8c"}) Put(nmea, "seed" + std::to_string(n++), o + log);
}

void MpSeeds(const fs::path& dir) {
  Put(dir, "seed0",
      Lines({"[IMG ID]", "Name=lake", "CodePage=1251", "[END-IMG ID]", "[POI]", "Type=0x1000", "Label=7",
             "Data0=(1,2)", "[END]", "  [POLYLINE]  ", "Type=0x20", "Label=5", "Data0=(55.1,37.2),(55.2,37.3)",
             "Data1=(55.4,37.5)", "[END]", "[polyline]", "label=0", "data0=(56.1,38.2),(56.2,38.3)", "[END]",
             "[POLYGON]", "Label=9", "Data0=(58.1,40.2)", "[END]"}));
  // Mixes "\r" and "\n" in one file and ends in the middle of a section, without a line end.
  Put(dir, "seed1", "; comment\r[POLYLINE]\nLabel=3\nData0=(1,2)");
  Put(dir, "seed2", Lines({"[POLYLINE]", "Label=3", "Data0=(12)", "[POLYLINE]", "Label=-2.5", "Data0="}));
}

void SettingsSeeds(const fs::path& dir) {
  // These seeds have no option byte in front, since RunSettings treats the whole input as the ini
  // file.
  Put(dir, "seed0",
      Lines({"[Main]", "Source=/data/lake.sl2", "TargetPath=/data/out/", "TargetName=lake", "DistDiff=5",
             "DepthDiff=10", "DucerX=-40", "EhoSens=-20", "MakeCut=1", "UseHead=0", "UseUTM=1", "MakeGraf=2",
             "UseEho=2", "DefLang=DEU"}));
  // Covers a repeated section in another case, spaces around "=", and a line with no "=" at all.
  Put(dir, "seed1", Lines({"; other", "[other]", "a=b", "[MAIN]", "usedcm = 0", "EhoSens=51", "[Main]", "x"}, "\n"));
  Put(dir, "seed2", Lines({"[Main]", "MakeCut=1.5", "EhoSens=abc"}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: sondrex-fuzz-seeds DIR\n", stderr);
    return 2;
  }
  const fs::path root(argv[1]);
  EchogramSeeds(root / "echogram");
  LogSeeds(root / "csv", root / "nmea");
  MpSeeds(root / "mp");
  SettingsSeeds(root / "settings");
  return 0;
}
