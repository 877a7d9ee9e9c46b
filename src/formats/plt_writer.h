#pragma once
// OziExplorer track point file (PLT 2.1): depth as a negative altitude in feet.
#include <cstdint>
#include <string>
#include <string_view>

namespace sondrex {

// The CSV-log job cuts the depth digits to five characters; the NMEA job keeps them.
enum class PltDepthForm { Cut5, Full };

// Digits of the altitude field: "-" and the depth in feet (7 significant digits).
std::string PltAltitudeText(float depthFt, PltDepthForm form);
// dd-Mmm-yy (English month names) and hh:mm:ss of a plain date-time.
std::string PltDateText(int64_t seconds);
std::string PltTimeText(int64_t seconds);
// Field 5 of a point line, the one date OziExplorer reads: days since
// 1899-12-30 with 7 decimals ("43586.4253588" for 2019-05-01 10:12:31).
std::string PltOleDateText(int64_t seconds);
// Lines 1 to 6, each ending in CR LF. The description comes in the file's code
// page; its "," are written as byte 209, the format's stand-in, so that the
// track line keeps its eight fields.
std::string PltHeader(std::string_view description, int32_t pointCount);
// One point line with its CR LF, appended to out.
void AppendPltPoint(std::string& out, std::string_view lat, std::string_view lon, int segmentCode,
                    float depthFt, int64_t seconds, PltDepthForm form);

// The track of a job: point lines gathered while it reads, the header put in
// front at the end, when the count is known.
class PltWriter {
public:
  explicit PltWriter(PltDepthForm form) : form_(form) {}

  // segmentCode: 1 when the point begins a new segment.
  void addPoint(std::string_view lat, std::string_view lon, int segmentCode, float depthFt,
                int64_t seconds);
  int32_t count() const { return count_; }
  std::string text(std::string_view description) const;

private:
  PltDepthForm form_;
  int32_t count_ = 0;
  std::string points_;
};

}  // namespace sondrex
