// 3D sidescan swaths: records of channel 9 scans as depth points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "echo_fixture.h"
#include "echogram/swath3d.h"
#include "formats/bytes.h"
#include "formats/sl_layout.h"
#include "geo/numeric.h"
#include "geo/utm.h"

namespace sondrex {
namespace {

using slb::Record3d;
using test::CommaFields;
using test::NonEmptyLines;
using test::ReadFile;
using test::TempDir;
using test::TestJob;

// Checks how the records of a 3D scan become lines of latitude, longitude, depth and time. Records
// and Scan3d describe a scan, Decode encodes it and lays an SlFrame over the bytes, and
// Swath3d::Emit3dPoints appends the lines for it, given an anchor, a TurnState and options. Since
// each record has a depth of its own, the depth texts show which records were written and in what
// order. The Swath3dJob tests go the longer way: they write a recording, run the job on it and
// read its point file.
constexpr double kDeg = 3.14159265358979 / 180;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Records at distances w (feet) whose depth v tells them apart: v = 10 + index.
std::vector<Record3d> Records(const std::vector<float>& w, float firstV = 10) {
  std::vector<Record3d> r;
  for (size_t i = 0; i < w.size(); ++i) r.push_back({firstV + static_cast<float>(i), w[i]});
  return r;
}

// The index sets both place and time: each step adds 5 units of easting and one second after the
// recording time, so scan 3 is dated 10:12:37 when the recording starts at 10:12:34.
slb::FrameSpec Scan3d(int32_t index, std::vector<Record3d> left, std::vector<Record3d> right) {
  slb::FrameSpec f;
  f.channel = kChannel3d;
  f.frameIndex = index;
  f.depthFt = 20;
  f.gridEasting = 4200000 + 5 * index;
  f.gridNorthing = 7440000;
  f.elapsedMs = 1000 * index;
  f.recordingTime = 1556705554;
  f.left3d = std::move(left);
  f.right3d = std::move(right);
  return f;
}

// The scan as the reader hands it over, with the bytes its samples lie in.
struct Decoded3d : SlFrame {
  // Has to be written out, because declaring the constructors below takes away the implicit one.
  Decoded3d() = default;
  Decoded3d(Decoded3d&&) = default;  // the bytes keep their place
  // The samples span points into the bytes vector. A move hands over the same buffer, but a copy
  // would allocate its own while its span still pointed into the source's.
  Decoded3d(const Decoded3d&) = delete;
  std::vector<uint8_t> bytes;
};

Decoded3d Decode(const slb::FrameSpec& wanted) {
  Decoded3d s;
  // The bytes have to be in place before the span is taken below; resizing the vector afterwards
  // could leave the span dangling.
  s.bytes = slb::EncodeFrame(3, wanted, 0);
  const std::vector<uint8_t>& b = s.bytes;
  s.channel = kChannel3d;
  s.frameSize = static_cast<int16_t>(b.size());
  s.samples = std::span<const uint8_t>(b).subspan(168);
  s.packetSize = static_cast<int16_t>(s.samples.size());
  // The lengths are read back from the encoded bytes and not worked out from the records, so a
  // length field falsified in the FrameSpec reaches the code under test.
  s.leftLength = le::I16(b.data() + kSl3dLeftLength);
  s.rightLength = le::I16(b.data() + kSl3dRightLength);
  s.third3d = le::I16(b.data() + kSl3dThird);
  return s;
}

const SwathAnchor kAnchor{55.8, 37.8, 0, true};

// With decimetres on, depths lose their second decimal and would no longer match the texts from
// Depth().
SwathOptions Plain() {
  SwathOptions o;
  o.useDcm = false;
  return o;
}

// Depth texts of the lines, which tell the records apart.
std::vector<std::string> Depths(const std::string& csv) {
  std::vector<std::string> d;
  for (const std::string& l : NonEmptyLines(csv)) d.push_back(CommaFields(l).at(2));
  return d;
}

// Builds the expected text with the project's own conversions, so it shows which record was
// written, not that the conversion is right; DepthCorrectionAndDecimetres compares with literal
// texts for that.
std::string Depth(float vFt) { return DecTextLead0(Ft2Mt(vFt, 0, 2, false)); }

TEST(Swath3d, RecordsInAHalf) {
  // The counts fit length / 8 rounded half to even, less one, and never below 0. For 12 that is
  // 1.5, so 2 - 1 = 1; for 20 it is 2.5, so again 2 - 1 = 1; for 28 it is 3.5, so 4 - 1 = 3.
  const std::pair<int, int> cases[] = {{480, 59}, {16, 1}, {12, 1}, {11, 0}, {20, 1},
                                       {28, 3},   {0, 0},  {-8, 0}, {-400, 0}};
  for (const auto& [length, records] : cases) EXPECT_EQ(Records3dInHalf(length), records) << length;
}

TEST(Swath3d, ByteConversions) {
  // Here -1 stands for no value. Rounding is half to even and comes before the range check, so 2.5
  // gives 2 and 3.5 gives 4, -0.5 still counts as 0, and 255.5 becomes 256 and is refused.
  const std::pair<float, int> distances[] = {{0, 0},   {2.5f, 2},  {3.5f, 4},      {255.4f, 255}, {-0.5f, 0},
                                             {255.5f, -1}, {-0.6f, -1}, {kNaN, -1}, {kInf, -1}};
  for (const auto& [w, b] : distances) {
    const std::optional<uint8_t> got = DistanceByte3d(w);
    EXPECT_EQ(got ? *got : -1, b) << w;
  }
  // The rows fit depth * 256 / 60, rounded half to even: 30 gives 128, and -0.1171875 gives
  // exactly -0.5 and so 0, while -0.12 gives -0.512, rounds to -1 and is refused. Large finite
  // depths are held at 252 and not refused, as 500 shows.
  const std::pair<float, int> rows[] = {{0, 0},     {-0.1171875f, 0}, {-0.12f, -1}, {30, 128},
                                        {59, 252},  {500, 252},       {kNaN, -1},   {-kInf, -1}};
  for (const auto& [v, y] : rows) {
    const std::optional<uint8_t> got = ViewByte3d(v);
    EXPECT_EQ(got ? *got : -1, y) << v;
  }
}

// One angle fed to the needle, with the expected return value of updateCourse and the state
// expected after it.
struct TurnStep {
  double deg;
  bool updated, sharp, clockwise;
};

struct TurnCase {
  const char* name;
  double maxGradDeg;
  std::vector<TurnStep> steps;
};

// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failure
// would show the struct as raw bytes.
void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class TurnSteps : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnSteps, FollowTheNeedle) {
  const TurnCase& c = GetParam();
  // One state lives through all steps of a case, because each angle is judged against the one
  // before it.
  TurnState t;
  const float maxGrad = static_cast<float>(c.maxGradDeg * kDeg);
  for (const TurnStep& s : c.steps) {
    SCOPED_TRACE(s.deg);
    EXPECT_EQ(t.updateCourse(static_cast<float>(s.deg * kDeg), maxGrad), s.updated);
    EXPECT_EQ(t.sharp, s.sharp);
    EXPECT_EQ(t.clockwise, s.clockwise);
  }
}

// The first angle is measured from 0, which is why 10 counts as clockwise and 359 does not. With a
// limit of 5, going from 355 to 5 is a change of 10 and sharp, while 359 to 1 is a change of 2 and
// gentle. A limit of 0 switches sharpness off, even for 160 degrees.
INSTANTIATE_TEST_SUITE_P(
    Turns, TurnSteps,
    ::testing::Values(
        // The first change is never sharp; 10 to 40 is; 40 to 50 is not.
        TurnCase{"SharpThenGentle", 20, {{10, true, false, true}, {40, true, true, true}, {50, true, false, true}}},
        // Unchanged and zero angles leave the state as it is.
        TurnCase{"UnchangedKeepsState",
                 20,
                 {{10, true, false, true}, {40, true, true, true}, {40, false, true, true}, {0, false, true, true}}},
        TurnCase{"ToPort", 5, {{90, true, false, true}, {60, true, true, false}}},
        // Across north the change is the short way round.
        TurnCase{"NorthToStarboard", 5, {{359, true, false, false}, {1, true, false, true}}},
        TurnCase{"NorthToPort", 5, {{1, true, false, true}, {359, true, false, false}}},
        TurnCase{"NorthSharp", 5, {{355, true, false, false}, {5, true, true, true}}},
        TurnCase{"MaxGradOff", 0, {{10, true, false, true}, {170, true, false, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Swath3d, HeadingSharesTheTurnState) {
  TurnState t;
  const float maxGrad = static_cast<float>(5 * kDeg);
  // Course and heading each keep their own previous angle but write to the same sharp and
  // clockwise flags. If they shared the previous angle as well, the last heading of 98 would be
  // compared with the course of 50 and come out as a sharp turn to starboard.
  t.updateCourse(static_cast<float>(10 * kDeg), maxGrad);
  t.updateHeading(static_cast<float>(100 * kDeg), maxGrad);
  t.updateCourse(static_cast<float>(50 * kDeg), maxGrad);   // sharp to starboard
  t.updateHeading(static_cast<float>(98 * kDeg), maxGrad);  // gentle to port: this one counts
  EXPECT_FALSE(t.sharp);
  EXPECT_FALSE(t.clockwise);
  EXPECT_FLOAT_EQ(t.previousCourse, static_cast<float>(50 * kDeg));
  EXPECT_FLOAT_EQ(t.previousHeading, static_cast<float>(98 * kDeg));
}

// MaxProc 50 of a 100 ft half: 15.24 m; the right half has its own width.
TEST(Swath3d, MaxProcLimitsEachHalfByItsWidth) {
  // The last record of a half gives its width. On the left 50 % of 100 ft is 50 ft, so the record
  // at 40 ft stays and those at 60 and 100 go. On the right the limit is 100 ft, so just the one
  // at 60 ft stays.
  const Decoded3d s = Decode(Scan3d(1, Records({60, 40, 100}), Records({60, 120, 200}, 20)));
  SwathOptions o = Plain();
  o.maxProc = 50;
  o.maxSideM = 5;  // replaced by the percentage
  Swath3d swath;
  std::string out;
  const Swath3dScan r = swath.Emit3dPoints(s, kAnchor, TurnState{}, o, "T", out);
  EXPECT_EQ(Depths(out), (std::vector<std::string>{Depth(11), Depth(20)}));
  EXPECT_EQ(r.lines, 2);
  EXPECT_EQ(swath.sideLimit(), 30.48f);  // the right half's, the last one computed

  // The same Swath3d is used again, so this also shows that the limit of 30.48 left by the scan
  // before is replaced.
  const Decoded3d left = Decode(Scan3d(1, Records({100}), {}));
  out.clear();
  swath.Emit3dPoints(left, kAnchor, TurnState{}, o, "T", out);
  EXPECT_EQ(swath.sideLimit(), 15.24f);
}

// The distances w are in feet, but distDiff and maxSide are in metres.
struct SpacingCase {
  const char* name;
  std::vector<float> w;
  float distDiff, maxSide;
  std::vector<int> written;  // record indexes
};

void PrintTo(const SpacingCase& c, std::ostream* os) { *os << c.name; }

class Spacing : public ::testing::TestWithParam<SpacingCase> {};

TEST_P(Spacing, RecordsCloserThanDistDiffAreDropped) {
  const SpacingCase& c = GetParam();
  SwathOptions o = Plain();
  o.distDiffM = c.distDiff;
  o.maxSideM = c.maxSide;
  // The same records go through either half alone, so both must be filtered alike.
  for (bool leftHalf : {true, false}) {
    SCOPED_TRACE(leftHalf ? "left" : "right");
    const std::vector<Record3d> r = Records(c.w);
    const Decoded3d s = Decode(leftHalf ? Scan3d(1, r, {}) : Scan3d(1, {}, r));
    Swath3d swath;
    std::string out;
    swath.Emit3dPoints(s, kAnchor, TurnState{}, o, "T", out);
    std::vector<std::string> expected;
    for (int i : c.written) expected.push_back(Depth(10.0f + static_cast<float>(i)));
    EXPECT_EQ(Depths(out), expected);
  }
}

// The spacing is measured from q, the last distance that passed, which starts at 0. In QRule 1 m
// is 3.28 ft: 0, 2 and 3 ft are too close, 7 passes and moves q, 10 is just 3 ft further on, and
// 11 is 4 ft from 7 and passes. In MaxSide 20 ft is 6.096 m and just fits within 6.1.
INSTANTIATE_TEST_SUITE_P(
    Filters, Spacing,
    ::testing::Values(SpacingCase{"QRule", {0, 2, 3, 7, 10, 11}, 1, 0, {3, 5}},
                      SpacingCase{"Off", {0, 2, 3, 7, 10, 11}, 0, 0, {0, 1, 2, 3, 4, 5}},
                      // 11 ft passes the spacing but not the 3 m limit, and still moves q:
                      // 9 ft is then behind q, not 2 ft past 7.
                      SpacingCase{"SideLimitStillMovesQ", {7, 11, 9}, 0.5f, 3, {0}},
                      SpacingCase{"MaxSide", {10, 20, 40}, 0, 6.1f, {0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct HalfCase {
  const char* name;
  bool sharp, clockwise, useRev;
  bool left, right;  // written
};

void PrintTo(const HalfCase& c, std::ostream* os) { *os << c.name; }

class SharpTurn : public ::testing::TestWithParam<HalfCase> {};

TEST_P(SharpTurn, OnlyTheOutsideHalfIsWritten) {
  const HalfCase& c = GetParam();
  const Decoded3d s = Decode(Scan3d(1, Records({10, 20}), Records({10, 20}, 30)));
  SwathOptions o = Plain();
  o.useRev = c.useRev;
  TurnState t;
  t.sharp = c.sharp;
  t.clockwise = c.clockwise;
  Swath3d swath;
  std::string out;
  swath.Emit3dPoints(s, kAnchor, t, o, "T", out);
  // Lines of the left half come before those of the right, so the order is checked too.
  std::vector<std::string> expected;
  if (c.left) expected.insert(expected.end(), {Depth(10), Depth(11)});
  if (c.right) expected.insert(expected.end(), {Depth(30), Depth(31)});
  EXPECT_EQ(Depths(out), expected);
}

// In a sharp clockwise turn the left half is the outer one and stays. Mounting the transducer
// backwards swaps the halves, so the same turn then keeps the right one. Without a sharp turn the
// direction plays no part and both are written.
INSTANTIATE_TEST_SUITE_P(Halves, SharpTurn,
                         ::testing::Values(HalfCase{"NoTurn", false, true, false, true, true},
                                           HalfCase{"NoTurnReversed", false, false, true, true, true},
                                           HalfCase{"Starboard", true, true, false, true, false},
                                           HalfCase{"StarboardReversed", true, true, true, false, true},
                                           HalfCase{"Port", true, false, false, false, true},
                                           HalfCase{"PortReversed", true, false, true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Heading north: the left half lies to the west, the right to the east;
// the other way round with the transducer mounted backwards.
TEST(Swath3d, HalvesLieSquareToTheDirection) {
  const Decoded3d s = Decode(Scan3d(1, Records({32.8084f}), Records({32.8084f})));  // 10 m
  for (bool rev : {false, true}) {
    SCOPED_TRACE(rev);
    SwathOptions o = Plain();
    o.useRev = rev;
    Swath3d swath;
    std::string out;
    swath.Emit3dPoints(s, kAnchor, TurnState{}, o, "2019-05-01T10:12:34", out);
    const std::vector<std::string> lines = NonEmptyLines(out);
    ASSERT_EQ(lines.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const std::vector<std::string> f = CommaFields(lines[i]);
      ASSERT_EQ(f.size(), 4u);
      EXPECT_EQ(f[3], "2019-05-01T10:12:34");
      const double dLat = (LeadingNumber(f[0]) - kAnchor.latDeg) * 111000;
      // Turns degrees back into metres with a rough length per degree. A degree of longitude
      // shrinks with the cosine of the latitude, here to about 62.6 km, and the tolerance of 0.1 m
      // absorbs the approximation.
      const double east = (LeadingNumber(f[1]) - kAnchor.lonDeg) * 111320 * std::cos(kAnchor.latDeg * kDeg);
      const bool west = (i == 0) != rev;
      EXPECT_NEAR(east, west ? -10 : 10, 0.1);
      EXPECT_NEAR(dLat, 0, 0.01);
    }
  }
}

TEST(Swath3d, DepthCorrectionAndDecimetres) {
  struct Case {
    float vFt, correctionM;
    bool dcm;
    const char* text;
  } cases[] = {{10, 0.5f, false, "3.55"}, {10, 0.5f, true, "3.5"},
               {1, -0.5f, false, "-.2"},  // a leading "-." stays as it is
               {1, 0.5f, false, "0.8"}};
  // Worked through: 10 ft is 3.048 m, and with 0.5 m added 3.548, written as 3.55 or, in
  // decimetres, 3.5. One foot less 0.5 m is -0.1952 and gives -.2, and with 0.5 m added it is
  // 0.8048 and gives 0.8, so a trailing zero is dropped.
  for (const auto& [vFt, correction, dcm, text] : cases) {
    const Decoded3d s = Decode(Scan3d(1, Records({5}, vFt), {}));
    SwathOptions o = Plain();
    o.depthSmM = correction;
    o.useDcm = dcm;
    Swath3d swath;
    std::string out;
    swath.Emit3dPoints(s, kAnchor, TurnState{}, o, "T", out);
    EXPECT_EQ(Depths(out), std::vector<std::string>{text});
  }
}

TEST(Swath3d, InvalidAnchorWritesNothing) {
  const Decoded3d s = Decode(Scan3d(1, Records({5, 10}), Records({5, 10})));
  SwathAnchor a = kAnchor;
  a.valid = false;
  Swath3d swath;
  std::string out;
  EXPECT_EQ(swath.Emit3dPoints(s, a, TurnState{}, Plain(), "T", out).lines, 0);
  EXPECT_EQ(out, "");
}

struct BadCase {
  const char* name;
  // Changes the scan before it is encoded, so the fault lies in the bytes that are read.
  std::function<void(slb::FrameSpec&)> damage;
  int16_t maxProc;
  std::vector<std::string> depths;  // what is still written
  bool countedBad = true;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadRecords : public ::testing::TestWithParam<BadCase> {};

// Damaged records are skipped; nothing is read outside the scan's samples.
TEST_P(BadRecords, AreSkipped) {
  const BadCase& c = GetParam();
  slb::FrameSpec f = Scan3d(1, Records({5, 10, 15}), Records({5, 10, 15}, 30));
  c.damage(f);
  const Decoded3d s = Decode(f);
  SwathOptions o = Plain();
  o.maxProc = c.maxProc;
  Swath3d swath;
  std::string out;
  const Swath3dScan r = swath.Emit3dPoints(s, kAnchor, TurnState{}, o, "T", out);
  EXPECT_EQ(Depths(out), c.depths);
  // Compared as yes or no: the case says whether anything was counted as bad, not how many records
  // were.
  EXPECT_EQ(r.badRecords > 0, c.countedBad);
}

const std::vector<std::string> kLeft = {Depth(10), Depth(11), Depth(12)};
const std::vector<std::string> kRight = {Depth(30), Depth(31), Depth(32)};
const std::vector<std::string> kBoth = {Depth(10), Depth(11), Depth(12), Depth(30), Depth(31), Depth(32)};

// A wrong left length costs both halves, a wrong right length at most the right one. A record that
// is no number or out of range takes just itself away, unless MaxProc is on and it is the last
// one: the half then has no usable width and is lost whole, as in NaNWidth. With MaxProc 100 the
// last record lies exactly on the limit and is still written.
INSTANTIATE_TEST_SUITE_P(
    Damage, BadRecords,
    ::testing::Values(
        BadCase{"LeftLengthPastTheFrame", [](slb::FrameSpec& f) { f.leftLengthField = 2000; }, 80, {}},
        BadCase{"RightLengthPastTheFrame", [](slb::FrameSpec& f) { f.rightLengthField = 2000; }, 100, kLeft},
        // Without a percentage limit the records inside the frame still count.
        BadCase{"RightLengthPastTheFrameNoMaxProc",
                [](slb::FrameSpec& f) { f.rightLengthField = 2000; },
                0,
                kBoth},
        BadCase{"NegativeLeftLength", [](slb::FrameSpec& f) { f.leftLengthField = -32; }, 80, {}},
        // A half of negative length holds no records, as one below 12 bytes.
        BadCase{"NegativeRightLength", [](slb::FrameSpec& f) { f.rightLengthField = -32; }, 100, kLeft, false},
        BadCase{"NaNDepth", [](slb::FrameSpec& f) { f.left3d[1].vFt = kNaN; }, 0,
                {Depth(10), Depth(12), Depth(30), Depth(31), Depth(32)}},
        BadCase{"InfiniteDistance", [](slb::FrameSpec& f) { f.right3d[0].wFt = kInf; }, 0,
                {Depth(10), Depth(11), Depth(12), Depth(31), Depth(32)}},
        BadCase{"DistanceAboveAByte", [](slb::FrameSpec& f) { f.left3d[0].wFt = 255.5f; }, 0,
                {Depth(11), Depth(12), Depth(30), Depth(31), Depth(32)}},
        BadCase{"NegativeDistance", [](slb::FrameSpec& f) { f.left3d[2].wFt = -0.6f; }, 0,
                {Depth(10), Depth(11), Depth(30), Depth(31), Depth(32)}},
        BadCase{"DepthAboveTheSurface", [](slb::FrameSpec& f) { f.right3d[1].vFt = -0.2f; }, 0,
                {Depth(10), Depth(11), Depth(12), Depth(30), Depth(32)}},
        BadCase{"NaNWidth", [](slb::FrameSpec& f) { f.left3d[2].wFt = kNaN; }, 100, kRight}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the whole job on 3D recordings ---

void Prepare(TestJob& job, const TempDir& dir, const std::string& source, const std::string& name) {
  // Read before PrepareEchoJob and put back after it, since that call may set a spacing of its
  // own.
  const std::string distDiff = job.host.control("DistDiff");  // the built-in spacing stays
  test::PrepareEchoJob(job, dir, source, name, kChannel3d);
  job.host.controls["DistDiff"] = distDiff;
  job.host.controls["UseDcm"] = "0";
  job.host.controls["MaxProc"] = "0";
  job.flags.Channel = kChannel3d;
}

// Needs a job that has been through Prepare, because the recording is written to its Source and
// the result is read under its TargetName. The Primary frames in between must leave no trace in
// the point file, so callers count the lines of their 3D frames alone.
std::vector<std::string> RunJob(TestJob& job, const TempDir& dir, const std::vector<slb::FrameSpec>& frames) {
  slb::RecordingBuilder b(3);
  for (const slb::FrameSpec& f : frames) {
    slb::FrameSpec other;  // a Primary frame before every 3D frame
    other.channel = kChannelPrimary;
    other.frameIndex = f.frameIndex;
    other.recordingTime = f.recordingTime;
    other.samples.assign(100, 7);
    b.add(other);
    b.add(f);
  }
  b.writeTo(job.host.controls["Source"]);
  test::RunEchoJob(job);
  const std::string status = job.host.status();
  // Taking the smaller of the two sizes keeps the unsigned subtraction from wrapping round when
  // the status is shorter than the seven characters looked for.
  EXPECT_EQ(status.substr(status.size() - std::min<size_t>(status.size(), 7)), " * done") << status;
  return NonEmptyLines(ReadFile(dir.file(job.host.controls["TargetName"] + ".csv")));
}

// The point file of a 3D job holds the swath points only; a scan that fails
// the distance filter is placed at the last scan that passed.
TEST(Swath3dJob, PointsAnchorAtTheLastPassingScan) {
  TempDir dir;
  std::vector<slb::FrameSpec> frames;
  frames.push_back(Scan3d(1, Records({10, 20}), Records({10, 20}, 30)));
  frames.back().headingRad = static_cast<float>(30 * kDeg);
  frames.push_back(frames.back());  // at the same place, another heading: fails DistDiff 1
  frames.back().frameIndex = 2;
  frames.back().elapsedMs = 3000;
  // The heading differs so that the equal positions checked below also show that the direction is
  // taken from scan 1, not just the place.
  frames.back().headingRad = static_cast<float>(32 * kDeg);
  frames.push_back(Scan3d(3, Records({10}), {}));  // depth 0: not valid
  frames.back().depthFt = 0;
  frames.push_back(Scan3d(6, Records({10}), {}));  // passes, valid again
  TestJob job;
  Prepare(job, dir, dir.file("t.sl3"), "t");
  job.host.controls["DistDiff"] = "1";
  job.host.controls["DepthSm"] = "50";
  const std::vector<std::string> lines = RunJob(job, dir, frames);
  // Four lines each from scans 1 and 2, none from the scan with depth 0 and one from the last.
  ASSERT_EQ(lines.size(), 9u);
  for (size_t i = 0; i < 4; ++i) {
    const std::vector<std::string> a = CommaFields(lines[i]), b = CommaFields(lines[4 + i]);
    EXPECT_EQ(b[0], a[0]);
    EXPECT_EQ(b[1], a[1]);
    EXPECT_EQ(b[2], a[2]);
    EXPECT_EQ(a[3], "2019-05-01T10:12:35");
    EXPECT_EQ(b[3], "2019-05-01T10:12:37");
  }
  EXPECT_EQ(CommaFields(lines[0])[2], "3.55");  // 10 ft with 50 cm added
  EXPECT_EQ(CommaFields(lines[8])[3], "2019-05-01T10:12:40");
}

// A heading or course that is no number gives the scan no swath, as in the
// other channels: the report names it.
TEST(Swath3dJob, NonFiniteDirectionIsReported) {
  // The NaN goes into the angle that UseHead selects, heading for 1 and course for 0, while the
  // other angle stays finite. Each round thus fails if the job checks the wrong one.
  for (const char* useHead : {"1", "0"}) {
    SCOPED_TRACE(std::string("UseHead=") + useHead);
    TempDir dir;
    std::vector<slb::FrameSpec> frames;
    for (int32_t i = 1; i <= 3; ++i) {
      frames.push_back(Scan3d(i, Records({10}), Records({10}, 30)));
      frames.back().headingRad = frames.back().courseRad = static_cast<float>(30 * kDeg);
    }
    (useHead[0] == '1' ? frames[1].headingRad : frames[1].courseRad) = kNaN;
    TestJob job;
    Prepare(job, dir, dir.file("t.sl3"), "t");
    job.host.controls["UseHead"] = useHead;
    EXPECT_EQ(RunJob(job, dir, frames).size(), 4u);  // two records of scans 1 and 3
    const std::vector<std::string> report = NonEmptyLines(ReadFile(dir.file("t_bad.txt")));
    ASSERT_EQ(report.size(), 1u);
    // rfind with position 0 tests for a prefix; the offset that follows in the report is left
    // open.
    EXPECT_EQ(report[0].rfind(" ! scan without finite position, heading or course, offset ", 0), 0u) << report[0];
  }
}

// A sharp turn drops the inner half; 359 deg to 1 deg is no sharp turn.
TEST(Swath3dJob, TurnsChooseTheHalves) {
  struct Case {
    const char* name;
    double fromDeg, toDeg;
    const char* useRev;
    size_t secondScanLines;
    float firstV;  // depth of the first line of the second scan
  };
  // The limit is 5 degrees. From 10 to 40 is a sharp turn to starboard, which keeps the left half,
  // whose depths start at 10 ft; UseRev keeps the right one instead, starting at 30. From 359 to 1
  // is 2 degrees, so both halves stay and there are 4 lines.
  const Case cases[] = {{"Starboard", 10, 40, "0", 2, 10},
                        {"StarboardReversed", 10, 40, "1", 2, 30},
                        {"Port", 40, 10, "0", 2, 30},
                        {"AcrossNorth", 359, 1, "0", 4, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<slb::FrameSpec> frames;
    for (int i = 1; i <= 2; ++i) {
      frames.push_back(Scan3d(i, Records({10, 20}), Records({10, 20}, 30)));
      frames.back().headingRad = static_cast<float>((i == 1 ? c.fromDeg : c.toDeg) * kDeg);
    }
    TestJob job;
    Prepare(job, dir, dir.file("t.sl3"), "t");
    job.host.controls["UseRev"] = c.useRev;
    job.host.controls["MaxGrad"] = "5";
    const std::vector<std::string> lines = RunJob(job, dir, frames);
    // The first scan has nothing to turn from and gives all its 4 lines, so the second scan starts
    // at index 4.
    ASSERT_EQ(lines.size(), 4 + c.secondScanLines);
    EXPECT_EQ(CommaFields(lines[4])[2], Depth(c.firstV));
  }
}

// With UseUTM every point gets its own easting and northing.
TEST(Swath3dJob, UtmPerPoint) {
  TempDir dir;
  std::vector<slb::FrameSpec> frames = {Scan3d(1, Records({10, 50, 90}), Records({10, 50, 90}))};
  // The same frames run through two jobs, one writing degrees and one UTM. Their files have
  // different names because they share the folder.
  TestJob geo;
  Prepare(geo, dir, dir.file("g.sl3"), "g");
  const std::vector<std::string> degrees = RunJob(geo, dir, frames);
  TestJob utm;
  Prepare(utm, dir, dir.file("u.sl3"), "u");
  utm.host.controls["UseUTM"] = "1";
  const std::vector<std::string> metres = RunJob(utm, dir, frames);
  ASSERT_EQ(degrees.size(), 6u);
  ASSERT_EQ(metres.size(), degrees.size());
  std::string firstEasting;
  for (size_t i = 0; i < degrees.size(); ++i) {
    const std::vector<std::string> d = CommaFields(degrees[i]), m = CommaFields(metres[i]);
    std::string northing, easting;
    // Geo2Utm returns the northing first, while the point lines carry the easting first.
    Geo2Utm(LeadingNumber(d[0]), LeadingNumber(d[1]), northing, easting);
    EXPECT_EQ(m[0], easting);
    EXPECT_EQ(m[1], northing);
    EXPECT_EQ(m[2], d[2]);
    // Comparing with the first point shows that the easting is not worked out once and shared by
    // the whole scan.
    if (i == 0) firstEasting = m[0];
    else EXPECT_NE(m[0], firstEasting);
  }
}

// Damaged 3D scans neither crash nor end the job; the next scan is written.
TEST(Swath3dJob, DamagedScansDoNotEndTheJob) {
  TempDir dir;
  std::vector<slb::FrameSpec> frames;
  const std::function<void(slb::FrameSpec&)> damages[] = {
      [](slb::FrameSpec& f) { f.leftLengthField = 30000; },
      [](slb::FrameSpec& f) { f.rightLengthField = -30000; },
      [](slb::FrameSpec& f) { f.leftLengthField = -2; },
      [](slb::FrameSpec& f) { f.left3d[0] = {kNaN, kNaN}; },
      [](slb::FrameSpec& f) { f.right3d[0] = {-5, 300}; },
      [](slb::FrameSpec& f) { f.left3d[0].wFt = -kInf; },
  };
  int index = 1;
  // With a single record in each half, a damaged record empties its half and leaves the other. The
  // two bad left lengths, in scans 1 and 3, cost the whole scan.
  for (const auto& damage : damages) {
    frames.push_back(Scan3d(index++, Records({10}), Records({10}, 30)));
    damage(frames.back());
  }
  frames.push_back(Scan3d(index++, Records({10}), Records({10}, 30)));
  TestJob job;
  Prepare(job, dir, dir.file("t.sl3"), "t");
  // With a percentage set, the width is taken from the last record, here the damaged one, so that
  // path is run as well.
  job.host.controls["MaxProc"] = "100";
  const std::vector<std::string> lines = RunJob(job, dir, frames);
  // Scans 2 (left only), 4 (right only), 5 (left only), 6 (right only) and 7 (both).
  std::vector<std::string> depths;
  for (const std::string& l : lines) depths.push_back(CommaFields(l)[2]);
  EXPECT_EQ(depths, (std::vector<std::string>{Depth(10), Depth(30), Depth(10), Depth(30), Depth(10),
                                              Depth(30)}));
  // Damaged records are dropped without a report, unlike a scan whose heading or course is no
  // number.
  EXPECT_FALSE(test::FileExists(dir.file("t_bad.txt")));
}

}  // namespace
}  // namespace sondrex
