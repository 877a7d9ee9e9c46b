#pragma once
// Map tests: an outside program's output, and points placed in UTM metres.
#include <cstdio>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <ogr_spatialref.h>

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
