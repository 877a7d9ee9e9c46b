// A stand-in for the OziExplorer API library, for tests: every call is
// appended with its arguments to the file named by OZI_STANDIN_LOG, a CR LF line
// each; the answers come from the environment:
//   OZI_STANDIN_RUNNING=0   OziExplorer does not run (oziFindOzi answers 1)
//   OZI_STANDIN_ON_MAP=0    no loaded map covers any point
//   OZI_STANDIN_NEXT_WP=N   number of the first waypoint created (then N+1, ...)
// Built with OZI_STANDIN_PARTIAL it leaves out two exports, as a damaged or
// foreign library would.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#define OZI_EXPORT __declspec(dllexport)
#else
#define OZI_EXPORT __attribute__((visibility("default")))
#endif
#include "ozi/ozi_exports.h"

namespace {

int EnvNumber(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

void Log(const char* format, ...) {
  const char* path = std::getenv("OZI_STANDIN_LOG");
  if (!path || !*path) return;
  std::FILE* f = std::fopen(path, "ab");
  if (!f) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(f, format, args);
  va_end(args);
  std::fputs("\r\n", f);
  std::fclose(f);
}

char apiVersion[] = "1.08 stand-in";
char oziVersion[] = "3.95.6 stand-in";
}  // namespace

extern "C" {

OZI_EXPORT int OZI_CALL oziGetApiVersion(char** text, int* length) {
  Log("oziGetApiVersion");
  *text = apiVersion;
  *length = static_cast<int>(std::strlen(apiVersion));
  return 0;
}

OZI_EXPORT int OZI_CALL oziGetVersion(char** text, int* length) {
  Log("oziGetVersion");
  *text = oziVersion;
  *length = static_cast<int>(std::strlen(oziVersion));
  return 0;
}

OZI_EXPORT int OZI_CALL oziFindOzi() {
  Log("oziFindOzi");
  return EnvNumber("OZI_STANDIN_RUNNING", 1) != 0 ? 0 : 1;
}

OZI_EXPORT int OZI_CALL oziCloseApi() {
  Log("oziCloseApi");
  return 0;
}

OZI_EXPORT int OZI_CALL oziShowAllTracks() {
  Log("oziShowAllTracks");
  return 0;
}

OZI_EXPORT int OZI_CALL oziShowTrack(int* track) {
  Log("oziShowTrack %d", *track);
  return 0;
}

OZI_EXPORT int OZI_CALL oziCreateTrackPoint(int track, int code, double lat, double lon,
                                            double altitudeFt, double oleDate) {
  Log("oziCreateTrackPoint %d %d %.9f %.9f %.4f %.7f", track, code, lat, lon, altitudeFt, oleDate);
  return 0;
}

OZI_EXPORT int OZI_CALL oziCenterMapAtPosition(double lat, double lon) {
  Log("oziCenterMapAtPosition %.9f %.9f", lat, lon);
  return 0;
}

OZI_EXPORT int OZI_CALL oziCenterMapAtPositionWithMark(double lat, double lon) {
  Log("oziCenterMapAtPositionWithMark %.9f %.9f", lat, lon);
  return 0;
}

OZI_EXPORT int OZI_CALL oziIsPositionOnMap(double lat, double lon) {
  Log("oziIsPositionOnMap %.9f %.9f", lat, lon);
  return EnvNumber("OZI_STANDIN_ON_MAP", 1) != 0 ? 1 : 0;
}

#ifndef OZI_STANDIN_PARTIAL
namespace {
int nextWaypoint = 0;
bool nextWaypointSet = false;
}  // namespace

OZI_EXPORT int OZI_CALL oziFindMapAtPosition(double lat, double lon) {
  Log("oziFindMapAtPosition %.9f %.9f", lat, lon);
  return 0;
}

OZI_EXPORT int OZI_CALL oziCreateWP(const char* name, int symbol, double lat, double lon,
                                    double altitude, double oleDate, int mapDisplayFormat,
                                    int pointerDirection, int garminDisplayFormat, int foreColour,
                                    int backColour, int proximityDistance, const char* description,
                                    int fontSize, int fontStyle, int symbolSize) {
  if (!nextWaypointSet) {
    nextWaypoint = EnvNumber("OZI_STANDIN_NEXT_WP", 1);
    nextWaypointSet = true;
  }
  Log("oziCreateWP \"%s\" %d %.9f %.9f %.4f %.7f %d %d %d %d %d %d \"%s\" %d %d %d", name, symbol, lat,
      lon, altitude, oleDate, mapDisplayFormat, pointerDirection, garminDisplayFormat, foreColour,
      backColour, proximityDistance, description, fontSize, fontStyle, symbolSize);
  return nextWaypoint++;
}
#endif

}  // extern "C"
