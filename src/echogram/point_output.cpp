#include "echogram/point_output.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <optional>

#include "base/failure.h"
#include "core/output_file.h"
#include "geo/geodesic.h"
#include "geo/numeric.h"
#include "geo/utm.h"
#include "platform/files.h"

namespace sondrex {

namespace {
constexpr size_t kPointFlushChars = 32768;
constexpr int kLatLonDigits = 9;
}  // namespace

PointOutput::~PointOutput() {
  if (file_) std::fclose(file_);
}

void PointOutput::open(const std::string& path, const std::string& source) {
  RefuseSource(path, source);
  std::error_code ec;
  std::filesystem::remove(FsPath(path), ec);
  errno = 0;
  file_ = OpenFile(path, "wb");
  if (!file_) ThrowIoFailure(errno);
}

bool PointOutput::passesDistance(const SlFrame& s, float distDiffM) const {
  const double dE = s.gridEasting - static_cast<double>(prevEasting_);
  const double dN = s.gridNorthing - static_cast<double>(prevNorthing_);
  const float d = static_cast<float>(std::sqrt(dE * dE + dN * dN));
  return !(distDiffM != 0 && d <= distDiffM);
}

bool PointOutput::place(const SlFrame& s, const PointPlacement& how) {
  EchoPoint& p = point_;
  if (s.depthM == 0) {
    p.valid = false;
    return false;
  }
  p.valid = true;
  prevEasting_ = static_cast<float>(s.gridEasting);
  prevNorthing_ = static_cast<float>(s.gridNorthing);
  p.directionRad = how.useHeading ? s.headingRad : s.courseRad;

  const double lat = MercY2Lat(s.gridNorthing, kLatLonDigits);
  const double lon = MercX2Lon(s.gridEasting, kLatLonDigits);
  if (how.offsetDistanceM > 0) {
    const GeoDirectResult moved =
        GeoDirect(lat, lon, p.directionRad + how.offsetAzimuthRad, how.offsetDistanceM, kLatLonDigits);
    p.latText = moved.latText;
    p.lonText = moved.lonText;
  } else {
    p.latText = DecText(lat);
    p.lonText = DecText(lon);
  }
  p.latDeg = LeadingNumber(p.latText);
  p.lonDeg = LeadingNumber(p.lonText);
  useUtm_ = how.useUtm;
  if (useUtm_) Geo2Utm(p.latDeg, p.lonDeg, p.northingText, p.eastingText);
  p.depthText = DecTextLead0(DecText32(s.depthM));
  return true;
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
  if (final) lines_ += "\r\n";
  errno = 0;
  const bool written = std::fwrite(lines_.data(), 1, lines_.size(), file_) == lines_.size();
  lines_.clear();
  if (!written) ThrowIoFailure(errno);
}

void PointOutput::close() {
  if (!file_) return;
  // The file is closed also when the last lines cannot be written.
  std::optional<Failure> unwritten;
  try {
    flush(true);
  } catch (const Failure& f) {
    unwritten = f;
  }
  std::FILE* f = file_;
  file_ = nullptr;
  errno = 0;
  const bool closed = std::fclose(f) == 0;
  const int err = errno;
  if (unwritten) throw *unwritten;
  if (!closed) ThrowIoFailure(err);
}

}  // namespace sondrex
