#pragma once
// The boat's track for laying sidescan scans: which logged angle turns the
// scans, that angle and the positions smoothed over a few seconds, and the
// positions between two fixes taken along the track by time.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sondrex::maps {

// What the first walk keeps of a scan's navigation.
struct ScanNav {
  bool fix = false;              // a position: grid 0, 0 is a sounder without one
  int32_t elapsedMs = 0;
  int32_t gridE = 0, gridN = 0;  // Lowrance grid metres, as logged (whole units)
  float headingRad = 0, courseRad = 0;
};

// The logged angle that turns a recording's scans.
enum class Bearing { Heading, Course };

// The heading when `useHeading` asks for it, unless the recording has no
// compass: its heading is missing, 0 at every scan, or another constant
// while its course changes. Then, and without `useHeading`, the course.
Bearing ChooseBearing(const std::vector<ScanNav>& scans, size_t begin, size_t end, bool useHeading);

// Stretches of scans [first, second) with fixes and no pause in time longer
// than kTrackGapS: nothing is smoothed or interpolated across their ends.
inline constexpr double kTrackGapS = 2.0;
std::vector<std::pair<size_t, size_t>> TrackStretches(const std::vector<ScanNav>& scans, size_t begin, size_t end);

// Angles and positions are averaged over this many seconds around a scan.
inline constexpr double kTrackSmoothS = 3.0;

// The chosen angle of every scan of the stretch, radians clockwise from
// north, as its mean direction over kTrackSmoothS: out[i] for scans[i].
void SmoothBearings(const std::vector<ScanNav>& scans, std::pair<size_t, size_t> stretch, Bearing bearing,
                    std::vector<double>& out);

// Positions in metres of a projected frame of the scans `pass` (indexes into
// scans, in time order), as placed from their whole-unit grid positions;
// replaced by the track: for each coordinate, a run of scans sharing its
// whole grid unit lay there at the run's middle time, the scans between
// those times lie on the line between them by their own time, and the
// result is averaged over
// kTrackSmoothS (a window that stays symmetric at the stretch's ends, so a
// straight run keeps its speed).
void SmoothTrack(const std::vector<ScanNav>& scans, const std::vector<size_t>& pass, std::vector<double>& x,
                 std::vector<double>& y);

}  // namespace sondrex::maps
