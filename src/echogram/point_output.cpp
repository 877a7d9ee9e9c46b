#include "echogram/point_output.h"

#include <cmath>

#include "geo/geodesic.h"
#include "geo/numeric.h"
#include "geo/utm.h"

namespace sondrex {

namespace {
constexpr size_t kPointFlushChars = 32768;
constexpr int kLatLonDigits = 9;
}  // namespace

PointOutput::~PointOutput() = default;

void PointOutput::open(const std::string& path, const std::string& source) {
  file_ = std::make_unique<OutputFile>(path, source);
}

bool PointOutput::passesDistance(const SlFrame& s, float distDiffM) const {
  const double dE = s.gridEasting - static_cast<double>(prevEasting_);
  const double dN = s.gridNorthing - static_cast<double>(prevNorthing_);
  const float d = static_cast<float>(std::sqrt(dE * dE + dN * dN));
  return !(distDiffM != 0 && d <= distDiffM);
}

bool PlaceTransducer(const SlFrame& s, const PointPlacement& how, TransducerPlace& out) {
  const double direction = how.useHeading ? s.headingRad : s.courseRad;
  const double lat = MercY2Lat(s.gridNorthing, kLatLonDigits);
  const double lon = MercX2Lon(s.gridEasting, kLatLonDigits);
  // A NaN text would read back as 0, a plausible point on the equator: such
  // a scan has no place at all.
  if (!std::isfinite(lat) || !std::isfinite(lon)) return false;
  if (how.offsetDistanceM > 0) {
    const GeoDirectResult moved =
        GeoDirect(lat, lon, direction + how.offsetAzimuthRad, how.offsetDistanceM, kLatLonDigits);
    if (!std::isfinite(direction) || !moved.ok) return false;
    out.latText = moved.latText;
    out.lonText = moved.lonText;
  } else {
    out.latText = DecText(lat);
    out.lonText = DecText(lon);
  }
  out.directionRad = direction;
  out.latDeg = LeadingNumber(out.latText);
  out.lonDeg = LeadingNumber(out.lonText);
  return true;
}

Placed PointOutput::place(const SlFrame& s, const PointPlacement& how) {
  EchoPoint& p = point_;
  if (s.depthM == 0) {
    p.valid = false;
    return Placed::NoDepth;
  }
  TransducerPlace at;
  if (!PlaceTransducer(s, how, at)) {
    p.valid = false;
    return Placed::NotFinite;
  }
  p.valid = true;
  prevEasting_ = static_cast<float>(s.gridEasting);
  prevNorthing_ = static_cast<float>(s.gridNorthing);
  p.directionRad = at.directionRad;
  p.latText = std::move(at.latText);
  p.lonText = std::move(at.lonText);
  p.latDeg = at.latDeg;
  p.lonDeg = at.lonDeg;
  useUtm_ = how.useUtm;
  if (useUtm_) Geo2Utm(p.latDeg, p.lonDeg, p.northingText, p.eastingText);
  p.depthText = DecTextLead0(DecText32(s.depthM));
  return Placed::Point;
}

void PointOutput::writeLine(const std::string& timeText) {
  const EchoPoint& p = point_;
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
  if (!lines_.empty()) anyLine_ = true;
  if (final) lines_ += "\r\n";
  std::string lines;
  lines.swap(lines_);
  file_->write(lines);
}

void PointOutput::close() {
  if (!isOpen()) return;
  flush(true);
  file_->commit();
}

}  // namespace sondrex
