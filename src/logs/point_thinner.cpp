/*
 * Sums distance and depth change per position until both reach their thresholds. Call advance()
 * first, then passes(), and select() only for a kept point, because it clears both sums.
 */
#include "logs/point_thinner.h"

#include <cmath>

#include "geo/numeric.h"
#include "logs/log_fields.h"

namespace sondrex::logs {

float AddDepthChange(float accumulatorM, float depthM, float previousDepthM) {
  const double change = RoundHalfEven(static_cast<double>(depthM) - previousDepthM, 3);
  return static_cast<float>(static_cast<double>(accumulatorM) + change);
}

void PointThinner::advance(double gridXM, double gridYM, float depthM) {
  if (havePrevious_) step_ = StepDist(static_cast<float>(gridXM), static_cast<float>(gridYM), prevX_, prevY_);
  prevX_ = WholeOf(gridXM);
  prevY_ = WholeOf(gridYM);
  havePrevious_ = true;

  distAcc_ += step_;
  // Decided before the first-point rule below can overwrite distAcc_.
  gap_ = s_.MaxDiff > 0 && std::fabs(distAcc_) > s_.MaxDiff;
  depthAcc_ = AddDepthChange(depthAcc_, depthM, prevDepth_);
  prevDepth_ = depthM;
  // Until a point is selected, a sum set one above its threshold passes: DepthDiff 0.5 gives 1.5.
  if (selected_ == 0) {
    if (first_ == FirstPoint::AnyDistance) distAcc_ = s_.DistDiff + 1;
    depthAcc_ = s_.DepthDiff + 1;
  }
}

bool PointThinner::passes() const {
  const bool farEnough = std::fabs(distAcc_) >= s_.DistDiff || s_.DistDiff <= 0;
  const bool deepEnough = std::fabs(depthAcc_) >= s_.DepthDiff || s_.DepthDiff <= 0;
  return farEnough && deepEnough;
}

void PointThinner::select() {
  ++selected_;
  distAcc_ = 0;
  depthAcc_ = 0;
}

}  // namespace sondrex::logs
