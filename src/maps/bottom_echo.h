#pragma once
// What a Primary or Downscan scan tells of the bottom beside its depth: the
// first echo's tail (E1), the second echo (E2), the first echo's peak, the
// hardness index and the weed canopy. The samples are display values after
// the sounder's gain, so every figure here is relative: comparable within
// one sounder and setting, not calibrated backscatter.
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "echogram/sl_frame.h"

namespace sondrex::maps {

// A measure that a scan does not give (NaN), never a zero.
inline constexpr double kNotMeasured = NAN;
inline bool Measured(double v) { return !std::isnan(v); }

// Shallower than this nothing is measured: the surface clutter and the
// bottom overlap.
inline constexpr double kShallowestM = 0.76;
// The sample that means the receiver was driven to its top.
inline constexpr uint8_t kSaturatedSample = 255;
// Above the water column's median by this much an echo counts as an echo
// (sample values, 0-255).
inline constexpr int kEchoMargin = 16;

struct BottomScan {
  std::span<const uint8_t> samples;  // from the top of the range down
  double upperM = 0, lowerM = 0;     // the range, metres
  double depthM = 0;                 // logged depth; 0 or less: the own bottom search's
  uint8_t frequency = 0;             // the recording's frequency code
};

// A recording's frame as the measures see it (valid while the frame is).
BottomScan BottomScanOf(const SlFrame& frame);

struct BottomMeasures {
  double bottomM = kNotMeasured;  // the depth measured from (logged or own)
  bool saturated = false;         // the first echo reaches kSaturatedSample
  double e1 = kNotMeasured;       // sum of samples, bottom + pulse to the first echo's end
  double e2 = kNotMeasured;       // sum of samples, 2 x depth over the first echo's length
  double peak = kNotMeasured;     // strongest sample of the first echo
  double e2Metres = kNotMeasured; // E2 x metres per sample: what the hardness index ranks
  double canopyTopM = kNotMeasured;
  double canopyM = kNotMeasured;     // bottom - canopy top, 0 for a bare bottom
  double biovolume = kNotMeasured;   // canopy / depth x 100, percent
  // Rows (sample indexes) of what was measured, for the picture's marks; -1 where none.
  int32_t bottomRow = -1, echoEndRow = -1, e2FromRow = -1, e2ToRow = -1, canopyTopRow = -1;
};

// What a depth point carries of the bottom: the mean over the scans of its
// position; kNotMeasured where none of them gave the value.
struct BottomValues {
  double hardness = kNotMeasured;   // 0 soft .. 1 hard
  double e1 = kNotMeasured;         // sum of samples
  double e2 = kNotMeasured;         // sum of samples
  double canopyM = kNotMeasured;    // weed height, metres
  double biovolume = kNotMeasured;  // canopy / depth, percent
};

// Metres of one sample of the scan.
double MetresPerSample(const BottomScan& scan);

// Length of the transmitted pulse in the water, metres (half the pulse's
// duration times the speed of sound), by the frequency code.
double PulseLengthM(uint8_t frequency);

// The same in samples, at least one.
int32_t PulseSamples(uint8_t frequency, double metresPerSample);

// The water column's level: the median of the samples of its quietest
// stretch (an eighth of it, at least 8 samples) between a fifth of the
// bottom's row and the bottom, plus kEchoMargin; and the row where that
// stretch begins: mostly clear water, which no weed standing on the bottom
// rises above.
struct WaterColumn {
  int level = 0;
  int32_t clearRow = 0;
};
WaterColumn WaterColumnLevel(std::span<const uint8_t> samples, int32_t bottomRow);

// Row where the first echo ends: the first row from `fromRow` where three
// samples in a row lie below `level`, at most `limitRow` (1.5 x depth).
int32_t FirstEchoEndRow(std::span<const uint8_t> samples, int32_t fromRow, int32_t limitRow, int level);

// Sum of samples [fromRow, toRow).
double EchoSum(std::span<const uint8_t> samples, int32_t fromRow, int32_t toRow);

// Strongest sample in [fromRow, toRow).
int EchoPeak(std::span<const uint8_t> samples, int32_t fromRow, int32_t toRow);

// Highest row above the bottom, below the clear water, from which the
// samples down to the bottom stay above the water's level, gaps of up to
// half a pulse bridged; bottomRow itself when none does. The pulse's length
// above the bottom belongs to the bottom's own echo.
int32_t CanopyTopRow(std::span<const uint8_t> samples, int32_t bottomRow, int32_t pulseSamples,
                     const WaterColumn& water);

// Every measure of one scan. Nothing when the bottom lies shallower than
// kShallowestM or outside the scan; no hardness and canopy where the first
// echo is saturated; no E2 where the range ends before its window does.
BottomMeasures MeasureBottom(const BottomScan& scan);

// The hardness index 0-1 ranks E2 x metres per sample (so the sounder's
// auto range, which spreads a deeper water over fewer samples a metre,
// drops out; its gain already levels the echoes over range) between its 5 %
// and 95 % percentiles over one recording.
struct HardnessScale {
  double lowE2m = kNotMeasured, highE2m = kNotMeasured;  // the 5 % and 95 % percentiles
  bool usable() const { return Measured(lowE2m) && Measured(highE2m) && highE2m > lowE2m; }
};
// From the scans' e2Metres; scans without hardness (shallow, saturated, no E2) left out.
HardnessScale ScaleHardness(const std::vector<BottomMeasures>& scans);
// 0 soft to 1 hard; kNotMeasured where the scan has no E2 or the scale no spread.
double HardnessIndex(const BottomMeasures& scan, const HardnessScale& scale);

// The value of p (0-1) in `values` by linear interpolation between order
// statistics; values are reordered. kNotMeasured when empty.
double Percentile(std::vector<double>& values, double p);

}  // namespace sondrex::maps
