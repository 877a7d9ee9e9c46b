#pragma once
// A water-level gauge series and the reduction of depths to one datum level:
// a depth sounded while the water stood at level L(t) is that much deeper
// than at the datum, so depth at datum = depth sounded - (L(t) - datum).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maps/map_sources.h"

namespace sondrex::maps {

struct LevelSeries {
  std::vector<double> timeS;   // seconds since 1970-01-01 UTC, ascending
  std::vector<double> levelM;  // water level at that time, metres up
  double lowestM() const;
  double firstS() const { return timeS.front(); }
  double lastS() const { return timeS.back(); }
};

// "time,level" lines (";" or tab also separate; "," may be the level's
// decimal point after a ";" or tab); the first line may be a header. Times
// as ParseIsoDateTime reads them. Rows are sorted by time; two rows of one
// time are refused. Empty on success, else why, with its 1-based line.
std::string ParseLevelSeries(std::string_view text, LevelSeries& out);

// The level at `timeS`, linear between the rows around it; nullopt outside
// the series' time range (never extrapolated).
std::optional<double> LevelAtM(const LevelSeries& series, double timeS);

// What is added to a depth sounded at `levelM` to give the depth at `datumM`.
inline double DatumCorrectionM(double levelM, double datumM) { return datumM - levelM; }

// What the series did to each source.
struct DatumReduction {
  std::vector<bool> reduced;             // its depths were reduced (a source with FILE@OFFSET is left alone)
  std::vector<double> meanCorrectionM;   // the mean of what was added to its depths
  std::vector<size_t> outside;           // its points left out: dated outside the series' time range
  std::vector<size_t> firstOutside;      // the first of them, counted from 1 in the source
};

// Reduces every source without its own offset to the datum, point by point,
// and leaves out points dated outside the series (ends, where each source's
// points end, follow). Empty, or the path of a source whose points carry no
// time (nothing is changed then).
std::string ReduceToDatum(const LevelSeries& series, double datumM, const std::vector<MapSource>& sources,
                          std::vector<DepthPoint>& points, std::vector<size_t>& ends, DatumReduction& out);

}  // namespace sondrex::maps
