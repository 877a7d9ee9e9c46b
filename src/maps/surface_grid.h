#pragma once
// The surface of a map: the merged cells of many trips interpolated over one
// triangulation of them all, so the grid has no seam wherever its rows are
// cut for the threads.
#include <string>
#include <vector>

#include "maps/map_grid.h"
#include "maps/trip_merge.h"

namespace sondrex::maps {

// Cell by cell (row 0 north), kNoDepth where a band has no value.
struct SurfaceBands {
  std::vector<float> value;        // the merged value (depth: m, positive down), linear between merged cells
  std::vector<float> spread;       // its spread (m for depth), linear the same way
  std::vector<float> trips;        // trips that sounded the cell; 0 where the value is interpolated
  std::vector<float> contributor;  // the trip the value follows: the cell's own, else the nearest merged cell's
};

// What the grid did beside the linear interpolation.
struct GridNotes {
  bool onOneLine = false;  // the merged cells lie on one straight line: each cell took the nearest one's value
};

// Cells whose centre lies within `reachM` of one of `points` get values:
// linear over the Delaunay triangulation of `merged`, the nearest merged cell
// within reach and a cell beyond its hull. The same for any thread count.
// Returns false when stopped (error empty) or when the triangulation fails.
bool BuildSurface(const ProjectedPoints& points, const std::vector<MergedCell>& merged, const GridPlan& plan,
                  double reachM, unsigned threads, const Progress& progress, SurfaceBands& bands, GridNotes& notes,
                  std::string& error);

// The whole way for one value a point: the trips' cells (TripCells), their
// merge (MergeTrips, tripOffset added to each trip's values) and the surface.
// `points.depth` holds the value; tripEnds[t] is where trip t's points end.
// leftOutByTrip as MergeTrips counts it.
bool GridTrips(const ProjectedPoints& points, const std::vector<size_t>& tripEnds,
               const std::vector<double>& tripOffset, const GridPlan& plan, double reachM, const MergeRule& rule,
               unsigned threads, const Progress& progress, SurfaceBands& bands, GridNotes& notes,
               std::vector<size_t>& leftOutByTrip, std::string& error);

}  // namespace sondrex::maps
