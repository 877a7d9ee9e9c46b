#pragma once
// One surface from many trips: the points of every trip summed up cell by
// cell, then the trips of a cell merged so that a trip that passed a cell a
// thousand times counts once, and one that disagrees with the others there is
// left out. Any value a point carries can be merged so (depth in m, positive
// down; or a hardness); the spreads are in the value's own unit.
#include <cstdint>
#include <vector>

#include "maps/map_grid.h"

namespace sondrex::maps {

// The median absolute deviation times this estimates a normal spread's sigma.
inline constexpr double kMadToSigma = 1.4826;

// One trip's points in one grid cell.
struct TripCell {
  int64_t cell = 0;     // row * plan.width + col
  uint32_t trip = 0;    // index of the trip (the source)
  uint32_t points = 0;  // its points in the cell
  double median = 0;    // median of their values
  double spread = 0;    // kMadToSigma x their median absolute deviation; 0 for one point
  double sumX = 0, sumY = 0;  // metres: the points' positions summed, for the cell's mean position
};

// The cells of every trip; tripEnds[t] is where trip t's points end in x, y
// and value. Sorted by cell, then trip. The same for any thread count.
std::vector<TripCell> TripCells(const std::vector<double>& x, const std::vector<double>& y,
                                const std::vector<double>& value, const std::vector<size_t>& tripEnds,
                                const GridPlan& plan, unsigned threads);

struct MergeRule {
  double outlierSpreads = 3;  // a trip further than this many spreads from the cell's median is left out
  // The least spread the test takes (the value's unit), so trips that agree
  // to the centimetre do not make every small difference an outlier.
  double spreadFloor = 0.1;
};

struct MergedCell {
  int64_t cell = 0;
  double x = 0, y = 0;  // metres: mean position of the kept trips' points
  double value = 0;     // median of the kept trips' medians
  double spread = 0;    // kMadToSigma x their MAD; the one trip's own spread where one is kept
  uint32_t trips = 0;   // trips kept
  uint32_t leftOut = 0; // trips left out as outliers
  uint32_t contributor = 0;  // the kept trip whose median is nearest the cell's (the lower index on a tie)
};

// Merges the trips of each cell; tripOffset[t] is added to trip t's medians
// first (empty: none). leftOutByTrip[t] counts the cells trip t was left out of.
std::vector<MergedCell> MergeTrips(const std::vector<TripCell>& cells, const std::vector<double>& tripOffset,
                                   const MergeRule& rule, std::vector<size_t>& leftOutByTrip);

// Median of the values (reordered); the mean of the two middle ones for an even count.
double MedianOf(std::vector<double>& values);

}  // namespace sondrex::maps
