#pragma once
// The program's own depth in the raw samples of a 2D scan: the strongest
// echo counted from the end of the scan, smoothed from scan to scan, compared
// with the depth the sounder logged. Rows are 16-bit and depths 32-bit floats
// because the review's numbers (its report lines) come from that arithmetic.
#include <cstdint>
#include <span>
#include <string_view>

namespace sondrex {

// Review state of one job; all 0 at the start.
struct DepthReview {
  int32_t prevLoggedRow = 0;
  int16_t prevOwnRow = 0;
  float prevOwnDepthM = 0;
  int16_t bestValue = 0;  // strongest sample of the scan so far
  int16_t bestRow = 0;    // its row; kept while the display is off
};

inline constexpr int kReviewSearchLimitRows = 200;
inline constexpr int kReviewSearchMarginRows = 30;
inline constexpr int kReviewBottomMarginRows = 100;
inline constexpr int kFishDistanceRows = 10;
inline constexpr float kFishJumpM = -0.5f;

// Row after which the search starts (step 1).
int32_t ReviewSearchStart(int32_t prevLoggedRow);

// Throws Failure 6 when a scan's rows do not fit 16 bits.
void CheckReviewRows(int32_t sampleCount);

// Starts the search of a displayed scan (step 2).
inline void BeginSearch(DepthReview& r) {
  r.bestValue = 0;
  r.bestRow = 0;
}

// One row of the search (step 3), in the column loop from the last row up:
// strictly greater, so the deepest of equal maxima wins; the first rows (up
// to `start`) and the last 100 rows are never taken.
inline void SearchRow(DepthReview& r, int32_t row, uint8_t sample, int32_t start, int32_t sampleCount) {
  if (sample > r.bestValue && row > start && row < sampleCount - kReviewBottomMarginRows) {
    r.bestValue = sample;
    r.bestRow = static_cast<int16_t>(row);
  }
}

// Steps 2 and 3 over a whole scan at once (rows from the last one up), for
// measures taken beside the review: the best row, 0 with no candidate.
// The scan's rows must fit 16 bits (CheckReviewRows).
inline int16_t SearchScan(std::span<const uint8_t> samples, int32_t start) {
  DepthReview r;
  const int32_t n = static_cast<int32_t>(samples.size());
  for (int32_t i = n - 1; i >= 1; --i) SearchRow(r, i, samples[static_cast<size_t>(i)], start, n);
  return r.bestRow;
}

struct ReviewScanInput {
  int32_t sampleCount = 0;
  float rangeM = 0;    // R: with the display on, above 150 m taken as 15 m
  float loggedM = 0;   // D
  uint8_t channel = 2;
  int32_t scanCount = 0;  // k, this scan counted
  bool displayOn = true;
  int32_t thresholdCm = 1;  // DefLvl, at least 1
};

struct ReviewOutcome {
  float ownM = 0;        // A, 2 decimals
  float deltaM = 0;      // A - D, 2 decimals
  int32_t loggedRow = 0;  // L
  int16_t ownRow = 0;     // the best row after smoothing
  bool defect = false;   // display on, D not 0 and |delta| above the threshold
  bool fish = false;     // display on, the strongest echo well above the bottom
  // The smoothed row left 16 bits: the scan keeps its searched row and depth,
  // is neither a defect nor a fish, and its review goes no further.
  bool cutShort = false;
};

// Steps 4 to 8 of the review (the search done or, display off, skipped):
// own depth, logged row, smoothing, difference, defect and fish; the state
// moves on to this scan. Throws Failure 6 where the scan's rows do not fit
// 16 bits or the logged row is no 32-bit number (a range that is no number).
ReviewOutcome FinishReview(DepthReview& r, const ReviewScanInput& in);

// DefLvl as a whole number of centimetres, 1 when empty or below 1.
int32_t ReviewThresholdCm(std::string_view text);

// The 2D range as the depth scale and the review use it with the display
// on: a range above 150 m is taken as 15 m (a reading error).
float DisplayRangeM(float rangeM);

}  // namespace sondrex
