#include "slbuilder/sample_survey.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "formats/sl_layout.h"

namespace sondrex::slb {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegPerRad = 57.2957795132;
constexpr double kGridRadiusM = 6356752.31424518;  // sphere of the Lowrance grid
constexpr double kEarthMeanRadiusM = 6371000;      // local metres to degrees
constexpr double kFeetPerMetre = 1 / 0.3048;
constexpr double kKmhPerMph = 1.609344;

// South-west end of the first leg: a small lake east of Moscow.
constexpr double kOriginLatDeg = 55.7985;
constexpr double kOriginLonDeg = 37.9040;

// Lawnmower: east-west legs, up the lake and back down between the old legs.
constexpr double kLegM = 60;
constexpr int kRowsUp = 5;
constexpr double kRowGapM = 10;
constexpr double kShoreM = 12;  // the bottom rises to 1 m this far beyond the legs

constexpr int kFrameMsNominal = 80;  // about 12.5 scans a second per channel
constexpr int kFrameMsJitter = 4;
constexpr int32_t kFirstElapsedMs = 350;

constexpr float kSideRangeFt = 100;
constexpr float k3dRangeFt = 210;
constexpr double kAltitudeM = 148;

// Auto range of the sounder, feet; steps up above 40 % of the range and
// down once the depth fits into 30 % of the next smaller one, so the second
// bottom echo (at twice the depth) stays on the picture.
constexpr std::array<float, 9> kRangesFt{10, 15, 20, 30, 40, 50, 60, 80, 100};
constexpr double kRangeUpShare = 0.4;
constexpr double kRangeDownShare = 0.3;

// Lowrance frequency codes.
constexpr uint8_t kFreq200kHz = 0;
constexpr uint8_t kFreq83kHz = 2;
constexpr uint8_t kFreq455kHz = 3;

// splitmix64: the same stream on every platform and compiler.
class Rng {
public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
  double symmetric() { return 2 * uniform() - 1; }                           // [-1, 1)
  // One byte at a time from a 64-bit draw: cheap noise for the samples.
  uint8_t byte() {
    if (bytesLeft_ == 0) {
      bits_ = next();
      bytesLeft_ = 8;
    }
    --bytesLeft_;
    const uint8_t b = static_cast<uint8_t>(bits_);
    bits_ >>= 8;
    return b;
  }

private:
  uint64_t state_;
  uint64_t bits_ = 0;
  int bytesLeft_ = 0;
};

uint32_t Hash3(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

double WrapRad(double a) {
  a = std::fmod(a, 2 * kPi);
  return a < 0 ? a + 2 * kPi : a;
}

// Local metres east/north of the origin to the Lowrance grid (the inverse
// of the reader's MercX2Lon / MercY2Lat).
int32_t GridEastingAt(double eastM) {
  double latDeg, lonDeg;
  SurveyPlaceDeg(eastM, 0, latDeg, lonDeg);
  return GridEasting(lonDeg / kDegPerRad);
}

int32_t GridNorthingAt(double northM) {
  const double latRad = kOriginLatDeg / kDegPerRad + northM / kEarthMeanRadiusM;
  return GridNorthing(latRad);
}

// Lake bottom, metres: a bowl from 1 m at the shore to 12 m in the middle,
// crossed by a ridge in its eastern part, with a gentle ripple.
double LakeDepthM(double eastM, double northM) {
  const double u = (eastM - kLegM / 2) / (kLegM / 2 + kShoreM);
  const double halfNorth = (kRowsUp - 1) * kRowGapM / 2;
  const double v = (northM - halfNorth) / (halfNorth + kShoreM);
  const double bowl = std::pow(std::max(0.0, 1 - (u * u + v * v)), 0.8);
  const double across = (u - 0.25 - 0.15 * v) / 0.12;
  const double ridge = 0.5 * std::exp(-across * across);
  const double ripple = 0.15 * std::sin(eastM / 7) * std::cos(northM / 9);
  return std::clamp(1 + 11 * bowl * (1 - ridge) + ripple * bowl, 1.0, 12.0);
}

// The lake's bottom beside its depth: the weed of a bed, or the second
// echo of a hard or soft patch; elsewhere bare, of middling hardness.
struct BottomAt {
  double weedM = 0;
  double secondEcho = kSurveyMiddlingSecondEcho;
};

BottomAt LakeBottomAt(double eastM, double northM) {
  BottomAt b;
  for (const SurveyPatch& p : kSurveyPatches) {
    if (std::hypot(eastM - p.eastM, northM - p.northM) >= p.radiusM) continue;
    b.weedM = p.weedM;
    if (p.secondEcho > 0) b.secondEcho = p.secondEcho;
  }
  return b;
}

// The boat's path: straight legs joined by half circles, walked by distance.
class LawnmowerPath {
public:
  LawnmowerPath() { startLeg(0, 0, kPi / 2); }

  void advance(double metres) {
    walked_ += metres;
    segDone_ += metres;
    while (segDone_ >= segLength_) {
      segDone_ -= segLength_;
      nextSegment();
    }
  }

  bool turning() const { return turning_; }
  double walked() const { return walked_; }

  // Position and course on the path, with a helmsman's small meander.
  void pose(double& eastM, double& northM, double& courseRad) const {
    double x, y, c;
    at(segDone_, x, y, c);
    const double s = walked_;
    const double offset = 0.6 * std::sin(2 * kPi * s / 37) + 0.3 * std::sin(2 * kPi * s / 13 + 1);
    const double slope = 0.6 * 2 * kPi / 37 * std::cos(2 * kPi * s / 37) +
                         0.3 * 2 * kPi / 13 * std::cos(2 * kPi * s / 13 + 1);
    eastM = x + offset * std::cos(c);  // to starboard
    northM = y - offset * std::sin(c);
    courseRad = WrapRad(c + std::atan(slope));
  }

private:
  void at(double d, double& x, double& y, double& c) const {
    if (!turning_) {
      x = sx_ + d * std::sin(sc_);
      y = sy_ + d * std::cos(sc_);
      c = sc_;
      return;
    }
    c = sc_ + sigma_ * d / radius_;
    x = cx_ - sigma_ * radius_ * std::cos(c);
    y = cy_ + sigma_ * radius_ * std::sin(c);
  }

  void startLeg(double x, double y, double c) {
    turning_ = false;
    sx_ = x, sy_ = y, sc_ = c;
    segLength_ = kLegM;
  }

  void nextSegment() {
    double x, y, c;
    at(segLength_, x, y, c);
    if (turning_) {
      startLeg(x, y, WrapRad(c));
      return;
    }
    double radius = kRowGapM / 2;
    if (--legsLeft_ == 0) {  // end of a pass: turn back half a row gap
      up_ = !up_;
      legsLeft_ = up_ ? kRowsUp : kRowsUp - 1;
      radius = kRowGapM / 4;
    }
    const bool eastbound = std::sin(c) > 0;
    sigma_ = eastbound == up_ ? -1 : 1;  // +1 turns to starboard
    radius_ = radius;
    turning_ = true;
    sx_ = x, sy_ = y, sc_ = c;
    cx_ = x + sigma_ * radius * std::cos(c);
    cy_ = y - sigma_ * radius * std::sin(c);
    segLength_ = kPi * radius;
  }

  bool turning_ = false;
  bool up_ = true;
  int legsLeft_ = kRowsUp;
  double sx_ = 0, sy_ = 0, sc_ = 0;  // start of the segment
  double cx_ = 0, cy_ = 0, radius_ = 1;
  int sigma_ = 1;
  double segLength_ = 0, segDone_ = 0, walked_ = 0;
};

// How one vertical channel draws the water column and the bottom.
struct EchoLook {
  double clutterM;  // surface clutter depth
  double bandM;     // thickness of the hard bottom band
  double tailM;     // decay length below it
  int peak;
  int noiseMax;
};

constexpr EchoLook kPrimaryLook{0.5, 0.10, 0.8, 240, 28};
constexpr EchoLook kSecondaryLook{0.7, 0.25, 1.2, 225, 34};
constexpr EchoLook kDownscanLook{0.35, 0.06, 0.5, 250, 22};

struct Fish {
  int left = 0;  // scans still to draw
  int length = 0;
  double depthM = 0;
};

void Raise(uint8_t& sample, double value) {
  const int v = static_cast<int>(std::min(255.0, value));
  if (v > sample) sample = static_cast<uint8_t>(v);
}

void DrawVertical(std::vector<uint8_t>& out, const EchoLook& look, double rangeM, double depthM,
                  const BottomAt& bottom, const Fish& fish, Rng& rng) {
  const int n = static_cast<int>(out.size());
  const double rowsPerM = n / rangeM;
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(rng.byte() % (look.noiseMax + 1));

  const int clutterRows = std::max(2, static_cast<int>(look.clutterM * rowsPerM));
  double amp = 215;
  const double clutterDecay = std::exp(-3.0 / clutterRows);
  for (int i = 0; i < std::min(n, 2 * clutterRows); ++i, amp *= clutterDecay)
    Raise(out[i], amp * (0.8 + 0.2 * (rng.byte() / 255.0)));

  // `gain` scales what is drawn, not how far: the noise drawn stays the same.
  auto band = [&](double atM, double thickM, double tailM, double peak, double gain = 1) {
    const int top = static_cast<int>(atM * rowsPerM);
    const int rows = std::max(2, static_cast<int>(thickM * rowsPerM));
    for (int i = std::max(0, top - 2); i < std::min(n, top); ++i) Raise(out[i], gain * peak * 0.5);
    for (int i = std::max(0, top); i < std::min(n, top + rows); ++i) Raise(out[i], gain * (peak - rng.byte() % 16));
    if (tailM <= 0) return;
    double a = peak * 0.7;
    const double decay = std::exp(-1 / (tailM * rowsPerM));
    for (int i = std::max(0, top + rows); i < n && a > look.noiseMax; ++i, a *= decay)
      Raise(out[i], gain * a * (0.7 + 0.3 * (rng.byte() / 255.0)));
  };
  band(depthM, look.bandM, look.tailM, look.peak);
  // The second echo: strong over a hard bottom, weak over a soft one.
  band(2 * depthM, look.bandM * 1.5, look.tailM * 0.5, look.peak * kSurveyMiddlingSecondEcho,
       bottom.secondEcho / kSurveyMiddlingSecondEcho);
  if (bottom.weedM > 0) {
    // Weed standing on the bottom: a column of echoes up to its top.
    const int bottomRow = std::min(n, static_cast<int>(depthM * rowsPerM));
    for (int i = std::max(0, static_cast<int>((depthM - bottom.weedM) * rowsPerM)); i < bottomRow; ++i)
      Raise(out[i], 70 + rng.byte() % 50);
  }
  if (fish.left > 0) {
    // An arch: the fish is deepest in the picture at the ends of its pass.
    const double t = (fish.left - fish.length / 2.0) / (fish.length / 2.0);
    const double side = t * fish.depthM * 0.35;
    const double atM = std::sqrt(fish.depthM * fish.depthM + side * side);
    // Brighter than the bottom, as a fish's swim bladder is: the review marks it.
    if (atM < depthM - 0.2) band(atM, 0.12, 0, 270);
  }
}

// Sidescan: 1400 samples a side, the port side stored from its outer edge in.
void DrawSidescan(std::vector<uint8_t>& out, double rangeM, double depthM, double walkedM, Rng& rng) {
  const int half = static_cast<int>(out.size()) / 2;
  const double mPerRow = rangeM / half;
  const uint32_t along = static_cast<uint32_t>(walkedM / 0.5);
  for (int side = 0; side < 2; ++side) {
    for (int j = 0; j < half; ++j) {
      const double slant = j * mPerRow;
      double v = rng.byte() % 20;
      if (slant < 0.3) {
        v = 160 * (1 - slant / 0.3) + rng.byte() % 30;
      } else if (slant >= depthM) {
        const double ground = std::sqrt(slant * slant - depthM * depthM);
        const uint32_t h = Hash3(along, static_cast<uint32_t>(ground / 0.6), static_cast<uint32_t>(side));
        const double texture = 0.6 + 0.6 * ((h & 0xFFFF) / 65535.0);
        const double rock = (h >> 16) % 97 == 0 ? 1.6 : 1.0;
        v = (slant - depthM < 0.15 ? 235 : 175 * std::exp(-ground / 15) * texture * rock) + rng.byte() % 18;
      }
      out[side == 0 ? half - 1 - j : half + j] = static_cast<uint8_t>(std::min(255.0, v));
    }
  }
}

// 3D: bottom points square to the heading, 1 m to 36 m out on each side,
// each at the lake's depth there.
constexpr int k3dPointsASide = 24;
constexpr double k3dFirstM = 1.0;
constexpr double k3dStepM = 1.5;

std::vector<Record3d> Side3d(double eastM, double northM, double bearingRad) {
  std::vector<Record3d> records;
  for (int k = 0; k < k3dPointsASide; ++k) {
    const double outM = k3dFirstM + k * k3dStepM;
    const double depthM = LakeDepthM(eastM + outM * std::sin(bearingRad), northM + outM * std::cos(bearingRad));
    records.push_back({static_cast<float>(depthM * kFeetPerMetre), static_cast<float>(outM * kFeetPerMetre)});
  }
  return records;
}

}  // namespace

int64_t SurveyBytesPerScan(const SurveyOptions& o) {
  const int h = HeaderBytes(o.format);
  const int narrow = o.secondary ? 3 : 2;
  const int64_t threeD = o.threeD ? h + kSurvey3dSamples : 0;
  return narrow * static_cast<int64_t>(h + kSurveyNarrowSamples) + h + kSurveySideSamples + threeD;
}

void GenerateSurvey(const SurveyOptions& o, const std::function<void(const FrameSpec&)>& emit) {
  Rng rng(o.seed);
  LawnmowerPath path;
  Fish fish;
  size_t rangeIndex = 3;
  double speedKmh = 4.0;
  double crabRad = 0;
  int32_t elapsedMs = kFirstElapsedMs;
  bool first = true;

  FrameSpec f;
  std::vector<uint8_t> narrow(kSurveyNarrowSamples), side(kSurveySideSamples), threeDSamples(kSurvey3dSamples);

  for (int64_t scan = 0; scan < o.scans; ++scan) {
    const int dtMs = kFrameMsNominal + static_cast<int>(rng.symmetric() * kFrameMsJitter);
    const double tS = elapsedMs / 1000.0;

    // Slower in the turns, 4.5 to 5.5 km/h on the legs.
    const double target = path.turning() ? 3.2 : 5.0 + 0.5 * std::sin(tS / 45);
    speedKmh += (target - speedKmh) * (1 - std::exp(-dtMs / 4000.0));
    speedKmh = std::clamp(speedKmh, 3.0, 6.0);
    path.advance(speedKmh / 3.6 * dtMs / 1000.0);

    double eastM, northM, courseRad;
    path.pose(eastM, northM, courseRad);
    crabRad = 0.9 * crabRad + 0.1 * rng.symmetric() * 0.05;  // wind and waves, a few degrees
    const double headingRad = WrapRad(courseRad + 0.03 + crabRad + rng.symmetric() * 0.01);

    const double depthM = std::max(1.0, LakeDepthM(eastM, northM) + rng.symmetric() * 0.02);
    const double depthFt = depthM * kFeetPerMetre;
    while (rangeIndex + 1 < kRangesFt.size() && depthFt > kRangeUpShare * kRangesFt[rangeIndex]) ++rangeIndex;
    while (rangeIndex > 0 && depthFt < kRangeDownShare * kRangesFt[rangeIndex - 1]) --rangeIndex;
    const float rangeFt = kRangesFt[rangeIndex];
    const double rangeM = rangeFt / kFeetPerMetre;

    if (fish.left > 0) {
      --fish.left;
    } else if (depthM > 2.5 && rng.uniform() < 1.0 / 180) {
      fish.length = fish.left = 18 + static_cast<int>(rng.next() % 20);
      // Near the bottom, where the depth review tells a fish from it.
      fish.depthM = depthM - 1.7 - 0.3 * rng.uniform();
    }

    f.upperLimitFt = 0;
    f.depthFt = static_cast<float>(depthFt);
    f.speed = static_cast<float>((speedKmh + rng.symmetric() * 0.1) / kKmhPerMph);
    f.temperature = static_cast<float>(18.2 + 0.4 * std::sin(tS / 600) + rng.symmetric() * 0.05);
    f.gridEasting = GridEastingAt(eastM);
    f.gridNorthing = GridNorthingAt(northM);
    f.courseRad = static_cast<float>(courseRad);
    f.headingRad = static_cast<float>(headingRad);
    f.altitudeFt = static_cast<float>((kAltitudeM + 1.5 * std::sin(tS / 90) + rng.symmetric() * 0.3) *
                                      kFeetPerMetre);
    f.frameIndex = static_cast<int32_t>(scan);

    auto send = [&](uint8_t channel, uint8_t frequency, float lowerFt, int32_t atMs,
                    const std::vector<uint8_t>& samples) {
      f.channel = channel;
      f.frequency = frequency;
      f.lowerLimitFt = lowerFt;
      f.elapsedMs = atMs;
      // Real units put the start date in the first frame only and the
      // elapsed milliseconds in the field of every later one.
      f.recordingTime = first ? kSurveyStartSeconds : atMs;
      first = false;
      f.samples = samples;
      emit(f);
    };

    const BottomAt bottom = LakeBottomAt(eastM, northM);
    DrawVertical(narrow, kPrimaryLook, rangeM, depthM, bottom, fish, rng);
    send(kChannelPrimary, kFreq200kHz, rangeFt, elapsedMs, narrow);
    if (o.secondary) {
      DrawVertical(narrow, kSecondaryLook, rangeM, depthM, bottom, fish, rng);
      send(kChannelSecondary, kFreq83kHz, rangeFt, elapsedMs, narrow);
    }
    DrawVertical(narrow, kDownscanLook, rangeM, depthM, bottom, fish, rng);
    send(kChannelDownscan, kFreq455kHz, rangeFt, elapsedMs + 3, narrow);
    DrawSidescan(side, kSideRangeFt / kFeetPerMetre, depthM, path.walked(), rng);
    send(kChannelSidescan, kFreq455kHz, kSideRangeFt, elapsedMs + 5, side);
    if (o.threeD) {
      // No draw from the noise stream: the other channels stay as without 3D.
      f.left3d = Side3d(eastM, northM, headingRad - kPi / 2);
      f.right3d = Side3d(eastM, northM, headingRad + kPi / 2);
      send(kChannel3d, kFreq455kHz, k3dRangeFt, elapsedMs + 7, threeDSamples);
      f.left3d.clear();
      f.right3d.clear();
    }

    elapsedMs += dtMs;
  }
}

void SurveyPlaceDeg(double eastM, double northM, double& latDeg, double& lonDeg) {
  const double latRad = kOriginLatDeg / kDegPerRad;
  latDeg = kOriginLatDeg + northM / kEarthMeanRadiusM * kDegPerRad;
  lonDeg = kOriginLonDeg + eastM / (kEarthMeanRadiusM * std::cos(latRad)) * kDegPerRad;
}

namespace {

double GridLonDeg(int32_t easting) { return easting / kGridRadiusM * kDegPerRad; }
double GridLatDeg(int32_t northing) {
  return (2 * std::atan(std::exp(northing / kGridRadiusM)) - kPi / 2) * kDegPerRad;
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buf[256];
  const int n = std::snprintf(buf, sizeof buf, format, args...);
  return std::string(buf, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
}

// ddmm.mmmm / dddmm.mmmm of NMEA, degrees >= 0.
std::string NmeaAngle(double deg, int degreeDigits) {
  const int whole = static_cast<int>(deg);
  return Format(degreeDigits == 2 ? "%02d%07.4f" : "%03d%07.4f", whole, (deg - whole) * 60);
}

std::string NmeaSentence(const std::string& body) {
  uint8_t sum = 0;
  for (char c : body) sum ^= static_cast<uint8_t>(c);
  return "$" + body + Format("*%02X", sum) + "\r\n";
}

}  // namespace

void WriteSurveyRecording(const SurveyOptions& options, const std::string& path) {
  RecordingBuilder b(options.format);
  GenerateSurvey(options, [&](const FrameSpec& f) { b.add(f); });
  b.writeTo(path);
}

std::string SurveyCsvLog(const SurveyOptions& options) {
  std::string text =
      "Channel,Frequency,UpperLimit[ft],LowerLimit[ft],Temperature[C],Depth[ft],Speed[mph],Course[rad],"
      "Heading[rad],Altitude[ft],FrameIndex,Easting,Northing,TimeOffset[ms]\r\n";
  GenerateSurvey(options, [&](const FrameSpec& f) {
    if (f.channel != kChannelDownscan) return;
    text += Format("Downscan,%d,%.1f,%.1f,%.2f,%.6f,%.2f,%.4f,%.4f,%.1f,%d,%d,%d,%d\r\n", f.frequency,
                   static_cast<double>(f.upperLimitFt), static_cast<double>(f.lowerLimitFt),
                   static_cast<double>(f.temperature), static_cast<double>(f.depthFt), static_cast<double>(f.speed),
                   static_cast<double>(f.courseRad), static_cast<double>(f.headingRad),
                   static_cast<double>(f.altitudeFt), f.frameIndex, f.gridEasting, f.gridNorthing, f.elapsedMs);
  });
  return text;
}

std::string SurveyNmeaLog(const SurveyOptions& options) {
  std::string text;
  int64_t lastSecond = -1;
  GenerateSurvey(options, [&](const FrameSpec& f) {
    if (f.channel != kChannelPrimary) return;
    const int64_t at = kSurveyStartSeconds + (f.elapsedMs - kFirstElapsedMs) / 1000;
    if (at == lastSecond) return;
    lastSecond = at;
    const int h = static_cast<int>(at / 3600 % 24), m = static_cast<int>(at / 60 % 60), sec = static_cast<int>(at % 60);
    const std::string time = Format("%02d%02d%02d.00", h, m, sec);
    const std::string lat = NmeaAngle(GridLatDeg(f.gridNorthing), 2), lon = NmeaAngle(GridLonDeg(f.gridEasting), 3);
    const double knots = f.speed / 1.150779;
    const double courseDeg = f.courseRad * kDegPerRad;
    text += NmeaSentence("GPRMC," + time + ",A," + lat + ",N," + lon + ",E," + Format("%.1f,%.1f", knots, courseDeg) +
                         ",150624,,,A");
    text += NmeaSentence("GPGGA," + time + "," + lat + ",N," + lon + ",E,1,09,0.9," +
                         Format("%.1f", f.altitudeFt * 0.3048) + ",M,14.0,M,,");
    text += NmeaSentence("SDDBT," + Format("%.1f,f,%.1f,M,%.1f,F", static_cast<double>(f.depthFt),
                                           f.depthFt * 0.3048, f.depthFt * 0.3048 / 1.8288));
  });
  return text;
}

// The ring where the bottom rises to `depthM`, out from the middle of the lake
// along 36 rays (the first point again at the end), latitude and longitude.
std::vector<std::pair<double, double>> DepthRing(double depthM) {
  const double centreE = kLegM / 2, centreN = (kRowsUp - 1) * kRowGapM / 2;
  std::vector<std::pair<double, double>> ring;
  for (int k = 0; k <= 36; ++k) {
    const double a = 2 * kPi * (k % 36) / 36;
    double inside = 0, outside = 80;
    for (int step = 0; step < 40; ++step) {
      const double r = (inside + outside) / 2;
      (LakeDepthM(centreE + r * std::sin(a), centreN + r * std::cos(a)) > depthM ? inside : outside) = r;
    }
    double lat, lon;
    SurveyPlaceDeg(centreE + inside * std::sin(a), centreN + inside * std::cos(a), lat, lon);
    ring.emplace_back(lat, lon);
  }
  return ring;
}

std::string SurveyContoursMp() {
  std::string text = "[IMG ID]\r\nID=1\r\nName=sample lake\r\nCodePage=1251\r\n[END-IMG ID]\r\n\r\n";
  for (int depthM = 2; depthM <= 10; depthM += 2) {
    text += "[POLYLINE]\r\nType=0x23\r\nLabel=" + std::to_string(depthM) + "\r\nData0=";
    bool first = true;
    for (const auto& [lat, lon] : DepthRing(depthM - 1e-9)) {
      text += Format(first ? "(%.6f,%.6f)" : ",(%.6f,%.6f)", lat, lon);
      first = false;
    }
    text += "\r\n[END]\r\n\r\n";
  }
  return text;
}

std::string SurveyShoreGpx() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<gpx version=\"1.1\" creator=\"sondrex-make-sample\" xmlns=\"http://www.topografix.com/GPX/1/1\">\r\n"
      "<trk><name>shore</name><trkseg>\r\n";
  // The shore: where the bowl ends and the bottom is at its 1 m.
  for (const auto& [lat, lon] : DepthRing(1.0 + 1e-6)) text += Format("<trkpt lat=\"%.7f\" lon=\"%.7f\"/>\r\n", lat, lon);
  text += "</trkseg></trk>\r\n</gpx>\r\n";
  return text;
}

}  // namespace sondrex::slb
