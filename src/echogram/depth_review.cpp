#include "echogram/depth_review.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/failure.h"
#include "core/settings.h"
#include "formats/sl_layout.h"
#include "geo/numeric.h"

namespace sondrex {

namespace {

constexpr float kRangeLimitM = 150;
constexpr float kRangeErrorM = 15;
constexpr double kSmoothing = 0.04;
constexpr float kLargeJumpM = 2.0f;

[[noreturn]] void Overflow() { throw Failure(kFailOverflow, "Overflow"); }

}  // namespace

int32_t ReviewSearchStart(int32_t prevLoggedRow) {
  int32_t t = prevLoggedRow < kReviewSearchLimitRows ? prevLoggedRow - kReviewSearchMarginRows
                                                     : kReviewSearchLimitRows;
  return t < kReviewSearchMarginRows ? kReviewSearchMarginRows : t;
}

void CheckReviewRows(int32_t sampleCount) {
  if (sampleCount > 32767) Overflow();
}

float DisplayRangeM(float rangeM) { return rangeM > kRangeLimitM ? kRangeErrorM : rangeM; }

int32_t ReviewThresholdCm(std::string_view text) {
  double v = 0;
  if (!ReadNumberAnyPoint(text, v) || !(v >= 1)) return 1;
  if (v > 2147483647.0) return 2147483647;
  return static_cast<int32_t>(std::nearbyint(v));
}

ReviewOutcome FinishReview(DepthReview& r, const ReviewScanInput& in) {
  CheckReviewRows(in.sampleCount);
  const float n = static_cast<float>(in.sampleCount);
  const float R = in.rangeM;
  const float D = in.loggedM;
  ReviewOutcome out;

  // 4. Own depth from the best row.
  float A = static_cast<float>(RoundTo(static_cast<double>(R * static_cast<float>(r.bestRow) / n), 2));
  // 5. Row of the logged depth, ties to even.
  const float logged = D / R * n;
  const double L = std::nearbyint(static_cast<double>(logged));
  if (!(L >= -2147483648.0 && L <= 2147483647.0)) Overflow();
  out.loggedRow = static_cast<int32_t>(L);

  // 6. Smoothing, Primary and Downscan only; Sidescan keeps the logged depth.
  if (in.channel == kChannelSidescan) {
    A = D;
  } else {
    if (D > 0 && in.scanCount == 1) A = D;
    const float searched = A;
    if (r.prevOwnRow > 0 && r.bestRow > 0) {
      const float P = r.prevOwnDepthM;
      const float J = std::fabs(A - P);
      const float small = static_cast<float>(kSmoothing * A);
      const float twice = static_cast<float>(2 * kSmoothing * A);
      if (J > small) {
        const bool up = A > P;
        if (J > kLargeJumpM) {
          A = static_cast<float>(up ? P + kSmoothing / 3 : P - kSmoothing / 3);
        } else if (J < twice) {
          A = up ? P + J / 2 : P - J / 2;
        } else {
          A = static_cast<float>(up ? P + J * kSmoothing : P - J * kSmoothing);
        }
        // A sudden change of range can take the smoothed row beyond 16 bits:
        // then this scan keeps its own search result and its review stops here.
        const double row = std::floor(static_cast<double>(n * A / R));
        if (row >= -32768 && row <= 32767) {
          r.bestRow = static_cast<int16_t>(row);
        } else {
          A = searched;
          out.cutShort = true;
        }
      }
    }
  }

  // 7. Difference, then the own depth to 2 decimals.
  out.deltaM = static_cast<float>(RoundTo(static_cast<double>(A - D), 2));
  A = static_cast<float>(RoundTo(static_cast<double>(A), 2));
  out.ownM = A;
  out.ownRow = r.bestRow;

  if (in.displayOn && !out.cutShort) {
    out.defect = D != 0 && std::fabs(static_cast<double>(out.deltaM)) > in.thresholdCm / 100.0;
    out.fish = out.deltaM < kFishJumpM && std::abs(r.prevOwnRow - r.bestRow) > kFishDistanceRows;
  }

  // 8. The state moves on to this scan.
  r.prevLoggedRow = out.loggedRow;
  r.prevOwnRow = r.bestRow;
  r.prevOwnDepthM = A;
  return out;
}

}  // namespace sondrex
