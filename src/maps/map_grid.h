#pragma once
// The metric frame of a map (UTM zone of the data's centre), the grid's extent
// and memory limit, and the depth grid. Every map-like output starts here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "maps/map_sources.h"

namespace sondrex::maps {

// Regular 6-degree zone of a longitude (degrees), 1..60.
int UtmZoneOf(double lonDeg);
// EPSG code of WGS 84 / UTM: 326zz north of the equator, 327zz south (false
// northing 10,000 km).
int UtmEpsgFor(double centreLatDeg, double centreLonDeg);

// Middle of the points' latitude/longitude box, longitude in -180..180. The
// box is taken on the side of the 180° meridian where it is narrower, so a
// water across the meridian is centred on it, not half a world away.
void CentreOf(const std::vector<DepthPoint>& points, double& latDeg, double& lonDeg);

// Metres on WGS 84 of a degree of longitude (east) and of latitude (north) at a latitude.
void MetresPerDegree(double latDeg, double& eastM, double& northM);

struct ProjectedPoints {
  int epsg = 0;
  std::vector<double> x, y, depth;  // metres: easting, northing, depth down
};

// Projects into the UTM zone of the points' centre (CentreOf). Returns false
// when the transformation fails.
bool ProjectPoints(const std::vector<DepthPoint>& points, ProjectedPoints& out);

// Grid cells are `cellM` squares; row 0 lies north. The extent is the points'
// box grown by the reach, so every cell within reach of a point is inside.
struct GridPlan {
  double westM = 0, northM = 0;  // outer corner of cell (0, 0)
  double cellM = 2;
  int64_t width = 0, height = 0;  // 0 when the extent does not fit (fits() false)
  double cellCount = 0;           // width x height, also beyond any integer (infinite for an unbounded extent)
  int64_t maxCells = 0;           // the most cells the plan may hold
  int64_t cells() const { return width * height; }
  bool fits() const;
  double centreX(int64_t col) const { return westM + (static_cast<double>(col) + 0.5) * cellM; }
  double centreY(int64_t row) const { return northM - (static_cast<double>(row) + 0.5) * cellM; }
};
// Largest grid held in memory: the four bands and the picture's copies take
// some 30 bytes a cell, about 1.2 GB at this size.
inline constexpr int64_t kMaxGridCells = 40'000'000;

GridPlan PlanGrid(const ProjectedPoints& points, double cellM, double reachM, int64_t maxCells = kMaxGridCells);

// The smallest round cell (two significant digits, metres) at which the
// points' extent fits maxCells; 0 when none does (the reach alone makes
// the extent unbounded).
double CellThatFitsM(const ProjectedPoints& points, double cellM, double reachM, int64_t maxCells = kMaxGridCells);

inline constexpr float kNoDepth = -9999.0f;

// Progress 0..1; returns false to stop.
using Progress = std::function<bool(double fraction)>;

}  // namespace sondrex::maps
