#pragma once
// The shoreline of a map: where the water ends. Cells on land get no depth,
// so no contour runs over it.
#include <string>
#include <utility>
#include <vector>

#include "maps/map_grid.h"

namespace sondrex::maps {

using Ring = std::vector<std::pair<double, double>>;  // easting, northing (m)

// Every polygon ring and every line (a GPX track, a KML path) of every layer
// of a file OGR reads, in the metres of UTM `epsg`; lines are taken as closed.
// False with the reason when the file cannot be read or holds neither.
bool ReadShore(const std::string& path, int epsg, std::vector<Ring>& rings, std::string& error);

// Keeps depths only in cells whose centre lies in the water: inside an odd
// number of rings, or outside when the rings enclose land (most of the
// points then lie outside them, as for an island's shore given alone).
// Returns the cells that lost their depth.
size_t MaskLand(const GridPlan& plan, const std::vector<Ring>& rings, const ProjectedPoints& points,
                std::vector<float>& depths);

}  // namespace sondrex::maps
