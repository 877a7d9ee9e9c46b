#pragma once
// Pieces shared by the CSV and NMEA log jobs: the source as line elements,
// field reading, the depth accumulator, status texts and the live map link.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/job_context.h"

namespace sondrex::logs {

// The whole source and its line elements. The terminator is the first CR or
// LF of the file; with CR every element loses a leading LF (the rest of a
// CR LF pair), never another character.
struct LogLines {
  std::string text;
  std::vector<std::string_view> lines;
};
// Throws Failure when the source cannot be read.
void ReadLogLines(const std::string& path, LogLines& out);

// ";" when the header holds one, else "," when it holds one, else 0.
char FieldDelimiter(std::string_view header);
void SplitFields(std::string_view line, char delimiter, std::vector<std::string_view>& fields);
// The text up to the first delimiter.
std::string_view FirstField(std::string_view line, char delimiter);

// Numbers as the log holds them ("." as point); Failure 13 when not a number.
double NumberOf(std::string_view text);
float SingleOf(std::string_view text);
// Rounded to a whole number with ties to even; Failure 6 beyond 32 bits.
int32_t WholeOf(double value);
double RoundHalfEven(double x, int decimals);

// The signed depth change since the last selected point: the change rounded
// to millimetres (ties to even) is added in double, only the sum is a float,
// so that -0.04 + -0.01 meets a 5 cm threshold.
float AddDepthChange(float accumulatorM, float depthM, float previousDepthM);

// " p% line i/N dot k"
std::string ProgressText(const JobContext& ctx, int64_t i, int64_t last, int32_t selected);
// " line i - reason..."
std::string LineNoteText(const JobContext& ctx, int64_t i, Msg reason);
// reason + " in line " + i + CR LF, for the report.
std::string ReportLine(const JobContext& ctx, std::string_view reason, int64_t i);

// Coordinates and depths as the outputs write them: "0.5", never ".5".
std::string CoordText(double value);

// The track on the OziExplorer map while `ViewOzi` is ticked; silent while
// the library is absent.
class MapLink {
public:
  explicit MapLink(JobContext& ctx) : ctx_(ctx) {}
  // Before the first line.
  void begin();
  // A selected point; segmentCode 1 also checks that a map covers it.
  void point(int segmentCode, double lat, double lon, float depthFt);

private:
  bool active() const;
  JobContext& ctx_;
};

}  // namespace sondrex::logs
