// The own depth search and review on hand-built scans.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/failure.h"
#include "echogram/depth_review.h"
#include "formats/sl_layout.h"

namespace sondrex {
namespace {

// Runs the search of a displayed scan over its samples, from the last row up.
void Search(DepthReview& r, const std::vector<uint8_t>& s) {
  const int32_t start = ReviewSearchStart(r.prevLoggedRow);
  BeginSearch(r);
  const int32_t n = static_cast<int32_t>(s.size());
  for (int32_t i = n - 1; i >= 1; --i) SearchRow(r, i, s[i], start, n);
}

std::vector<uint8_t> Samples(int n, std::initializer_list<std::pair<int, uint8_t>> peaks, uint8_t floor = 5) {
  std::vector<uint8_t> s(n, floor);
  for (auto [row, v] : peaks) s[row] = v;
  return s;
}

ReviewScanInput Input(int n, float rangeM, float loggedM, int32_t k = 7, uint8_t channel = kChannelDownscan) {
  ReviewScanInput in;
  in.sampleCount = n;
  in.rangeM = rangeM;
  in.loggedM = loggedM;
  in.channel = channel;
  in.scanCount = k;
  in.thresholdCm = 50;
  return in;
}

TEST(DepthReview, SearchStart) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 30}, {50, 30}, {60, 30}, {120, 90}, {199, 169}, {200, 200},
                                               {220, 200}, {600, 200}, {-40, 30}};
  for (auto [prev, start] : cases) EXPECT_EQ(ReviewSearchStart(prev), start) << prev;
}

TEST(DepthReview, DeepestOfEqualMaximaInsideTheWindow) {
  DepthReview r;
  r.prevLoggedRow = 600;
  Search(r, Samples(1000, {{700, 240}, {750, 240}, {150, 250}}));  // row 150 lies above the start 200
  EXPECT_EQ(r.bestRow, 750);
  const ReviewOutcome o = FinishReview(r, Input(1000, 20, 15));
  EXPECT_FLOAT_EQ(o.ownM, 15.0f);
  EXPECT_EQ(o.loggedRow, 750);

  // The last 100 rows are not searched: the strongest of rows 201..899 wins.
  DepthReview b;
  b.prevLoggedRow = 600;
  Search(b, Samples(1000, {{950, 255}, {899, 90}, {900, 99}, {201, 80}, {200, 120}}));
  EXPECT_EQ(b.bestRow, 899);
  // Nothing above the floor of the samples: the deepest row of the floor.
  DepthReview c;
  c.prevLoggedRow = 600;
  Search(c, std::vector<uint8_t>(1000, 0));
  EXPECT_EQ(c.bestRow, 0);
  EXPECT_EQ(FinishReview(c, Input(1000, 20, 0)).ownM, 0.0f);
}

TEST(DepthReview, LoggedRowRoundsHalvesToEven) {
  DepthReview r;
  // 2.5 / 10 x 10 = 2.5 rows, 3.5 rows: to even.
  EXPECT_EQ(FinishReview(r, Input(10, 10, 2.5f)).loggedRow, 2);
  EXPECT_EQ(r.prevLoggedRow, 2);
  EXPECT_EQ(FinishReview(r, Input(10, 10, 3.5f)).loggedRow, 4);
}

// The three smoothing branches from a previous own depth of 5.00 m.
TEST(DepthReview, SmoothingBranches) {
  const struct {
    int16_t candidateRow;  // R 10 m over 1000 rows: 100 rows per metre
    float own;
    int16_t ownRow;
  } cases[] = {
      {800, 5.01f, 501},  // J 3.00 > 2: 1.33 cm towards the candidate
      {530, 5.15f, 515},  // J 0.30 between 0.212 and 0.424: halfway
      {550, 5.02f, 502},  // J 0.50 from 0.44 on: 4 % of the jump
      {200, 4.99f, 498},  // J 3.00 downward
      {505, 5.05f, 505},  // J 0.05 below 0.2: the candidate stands
  };
  for (const auto& c : cases) {
    DepthReview r;
    r.prevOwnRow = 500;
    r.prevOwnDepthM = 5.0f;
    r.prevLoggedRow = 500;
    r.bestRow = c.candidateRow;
    ReviewScanInput in = Input(1000, 10, 5.0f);
    in.displayOn = false;  // the best row as it stands
    const ReviewOutcome o = FinishReview(r, in);
    EXPECT_FLOAT_EQ(o.ownM, c.own) << c.candidateRow;
    EXPECT_EQ(o.ownRow, c.ownRow) << c.candidateRow;
    EXPECT_EQ(r.prevOwnRow, c.ownRow);
    EXPECT_FLOAT_EQ(r.prevOwnDepthM, c.own);
  }
}

TEST(DepthReview, FirstScanTakesTheLoggedDepthButNotAfterACropStart) {
  for (int32_t k : {1, 501}) {
    DepthReview r;
    Search(r, Samples(1000, {{400, 200}}));
    const ReviewOutcome o = FinishReview(r, Input(1000, 20, 3.2f, k));
    EXPECT_FLOAT_EQ(o.ownM, k == 1 ? 3.2f : 8.0f) << k;
    EXPECT_FLOAT_EQ(o.deltaM, k == 1 ? 0.0f : 4.8f) << k;
  }
}

TEST(DepthReview, DefectAndFish) {
  const struct {
    float logged;
    int16_t prevOwnRow;
    bool displayOn;
    bool defect, fish;
  } cases[] = {
      {4.0f, 175, true, true, true},    // A 3.20: 0.80 above, 15 rows from the last own row
      {4.0f, 170, true, true, false},   // 10 rows: no fish
      {3.6f, 100, true, false, false},  // 0.40 is no defect at 50 cm; -0.4 no fish
      {3.7f, 100, true, false, false},  // exactly -0.5: no fish
      {0.0f, 100, true, false, false},  // no logged depth: never a defect
      {4.0f, 175, false, false, false}, // display off: neither
  };
  for (const auto& c : cases) {
    DepthReview r;
    r.prevOwnRow = c.prevOwnRow;
    r.prevOwnDepthM = 3.2f;
    r.bestRow = 160;  // R 20 m over 1000 rows: 3.20 m
    ReviewScanInput in = Input(1000, 20, c.logged);
    in.displayOn = c.displayOn;
    const ReviewOutcome o = FinishReview(r, in);
    EXPECT_FLOAT_EQ(o.ownM, 3.2f);
    EXPECT_EQ(o.defect, c.defect) << c.logged << "/" << c.prevOwnRow;
    EXPECT_EQ(o.fish, c.fish) << c.logged << "/" << c.prevOwnRow;
  }
}

TEST(DepthReview, SidescanKeepsTheLoggedDepth) {
  DepthReview r;
  r.prevOwnRow = 300;
  r.prevOwnDepthM = 2.0f;
  Search(r, Samples(1000, {{600, 250}}));
  const ReviewOutcome o = FinishReview(r, Input(1000, 60, 4.0f, 9, kChannelSidescan));
  EXPECT_FLOAT_EQ(o.ownM, 4.0f);
  EXPECT_FLOAT_EQ(o.deltaM, 0.0f);
  EXPECT_FALSE(o.defect);
  EXPECT_EQ(r.prevOwnRow, 600);  // the search ran
}

TEST(DepthReview, RowsBeyondSixteenBitsFailTheJob) {
  DepthReview r;
  EXPECT_NO_THROW(FinishReview(r, Input(32767, 20, 3)));
  try {
    FinishReview(r, Input(32768, 20, 3));
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code(), kFailOverflow);
  }
  // A range that is no number gives no logged row.
  EXPECT_THROW(FinishReview(r, Input(1000, NAN, 3)), Failure);
}

TEST(DepthReview, SmoothedRowBeyondSixteenBitsKeepsTheSearchedRow) {
  const struct {
    float prevOwnM;
    bool displayOn;
  } cases[] = {{90, true}, {90, false}, {-90, true}};
  for (const auto& c : cases) {
    DepthReview r;
    r.prevOwnRow = 850;
    r.prevOwnDepthM = c.prevOwnM;
    r.prevLoggedRow = 900;
    Search(r, Samples(1000, {{850, 200}}));
    ReviewScanInput in = Input(1000, 1, 0.5f);  // 1 m over 1000 rows: 89.99 m would be row 89986
    in.displayOn = c.displayOn;
    const ReviewOutcome o = FinishReview(r, in);
    EXPECT_TRUE(o.cutShort) << c.prevOwnM;
    EXPECT_EQ(o.ownRow, 850);
    EXPECT_FLOAT_EQ(o.ownM, 0.85f);
    EXPECT_FALSE(o.defect);
    EXPECT_FALSE(o.fish);
    EXPECT_EQ(r.prevOwnRow, 850);
    EXPECT_FLOAT_EQ(r.prevOwnDepthM, 0.85f);
    EXPECT_EQ(r.prevLoggedRow, 500);
  }
}

TEST(DepthReview, ThresholdAndRange) {
  EXPECT_EQ(ReviewThresholdCm(""), 1);
  EXPECT_EQ(ReviewThresholdCm("0"), 1);
  EXPECT_EQ(ReviewThresholdCm("-5"), 1);
  EXPECT_EQ(ReviewThresholdCm("50"), 50);
  EXPECT_EQ(ReviewThresholdCm("abc"), 1);
  EXPECT_EQ(DisplayRangeM(150), 150);
  EXPECT_EQ(DisplayRangeM(150.01f), 15);
  EXPECT_EQ(DisplayRangeM(200), 15);
}

}  // namespace
}  // namespace sondrex
