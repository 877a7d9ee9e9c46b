// Point lines: transducer offset, course or heading, UTM, depth texts.
#include <gtest/gtest.h>

#include "echo_fixture.h"
#include "support/compiler_faults.h"
#include "geo/geodesic.h"
#include "geo/numeric.h"
#include "geo/utm.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace sondrex::test {
namespace {

constexpr int32_t kE = 4200000;
constexpr int32_t kN = 7500000;
constexpr double kLat = 55.832941568;
constexpr double kLon = 37.856166492;

slb::FrameSpec Heading(float courseRad, float headingRad) {
  slb::FrameSpec f = Scan(1, kE, kN, 10);
  f.courseRad = courseRad;
  f.headingRad = headingRad;
  return f;
}

TEST(EchogramPoints, TransducerOffsetFollowsHeadingOrCourse) {
  // 1 m to starboard; the boat heads east while its course is north.
  struct Case {
    const char* useHead;
    double bearing;  // of the transducer from the antenna
  } cases[] = {{"1", kHalfPi + kHalfPi}, {"0", kHalfPi}};
  for (const Case& c : cases) {
    EchoRun r;
    r.job.host.controls["DucerX"] = "100";
    r.job.host.controls["UseHead"] = c.useHead;
    r.write(slb::RecordingBuilder(2).add(Heading(0.0f, static_cast<float>(kHalfPi))));
    r.run();
    ASSERT_EQ(r.points().size(), 1u);
    const auto f = CommaFields(r.points()[0]);
    const GeoDirectResult expected = GeoDirect(kLat, kLon, c.bearing, 1.0, 9);
    EXPECT_EQ(f[0], expected.latText) << c.useHead;
    EXPECT_EQ(f[1], expected.lonText) << c.useHead;
    if (c.useHead[0] == '1') EXPECT_LT(std::stod(f[0]), kLat);  // moved south
    else EXPECT_GT(std::stod(f[1]), kLon);                      // moved east
  }
}

TEST(EchogramPoints, OffsetAheadAndBehind) {
  EchoRun ahead, behind;
  ahead.job.host.controls["DucerY"] = "250";
  behind.job.host.controls["DucerY"] = "-250";
  for (EchoRun* r : {&ahead, &behind}) {
    // GCC 12 sees an overlap in this one-character string assignment that
    // cannot be (its -Wrestrict fault, GCC bug 105329).
    SONDREX_GCC_RESTRICT_FAULT_BEGIN
    r->job.host.controls["UseHead"] = "0";
    SONDREX_GCC_RESTRICT_FAULT_END
    r->write(slb::RecordingBuilder(2).add(Heading(0.0f, 1.0f)));
    r->run();
  }
  const double north = std::stod(CommaFields(ahead.points().at(0))[0]);
  const double south = std::stod(CommaFields(behind.points().at(0))[0]);
  // 2.5 m is about 2.25e-5 degrees of latitude.
  EXPECT_NEAR(north - kLat, 2.5 / 111300, 2e-7);
  EXPECT_NEAR(kLat - south, 2.5 / 111300, 2e-7);
}

// The offset distance keeps all 64 bits of its square root: narrowed to 32,
// this point's longitude ends in ...239.
TEST(EchogramPoints, OffsetDistanceIsNotNarrowed) {
  constexpr int32_t kNorthing = 7500308;
  EchoRun r;
  r.job.host.controls["DucerX"] = "-40";
  r.job.host.controls["DucerY"] = "-100";
  r.job.host.controls["UseHead"] = "1";
  slb::FrameSpec f = Scan(1, kE, kNorthing, 10);
  f.headingRad = 0.5f;
  r.write(slb::RecordingBuilder(2).add(f));
  r.run();
  ASSERT_EQ(r.points().size(), 1u);
  const auto fields = CommaFields(r.points()[0]);
  EXPECT_EQ(fields[0], "55.834494466");
  EXPECT_EQ(fields[1], "37.856153238");

  // The case is one where the narrowing shows.
  const double x = -0.4f, y = -1.0f;
  const double metres = std::sqrt(x * x + y * y);
  const double bearing = 0.5f + Atan2(x, y);
  const double lat = MercY2Lat(kNorthing, 9), lon = MercX2Lon(kE, 9);
  EXPECT_EQ(GeoDirect(lat, lon, bearing, metres, 9).lonText, "37.856153238");
  EXPECT_EQ(GeoDirect(lat, lon, bearing, static_cast<float>(metres), 9).lonText, "37.856153239");
}

TEST(EchogramPoints, UtmLinesStartWithTheEasting) {
  EchoRun r;
  r.job.host.controls["UseUTM"] = "1";
  r.write(slb::RecordingBuilder(2).add(Scan(1, kE, kN, 10)));
  r.run();
  ASSERT_EQ(r.points().size(), 1u);
  const auto f = CommaFields(r.points()[0]);
  std::string northing, easting;
  Geo2Utm(kLat, kLon, northing, easting);
  EXPECT_EQ(f[0], easting);
  EXPECT_EQ(f[1], northing);
  EXPECT_LT(std::stod(f[0]), 500000);  // west of the central meridian of zone 37
  for (int i : {0, 1}) {
    const size_t point = f[i].find('.');
    EXPECT_TRUE(point == std::string::npos || f[i].size() - point - 1 <= 2) << f[i];
  }
  EXPECT_EQ(f[2], "3.05");
}

TEST(EchogramPoints, UtmNearTheEquatorAndTheMeridian) {
  // The degree texts are in exponent form here; they must read back as such.
  EchoRun r;
  r.job.host.controls["UseUTM"] = "1";
  r.write(slb::RecordingBuilder(2).add(Scan(1, 5, 5, 10)));
  r.run();
  ASSERT_EQ(r.points().size(), 1u);
  const auto f = CommaFields(r.points()[0]);
  const std::string degrees = MercX2LonText(5, 9);
  ASSERT_EQ(degrees, "4.5067E-05");
  std::string northing, easting;
  Geo2Utm(4.5067e-05, 4.5067e-05, northing, easting);
  EXPECT_EQ(f[0], easting);
  EXPECT_EQ(f[1], northing);
  EXPECT_LT(std::stod(f[0]), 200000);  // zone 31, 3 degrees west of its meridian
  EXPECT_NEAR(std::stod(f[1]), 5.0, 0.1);
}

TEST(EchogramPoints, DepthTexts) {
  const struct {
    float feet;
    const char* text;
  } cases[] = {{2.78871f, "0.85"}, {10, "3.05"}, {0.1f, "0.03"}, {32.8084f, "10"}, {1000, "304.8"}};
  for (const auto& c : cases) {
    EchoRun r;
    r.write(slb::RecordingBuilder(2).add(Scan(1, kE, kN, c.feet)));
    r.run();
    ASSERT_EQ(r.points().size(), 1u);
    EXPECT_EQ(CommaFields(r.points()[0])[2], c.text) << c.feet;
  }
}

TEST(EchogramPoints, SouthernAndWesternPositions) {
  EchoRun r;
  r.write(slb::RecordingBuilder(2).add(Scan(1, -500000, -5000000, 10)));
  r.run();
  ASSERT_EQ(r.points().size(), 1u);
  const auto f = CommaFields(r.points()[0]);
  EXPECT_EQ(f[0], MercY2LatText(-5000000, 9));
  EXPECT_EQ(f[1], "-4.506686487");
}

// A heading or course that is not finite cannot turn the transducer offset:
// that scan gives no point (no "NaN" line, no point on the equator) and a
// report line with its offset; the scans around it keep their points.
TEST(EchogramPoints, ScanWithoutFiniteDirectionForItsOffsetGivesNoPoint) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    const char* useHead;
    const char* ducerX;
    const char* useUtm;
    float course, heading;
    size_t points;  // of the three scans
  } cases[] = {
      {"1", "100", "0", 0.5f, kNaN, 2},  {"1", "100", "1", 0.5f, -kInf, 2}, {"0", "-40", "1", kNaN, 0.5f, 2},
      {"0", "100", "0", kInf, 0.5f, 2},  {"0", "100", "0", 0.5f, kNaN, 3},  // the heading is not used
      {"1", "", "1", 0.5f, kNaN, 3},     // no offset: no direction needed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("UseHead=") + c.useHead + " DucerX=" + c.ducerX + " UseUTM=" + c.useUtm);
    EchoRun r;
    r.job.host.controls["UseHead"] = c.useHead;
    r.job.host.controls["DucerX"] = c.ducerX;
    r.job.host.controls["UseUTM"] = c.useUtm;
    slb::RecordingBuilder b(2);
    for (int32_t i = 0; i < 3; ++i) {
      slb::FrameSpec f = Heading(0.5f, 0.5f);
      f.frameIndex = i;
      f.gridNorthing += 10 * i;
      if (i == 1) {
        f.courseRad = c.course;
        f.headingRad = c.heading;
      }
      b.add(f);
    }
    r.write(b);
    r.run();
    const std::vector<std::string> lines = r.points();
    ASSERT_EQ(lines.size(), c.points);
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find_first_of("nN"), std::string::npos) << line;  // no NaN, no inf
      EXPECT_NE(CommaFields(line)[c.useUtm[0] == '1' ? 1 : 0], "0") << line;  // not on the equator
    }
    if (c.points == 2) {
      // The second frame starts after the 8-byte file header and one frame of 144 + 1920 bytes.
      EXPECT_EQ(r.report(), " ! scan without finite position, heading or course, offset 2072\r\n\r\n");
    } else {
      EXPECT_FALSE(r.hasReport());
    }
    EXPECT_EQ(r.status(), " 100%  scan 3 ^00:00:01 * done");
  }
}

// A grid position beyond the globe, or an offset no boat has, gives no
// point and a report line, as a position that is no number does.
TEST(EchogramPoints, PositionsOffTheGlobeGiveNoPoint) {
  const struct {
    const char* what;
    int32_t easting, northing;
    const char* ducerX;
  } cases[] = {
      {"easting 2^31-1", INT32_MAX, kN, ""},   // longitude 19356
      {"easting -2^31", INT32_MIN, kN, ""},
      {"northing 2^31-1", kE, INT32_MAX, ""},  // latitude 90
      {"offset 1e28 m", kE, kN, "1e30"},       // longitude -180 after the offset
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EchoRun r;
    r.job.host.controls["DucerX"] = c.ducerX;
    slb::RecordingBuilder b(2);
    for (int32_t i = 0; i < 3; ++i) {
      slb::FrameSpec f = Heading(0.5f, 0.5f);
      f.frameIndex = i;
      f.gridNorthing += 10 * i;
      if (i == 1) {
        f.gridEasting = c.easting;
        f.gridNorthing = c.northing;
      }
      b.add(f);
    }
    r.write(b);
    r.run();
    const std::vector<std::string> lines = r.points();
    if (*c.ducerX) {
      EXPECT_TRUE(lines.empty());
      EXPECT_EQ(NonEmptyLines(r.report()).size(), 3u);
    } else {
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(CommaFields(lines[0])[0], DecText(kLat));
      // The second frame starts after the 8-byte file header and one frame of 144 + 1920 bytes.
      EXPECT_EQ(r.report(), " ! impossible position, offset 2072\r\n\r\n");
    }
    EXPECT_EQ(r.status(), " 100%  scan 3 ^00:00:01 * done");
  }
}

TEST(EchogramPoints, MessagesFollowTheLanguage) {
  const struct {
    int32_t lang;
    const char* status;
  } cases[] = {{kLangRus, " 100  скан 1 ^00:00:01 * выполнено"}, {kLangDeu, " 100  Scan 1 ^00:00:01 * Ausgeführt"}};
  for (const auto& c : cases) {
    EchoRun r;
    r.job.msg.apply(c.lang);
    r.write(slb::RecordingBuilder(2).add(Scan(1, kE, kN, 10)));
    r.run();
    EXPECT_EQ(r.status(), c.status);
  }
}

}  // namespace
}  // namespace sondrex::test
