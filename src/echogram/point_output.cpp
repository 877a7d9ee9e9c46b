/*
 * Turns scans into lines of the point file. A scan is first held against the last point's grid
 * position, then placed in degrees, moved by the transducer offset if there is one, and kept as
 * the current point with its texts. Lines gather in a buffer, which the 3D swath can also fill,
 * and reach the file in blocks. The file gets its final name only in close().
 */
#include "echogram/point_output.h"

#include <bit>
#include <cmath>

#include "geo/geodesic.h"
#include "geo/numeric.h"
#include "geo/utm.h"

namespace sondrex {

namespace {
constexpr size_t kPointFlushChars = 32768;
constexpr int kLatLonDigits = 9;
// Beyond half the globe's circumference no offset leads anywhere real.
constexpr double kMaxOffsetM = 2.0e7;
}  // namespace

PointOutput::~PointOutput() = default;

void PointOutput::open(const std::string& path, const std::string& source) {
  file_ = std::make_unique<OutputFile>(path, source);
}

bool PointOutput::passesDistance(const SlFrame& s, float distDiffM) const {
  const double dE = s.gridEasting - static_cast<double>(prevEasting_);
  const double dN = s.gridNorthing - static_cast<double>(prevNorthing_);
  const float d = static_cast<float>(std::sqrt(dE * dE + dN * dN));
  // A distance equal to the limit is still too near: with 5 m, a step of 3 m east and 4 m north is
  // dropped. Before the first point the distance is taken from grid position 0, 0.
  return !(distDiffM != 0 && d <= distDiffM);
}

Placed TransducerPlacer::place(const SlFrame& s, const PointPlacement& how, TransducerPlace& out) {
  const double direction = how.useHeading ? s.headingRad : s.courseRad;
  const double lat = DegreesOf(lat_, s.gridNorthing, MercY2Lat);
  const double lon = DegreesOf(lon_, s.gridEasting, MercX2Lon);
  // A NaN text would read back as 0, a plausible point on the equator: such
  // a scan has no place at all.
  if (!std::isfinite(lat) || !std::isfinite(lon) || (how.directionNeeded && !std::isfinite(direction)))
    return Placed::NotFinite;
  // Written as a negated comparison so that a NaN offset is refused too.
  if (!OnGlobe(lat, lon) || !(how.offsetDistanceM < kMaxOffsetM)) return Placed::Impossible;
  if (how.offsetDistanceM > 0) {
    const GeoDirectResult moved =
        GeoDirect(lat, lon, direction + how.offsetAzimuthRad, how.offsetDistanceM, kLatLonDigits);
    if (!std::isfinite(direction) || !moved.ok) return Placed::NotFinite;
    // Reading the numbers back from the texts keeps later users of the degrees in step with what
    // the file shows.
    const double movedLat = LeadingNumber(moved.latText), movedLon = LeadingNumber(moved.lonText);
    if (!OnGlobe(movedLat, movedLon)) return Placed::Impossible;
    out.latText = moved.latText;
    out.lonText = moved.lonText;
    out.latDeg = movedLat;
    out.lonDeg = movedLon;
  } else {
    // The degrees are those the texts read as.
    MakeText(lat_);
    MakeText(lon_);
    out.latText = lat_.text;
    out.latDeg = lat_.textDegrees;
    out.lonText = lon_.text;
    out.lonDeg = lon_.textDegrees;
  }
  out.directionRad = direction;
  return Placed::Point;
}

Placed PointOutput::place(const SlFrame& s, const PointPlacement& how) {
  EchoPoint& p = point_;
  if (s.depthM == 0) {
    p.valid = false;
    return Placed::NoDepth;
  }
  const Placed placed = placer_.place(s, how, place_);
  if (placed != Placed::Point) {
    p.valid = false;
    return placed;
  }
  p.valid = true;
  // Only a placed point moves the filter's reference, so scans without depth or position leave it
  // where it was.
  prevEasting_ = static_cast<float>(s.gridEasting);
  prevNorthing_ = static_cast<float>(s.gridNorthing);
  p.directionRad = place_.directionRad;
  // Swapping hands the old strings back to place_, whose room the next scan can reuse.
  p.latText.swap(place_.latText);
  p.lonText.swap(place_.lonText);
  p.latDeg = place_.latDeg;
  p.lonDeg = place_.lonDeg;
  useUtm_ = how.useUtm;
  if (useUtm_) Geo2Utm(p.latDeg, p.lonDeg, p.northingText, p.eastingText);
  const uint32_t depthBits = std::bit_cast<uint32_t>(s.depthM);
  // Comparing bits, not values, lets a repeated NaN depth match its kept text.
  if (!depthMade_ || depthBits != depthBits_) {
    depthText_ = DecTextLead0(DecText32(s.depthM));
    depthBits_ = depthBits;
    depthMade_ = true;
  }
  p.depthText = depthText_;
  return Placed::Point;
}

template <typename Convert>
double TransducerPlacer::DegreesOf(GridDegrees& m, int32_t gridM, Convert convert) {
  if (m.made && m.gridM == gridM) return m.degrees;
  // Both marks fall before the conversion, so a throw can't leave old degrees or an old text
  // passing as current.
  m.made = m.textMade = false;
  m.degrees = convert(gridM, kLatLonDigits);  // may throw: nothing is kept then
  m.gridM = gridM;
  m.made = true;
  return m.degrees;
}

void TransducerPlacer::MakeText(GridDegrees& m) {
  if (m.textMade) return;
  if (!DecTextWithValue(m.degrees, m.text, m.textDegrees)) m.textDegrees = LeadingNumber(m.text);
  m.textMade = true;
}

void PointOutput::writeLine(const std::string& timeText) {
  const EchoPoint& p = point_;
  // The column order changes with the mode: easting before northing, but latitude before
  // longitude.
  lines_ += useUtm_ ? p.eastingText : p.latText;
  lines_ += ',';
  lines_ += useUtm_ ? p.northingText : p.lonText;
  lines_ += ',';
  lines_ += p.depthText;
  lines_ += ',';
  lines_ += timeText;
  lines_ += "\r\n";
}

void PointOutput::flush(bool final) {
  if (!isOpen()) return;
  if (!final && lines_.size() <= kPointFlushChars) return;
  // Noted before the closing empty line is added, so a file holding only that line counts as
  // having no points.
  if (!lines_.empty()) anyLine_ = true;
  if (final) lines_ += "\r\n";
  std::string lines;
  // The buffer is emptied before the write, so lines of a failed write are not sent again by a
  // later flush.
  lines.swap(lines_);
  file_->write(lines);
}

void PointOutput::close() {
  if (!isOpen()) return;
  flush(true);
  file_->commit();
}

}  // namespace sondrex
