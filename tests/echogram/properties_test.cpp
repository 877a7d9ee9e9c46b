// Whatever a recording holds, every point line the job writes is four
// fields of finite numbers in range and a date: randomised recordings of
// every format and channel, with random settings, from a fixed seed.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <algorithm>

#include "echo_fixture.h"
#include "formats/sl_layout.h"

namespace sondrex::test {
namespace {

constexpr double kMaxDepthM = 1500 * 0.3048;  // the reader keeps depths up to 1500 ft
constexpr double kGridRadiusM = 6356752.3142;
constexpr double kUtmEastingLimitM = 1'000'000;
constexpr double kUtmNorthingLimitM = 10'000'000;  // negative in the south: no false northing

// Uniform draws from the raw generator: the same on every standard library.
class Draw {
public:
  explicit Draw(uint32_t seed) : rng_(seed) {}
  double real(double low, double high) { return low + (high - low) * (rng_() / 4294967296.0); }
  int whole(int low, int high) { return low + static_cast<int>(rng_() % static_cast<uint32_t>(high - low + 1)); }
  bool chance(double p) { return real(0, 1) < p; }

private:
  std::mt19937 rng_;
};

bool Number(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end;
}

// Grid metres of a latitude, where UTM is defined (80 S to 84 N).
int32_t NorthingOf(double latDeg) {
  const double phi = latDeg * 3.14159265358979 / 180;
  return static_cast<int32_t>(kGridRadiusM * std::log(std::tan(3.14159265358979 / 4 + phi / 2)));
}

slb::FrameSpec RandomScan(Draw& d, int32_t index, uint8_t channel, int32_t easting, int32_t northing) {
  slb::FrameSpec f = Scan(index, easting, northing, 0, channel, channel == kChannel3d ? 0 : 48);
  f.depthFt = d.chance(0.1) ? 0 : static_cast<float>(d.chance(0.05) ? d.real(-50, 3000) : d.real(0.1, 300));
  f.lowerLimitFt = static_cast<float>(d.real(5, 400));
  // Now and then a heading or course no sounder should log.
  static constexpr float kOdd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity()};
  f.courseRad = d.chance(0.05) ? kOdd[d.whole(0, 2)] : static_cast<float>(d.real(-7, 7));
  f.headingRad = d.chance(0.05) ? kOdd[d.whole(0, 2)] : static_cast<float>(d.real(-7, 7));
  f.elapsedMs = index * 80 - d.whole(0, 2000);
  if (channel == kChannel3d) {
    for (int k = d.whole(0, 6); k > 0; --k)
      f.left3d.push_back({static_cast<float>(d.real(1, 200)), static_cast<float>(d.real(0, 250))});
    for (int k = d.whole(0, 6); k > 0; --k)
      f.right3d.push_back({static_cast<float>(d.real(1, 200)), static_cast<float>(d.real(0, 250))});
  }
  return f;
}

// yyyy-mm-ddThh:mm:ss, digits where digits belong.
bool IsDateTime(const std::string& text) {
  static constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:dd";
  if (text.size() != kForm.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (kForm[i] == 'd' ? !(text[i] >= '0' && text[i] <= '9') : text[i] != kForm[i]) return false;
  return true;
}

TEST(EchogramProperties, EveryPointLineHoldsFiniteNumbersInRange) {
  static const uint8_t kChannels[] = {0, 2, 5, 9};
  Draw d(20261218);
  size_t lines = 0;
  for (int recording = 0; recording < 200; ++recording) {
    const int format = d.chance(0.5) ? 2 : 3;
    const uint8_t channel = kChannels[d.whole(0, 3)];
    const bool utm = d.chance(0.5);
    EchoRun r;
    r.job.host.controls["UseUTM"] = utm ? "1" : "0";
    r.job.host.controls["UseHead"] = d.chance(0.5) ? "1" : "0";
    r.job.host.controls["DucerX"] = std::to_string(d.whole(-500, 500));
    r.job.host.controls["DucerY"] = std::to_string(d.whole(-500, 500));
    r.job.host.controls["DistDiff"] = std::to_string(d.whole(0, 3));
    slb::RecordingBuilder b(format);
    double latDeg = d.real(-79, 83);
    double lonDeg = d.real(-179.9, 179.9);
    for (int32_t i = 0; i < 40; ++i) {
      latDeg = std::clamp(latDeg + d.real(-0.001, 0.001), -79.5, 83.5);
      lonDeg = std::clamp(lonDeg + d.real(-0.001, 0.001), -179.9, 179.9);
      const auto easting = static_cast<int32_t>(lonDeg * 3.14159265358979 / 180 * kGridRadiusM);
      const uint8_t ch = d.chance(0.8) ? channel : kChannels[d.whole(0, 3)];
      b.add(RandomScan(d, i, ch, easting, NorthingOf(latDeg)));
    }
    if (d.chance(0.3)) b.damage(static_cast<size_t>(d.whole(8, static_cast<int>(b.size()) - 100)), 60, recording);
    r.write(b);
    r.run(channel);

    for (const std::string& line : r.points()) {
      SCOPED_TRACE("recording " + std::to_string(recording) + ": " + line);
      const std::vector<std::string> f = CommaFields(line);
      ASSERT_EQ(f.size(), 4u);
      double a = 0, o = 0, depth = 0;
      ASSERT_TRUE(Number(f[0], a) && Number(f[1], o) && Number(f[2], depth));
      ASSERT_TRUE(std::isfinite(a) && std::isfinite(o) && std::isfinite(depth));
      if (utm) {
        EXPECT_TRUE(a > 0 && a < kUtmEastingLimitM);
        EXPECT_TRUE(o >= -kUtmNorthingLimitM && o <= kUtmNorthingLimitM);
      } else {
        EXPECT_TRUE(a >= -90 && a <= 90);
        EXPECT_TRUE(o >= -180 && o <= 180);
      }
      EXPECT_TRUE(depth >= (channel == kChannel3d ? -kMaxDepthM : 0) && depth <= kMaxDepthM);
      EXPECT_TRUE(IsDateTime(f[3])) << f[3];
      ++lines;
    }
  }
  EXPECT_GT(lines, 2000u);  // the recordings gave points to look at
}

}  // namespace
}  // namespace sondrex::test
