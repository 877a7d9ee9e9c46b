#pragma once
// Map tests: an outside program's output, and points placed in UTM metres.
#include <cstdio>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <ogr_spatialref.h>

#include "formats/bytes.h"

namespace sondrex::test {

struct ToolRun {
  int exitCode = -1;
  std::string output;  // standard output and error
};

inline ToolRun RunTool(const std::string& command) {
  ToolRun r;
  std::FILE* p = popen((command + " 2>&1 </dev/null").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Bytes of the RGN subfile (the map's points and lines) of a Garmin IMG past
// its own header; -1 when the image holds no readable RGN. The directory
// follows the 512-byte image header in 512-byte entries: flag 1, name (8),
// type (3), size (u32 LE) and the subfile's first block (u16 LE at 0x20).
inline long GarminRgnBodyBytes(const std::string& image) {
  const auto* d = reinterpret_cast<const uint8_t*>(image.data());
  if (image.size() < 0x200) return -1;
  const size_t block = size_t{1} << (d[0x61] + d[0x62]);
  for (size_t at = 0x200; at + 0x22 <= image.size() && at < 0x200 * 256; at += 0x200) {
    if (d[at] != 1 || image.compare(at + 9, 3, "RGN") != 0 || le::U16(d + at + 0x10) != 0) continue;
    const size_t size = le::U32(d + at + 12);
    const size_t start = size_t{le::U16(d + at + 0x20)} * block;
    if (start + 2 > image.size() || start + size > image.size()) return -1;
    const size_t header = le::U16(d + start);
    return header <= size ? static_cast<long>(size - header) : -1;
  }
  return -1;
}

inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Between WGS 84 degrees and the metres of one UTM zone (EPSG 326zz/327zz).
class UtmFrame {
public:
  explicit UtmFrame(int epsg) {
    wgs84_.importFromEPSG(4326);
    wgs84_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    utm_.importFromEPSG(epsg);
    utm_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    toDeg_.reset(OGRCreateCoordinateTransformation(&utm_, &wgs84_));
    toUtm_.reset(OGRCreateCoordinateTransformation(&wgs84_, &utm_));
  }
  // x, y in metres in, longitude, latitude out.
  bool toDegrees(double& x, double& y) const { return toDeg_->Transform(1, &x, &y); }
  bool toMetres(double& lon, double& lat) const { return toUtm_->Transform(1, &lon, &lat); }

private:
  OGRSpatialReference wgs84_, utm_;
  std::unique_ptr<OGRCoordinateTransformation> toDeg_, toUtm_;
};

}  // namespace sondrex::test
