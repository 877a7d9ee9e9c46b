#pragma once
// 3D sidescan swaths: the bottom points of a channel 9 scan placed on the
// ellipsoid square to the boat's direction, as lines of the point file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "echogram/sl_frame.h"

namespace sondrex {

// Turning of the boat between scans, from the course and heading needles.
struct TurnState {
  bool sharp = false;      // T: the last change exceeded MaxGrad
  bool clockwise = false;  // R: the last change turned to starboard
  float previousCourse = 0, previousHeading = 0;  // radians

  // One needle's step for a new angle (radians). False, with nothing
  // changed, when the angle is 0 or equals the previous one.
  bool updateCourse(float courseRad, float maxGradRad) { return update(courseRad, previousCourse, maxGradRad); }
  bool updateHeading(float headingRad, float maxGradRad) { return update(headingRad, previousHeading, maxGradRad); }

private:
  bool update(float angle, float& previous, float maxGradRad);
};

// An angle difference wrapped into -pi..pi (359 deg to 1 deg is +2 deg).
double WrapAngle(double rad);

// One record of a 3D half: vertical value and horizontal distance, feet.
struct Record3dValues {
  float vFt = 0;
  float wFt = 0;
};

// Records a half of `lengthBytes` holds: length / 8 - 2 to the nearest whole
// number (ties to even) plus 1, none below 12 bytes.
int Records3dInHalf(int lengthBytes);

// w as a whole number of feet (ties to even); nullopt outside 0..255.
std::optional<uint8_t> DistanceByte3d(float wFt);
// Row of the 3D view for v: min(v, 59 ft) x 256 / 60 to the nearest whole
// number (ties to even); nullopt outside 0..255.
std::optional<uint8_t> ViewByte3d(float vFt);

// Where the swath is anchored: the last scan that passed the distance filter.
struct SwathAnchor {
  double latDeg = 0, lonDeg = 0;  // transducer position
  double directionRad = 0;        // A: heading or course
  bool valid = false;             // that scan's logged depth was not 0
};

struct SwathOptions {
  float maxSideM = 0;     // MaxSide, 0 = no limit
  int16_t maxProc = 0;    // MaxProc, percent of the half's width, 0 = off
  float distDiffM = 0;    // DistDiff, 0 = off
  float depthSmM = 0;     // DepthSm, added to every depth
  bool useRev = false;    // transducer mounted backwards
  bool useUtm = false;
  bool useDcm = false;    // depths to decimetres
};

// What one scan gave, for the display and the tests.
struct Swath3dScan {
  int lines = 0;
  int badRecords = 0;            // records skipped for values that cannot be used
  std::vector<uint8_t> leftY, rightY;  // view rows, one per record read
};

class Swath3d {
public:
  // Appends the CSV lines of one 3D scan to `out`, left half first.
  Swath3dScan Emit3dPoints(const SlFrame& scan, const SwathAnchor& anchor, const TurnState& turn,
                           const SwathOptions& options, const std::string& timeText, std::string& out);

  float sideLimit() const { return sideLimit_; }

private:
  enum class Side { Left, Right };
  void half(Side side, const SlFrame& scan, const SwathAnchor& anchor, const TurnState& turn,
            const SwathOptions& options, const std::string& timeText, std::string& out,
            Swath3dScan& result);

  float sideLimit_ = 0;  // metres, 0 = none; with MaxProc taken from each half's width
  uint8_t lastY_ = 0;  // carried over records with row 0, across halves and scans
};

}  // namespace sondrex
