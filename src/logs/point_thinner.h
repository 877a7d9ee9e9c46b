#pragma once
// The point filter of both log jobs: a point is kept when the track has moved
// far enough and the depth changed enough since the last kept point; a long
// advance marks a gap.
#include <cstdint>

#include "core/job_state.h"

namespace sondrex::logs {

// The signed depth change since the last selected point: the change rounded
// to millimetres (ties to even) is added in double, only the sum is a float,
// so that -0.04 + -0.01 meets a 5 cm threshold.
float AddDepthChange(float accumulatorM, float depthM, float previousDepthM);

class PointThinner {
public:
  // The CSV job takes its first acceptable row whatever the distance; the
  // NMEA job its first fix at least the minimum distance from the first one.
  enum class FirstPoint { AnyDistance, FarEnough };

  PointThinner(const JobSettings& settings, FirstPoint first) : s_(settings), first_(first) {}

  // A new position (grid metres) and its depth (metres): the step since the
  // previous position, the accumulators and the gap flag. Throws Failure 6
  // for a grid position beyond 32 bits.
  void advance(double gridXM, double gridYM, float depthM);
  bool gap() const { return gap_; }
  float distanceM() const { return distAcc_; }
  // Far enough and deep enough since the last selected point.
  bool passes() const;
  void select();
  int32_t selected() const { return selected_; }

private:
  const JobSettings& s_;
  FirstPoint first_;
  bool havePrevious_ = false;
  int32_t prevX_ = 0, prevY_ = 0;  // grid metres
  float step_ = 0;                 // metres
  float distAcc_ = 0;              // metres since the last selected point
  float depthAcc_ = 0;             // signed metres since the last selected point
  float prevDepth_ = 0;            // metres
  bool gap_ = false;
  int32_t selected_ = 0;
};

}  // namespace sondrex::logs
