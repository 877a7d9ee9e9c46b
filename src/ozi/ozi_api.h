#pragma once
// The operations of the OziExplorer API library that the jobs call. The real
// library is loaded at run time by name; tests use the recording fake.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sondrex {

// Arguments of oziCreateWP, in the library's order.
struct OziWaypoint {
  std::string name;
  int32_t symbol = 0;
  double lat = 0, lon = 0;
  double altitude = 0;
  double date = 0;  // OLE date
  int32_t mapDisplayFormat = 0, pointerDirection = 0, garminDisplayFormat = 0;
  int32_t foreColour = 0, backColour = 0, proximityDistance = 0;
  std::string description;
  int32_t fontSize = 0, fontStyle = 0, symbolSize = 0;
};

class OziApi {
public:
  virtual ~OziApi() = default;
  virtual std::string getApiVersion() = 0;
  virtual std::string getVersion() = 0;
  virtual int32_t findOzi() = 0;  // 0 when OziExplorer runs
  virtual void closeApi() = 0;
  virtual void showAllTracks() = 0;
  virtual void showTrack(int32_t track) = 0;
  virtual void createTrackPoint(int32_t track, int32_t code, double lat, double lon,
                                double altitudeFt, double oleDate) = 0;
  virtual void centerMapAtPosition(double lat, double lon) = 0;
  virtual void centerMapAtPositionWithMark(double lat, double lon) = 0;
  virtual int32_t isPositionOnMap(double lat, double lon) = 0;  // 0: on no loaded map
  virtual void findMapAtPosition(double lat, double lon) = 0;
  virtual int32_t createWaypoint(const OziWaypoint& wp) = 0;  // the new waypoint's number
};

#ifdef _WIN32
inline constexpr const char* kOziLibraryName = "OziAPI.dll";
#else
inline constexpr const char* kOziLibraryName = "libOziAPI.so";
#endif

// The real library, from the program's folder or the system's library path;
// nullptr when it cannot be found or lacks any of the exports.
std::unique_ptr<OziApi> LoadOziApi();
// The same for one file (a path, or a bare name the system looks up).
std::unique_ptr<OziApi> LoadOziApiFile(const std::string& path);

// Word size (32 or 64) of the program a library is built for, from the first
// bytes of its file (a Windows DLL or an ELF shared object); 0 for neither.
int LibraryWordBits(std::string_view head);
// Whether the places LoadOziApi looks hold, first, an API library of 32 bits
// while this program is a 64-bit one, which can never load it.
bool OnlyA32BitOziApiFound();

// Records every call for tests; answers are set by the test.
class RecordingOzi : public OziApi {
public:
  struct Call {
    std::string name;
    std::vector<double> numbers;
    std::string text;
  };
  std::vector<Call> calls;
  int32_t findOziResult = 0;
  int32_t onMapResult = 1;
  int32_t nextWaypoint = 1;

  std::string getApiVersion() override;
  std::string getVersion() override;
  int32_t findOzi() override;
  void closeApi() override;
  void showAllTracks() override;
  void showTrack(int32_t track) override;
  void createTrackPoint(int32_t track, int32_t code, double lat, double lon, double altitudeFt,
                        double oleDate) override;
  void centerMapAtPosition(double lat, double lon) override;
  void centerMapAtPositionWithMark(double lat, double lon) override;
  int32_t isPositionOnMap(double lat, double lon) override;
  void findMapAtPosition(double lat, double lon) override;
  int32_t createWaypoint(const OziWaypoint& wp) override;
};

}  // namespace sondrex
