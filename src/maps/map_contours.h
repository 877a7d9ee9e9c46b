#pragma once
// Contours drawn from a lightly smoothed grid: the noise of a flat bottom
// becomes no tangle of lines.
#include <vector>

#include "maps/map_grid.h"
#include "maps/map_picture.h"

namespace sondrex::maps {

// The depths under a Gaussian of `sigmaM` metres, weighted over the cells that
// have a depth; cells without one stay without. sigmaM <= 0 leaves them as they are.
// `progress` is asked between blocks of rows; when it returns false the
// result is empty.
std::vector<float> SmoothedDepths(const GridPlan& plan, const std::vector<float>& depths, double sigmaM,
                                  const Progress& progress = {});

// Closed lines shorter than five cells are noise around a cell or two.
inline constexpr double kShortestRingCells = 5;
void DropShortRings(std::vector<Polyline>& lines, double cellM);

}  // namespace sondrex::maps
