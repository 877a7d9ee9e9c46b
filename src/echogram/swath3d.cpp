#include "echogram/swath3d.h"

#include <algorithm>
#include <cmath>

#include "formats/bytes.h"
#include "formats/sl_layout.h"
#include "geo/geodesic.h"
#include "geo/numeric.h"
#include "geo/utm.h"

namespace sondrex {

namespace {

// The width of a half lies 68 bytes past its length.
constexpr int kRecordsAt = kSl3dRecordsAt;
constexpr int kRecordBytes = 8;
constexpr int kWidthAt = 68;
constexpr float kViewTopFt = 59;      // the view shows 0..59 ft
constexpr double kViewRowsPerFt = 256.0 / 60;
constexpr int kLatLonDigits = 9;

// The 32-bit float at `at`, when 4 bytes lie inside the samples.
std::optional<float> FloatAt(std::span<const uint8_t> s, int at) {
  if (at < 0 || static_cast<size_t>(at) + 4 > s.size()) return std::nullopt;
  return le::F32(s.data() + at);
}

// The nearest whole number (ties to even) as a byte; nullopt outside 0..255.
std::optional<uint8_t> ToByte(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  const double r = std::nearbyint(x);
  if (r < 0 || r > 255) return std::nullopt;
  return static_cast<uint8_t>(r);
}

// Feet to metres as the 3D filters compare them: a 32-bit product.
float FeetToMetres32(double feet) { return static_cast<float>(feet * kFeetToMetres); }

}  // namespace

bool TurnState::update(float angle, float& previous, float maxGradRad) {
  if (angle == 0 || angle == previous) return false;
  const double change = WrapAngle(static_cast<double>(angle) - previous);
  sharp = previous != 0 && maxGradRad != 0 && std::fabs(change) > maxGradRad;
  clockwise = change > 0;
  previous = angle;
  return true;
}

double WrapAngle(double rad) { return FloorMod(rad + kPi, 2 * kPi, true) - kPi; }

int Records3dInHalf(int lengthBytes) {
  const double last = std::nearbyint(lengthBytes / 8.0 - 2);
  return last < 0 ? 0 : static_cast<int>(last) + 1;
}

std::optional<uint8_t> DistanceByte3d(float wFt) { return ToByte(wFt); }

std::optional<uint8_t> ViewByte3d(float vFt) {
  if (!std::isfinite(vFt)) return std::nullopt;
  return ToByte(std::min(vFt, kViewTopFt) * kViewRowsPerFt);
}

Swath3dScan Swath3d::Emit3dPoints(const SlFrame& scan, const SwathAnchor& anchor, const TurnState& turn,
                                  const SwathOptions& options, const std::string& timeText, std::string& out) {
  Swath3dScan result;
  half(Side::Left, scan, anchor, turn, options, timeText, out, result);
  half(Side::Right, scan, anchor, turn, options, timeText, out, result);
  return result;
}

void Swath3d::half(Side side, const SlFrame& scan, const SwathAnchor& anchor, const TurnState& turn,
                   const SwathOptions& options, const std::string& timeText, std::string& out,
                   Swath3dScan& result) {
  const bool left = side == Side::Left;
  const std::span<const uint8_t> s = scan.samples;
  const int leftLength = scan.leftLength;
  const int count = Records3dInHalf(left ? leftLength : scan.rightLength);
  if (count == 0) return;
  // The right half follows the left one; a negative left length puts it nowhere.
  if (!left && leftLength < 0) {
    result.badRecords += count;
    return;
  }

  if (options.maxProc > 0) {
    const int widthAt = (left ? leftLength : leftLength + scan.rightLength) + kWidthAt;
    const std::optional<float> width = FloatAt(s, widthAt);
    // Without a width the percentage limit cannot be applied: the half is left out.
    if (!width || !std::isfinite(*width)) {
      result.badRecords += count;
      return;
    }
    sideLimit_ = static_cast<float>(options.maxProc * static_cast<double>(*width) / 100 * kFeetToMetres);
  } else {
    sideLimit_ = options.maxSideM;
  }

  // In a sharp turn only the half on the outside of the turn is written.
  const bool outside = left ? turn.clockwise != options.useRev : turn.clockwise == options.useRev;
  const bool allowed = anchor.valid && (!turn.sharp || outside);
  const bool toPort = left != options.useRev;
  const double bearing = anchor.directionRad + (toPort ? -kHalfPi : kHalfPi);

  std::vector<uint8_t>& rows = left ? result.leftY : result.rightY;
  const int first = kRecordsAt + (left ? 0 : leftLength);
  int q = 0;  // distance byte of the last record that passed the spacing test
  for (int k = 0; k < count; ++k) {
    const int at = first + kRecordBytes * k;
    const std::optional<float> v = FloatAt(s, at);
    const std::optional<float> w = FloatAt(s, at + 4);
    if (!v || !w) {  // the half's length points past the frame
      result.badRecords += count - k;
      break;
    }
    const std::optional<uint8_t> y = ViewByte3d(*v);
    const std::optional<uint8_t> b = DistanceByte3d(*w);
    if (y && *y != 0) lastY_ = *y;
    rows.push_back(lastY_);
    // Values no byte can hold: the view repeats the last row, the record gives no point.
    if (!y || !b) {
      ++result.badRecords;
      continue;
    }

    if (!anchor.valid) continue;
    if (options.distDiffM != 0 && FeetToMetres32(*b - q) < options.distDiffM) continue;
    q = *b;
    const float d = FeetToMetres32(*w);
    if (sideLimit_ != 0 && d > sideLimit_) continue;
    if (!allowed) continue;

    const GeoDirectResult p = GeoDirect(anchor.latDeg, anchor.lonDeg, bearing, d, kLatLonDigits);
    if (!p.ok) {
      ++result.badRecords;
      continue;
    }
    const std::string depth = DecTextLead0(Ft2Mt(*v, options.depthSmM, 2, options.useDcm));
    if (options.useUtm) {
      std::string northing, easting;
      Geo2Utm(LeadingNumber(p.latText), LeadingNumber(p.lonText), northing, easting);
      if (easting.empty() || northing.empty()) {
        ++result.badRecords;
        continue;
      }
      out += easting;
      out += ',';
      out += northing;
    } else {
      out += p.latText;
      out += ',';
      out += p.lonText;
    }
    out += ',';
    out += depth;
    out += ',';
    out += timeText;
    out += "\r\n";
    ++result.lines;
  }
}

}  // namespace sondrex
