#pragma once
// Polish-format map (MP) of depth points: one POI per selected point.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sondrex {

// The CSV-log header names the Lowrance type set and other levels. The depth
// map's is the NMEA-log one with levels of at most 24 bits: a map compiler
// drops finer levels, and the lines on them, for a Garmin unit.
enum class MpHeaderForm { CsvLog, NmeaLog, DepthMap };

// The header block, ending with its empty line.
std::string MpHeader(std::string_view name, MpHeaderForm form);

// One POI record, preceded by its empty line, appended to out.
void AppendMpPoi(std::string& out, std::string_view type, std::string_view label, std::string_view lat,
                 std::string_view lon);

// POI records gathered while a job reads; the header goes in front at the end.
class MpWriter {
public:
  void addPoi(std::string_view type, std::string_view label, std::string_view lat,
              std::string_view lon);
  // A labelled line at level 0; vertices as (latitude text, longitude text).
  void addPolyline(std::string_view type, std::string_view label,
                   const std::vector<std::pair<std::string, std::string>>& vertices);
  std::string text(std::string_view name, MpHeaderForm form) const;

private:
  std::string records_;
};

// Garmin line type of a depth contour.
inline constexpr const char* kMpDepthContourType = "0x23";

// Type and label of a gap point.
inline constexpr const char* kMpGapType = "0x2900";

}  // namespace sondrex
