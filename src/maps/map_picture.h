#pragma once
// The map as a picture: depth colour ramp, contour lines, scale bar and legend.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "maps/map_grid.h"

namespace sondrex::maps {

struct Polyline {
  double depthM = 0;
  std::vector<double> x, y;  // grid metres (easting, northing)
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows top down, 3 bytes a pixel
  int mapWidth = 0;          // the legend panel lies right of this column
  double metresPerPixel = 0;
  double scaleBarM = 0;      // length the scale bar shows
};

// Longest side of the map part of the picture, in pixels.
inline constexpr int kPictureMaxSide = 2000;

// `shore`: rings in grid metres drawn over the map (may be empty).
Picture RenderPicture(const GridPlan& plan, const std::vector<float>& depths, const std::vector<Polyline>& contours,
                      const std::vector<std::vector<std::pair<double, double>>>& shore, double intervalM);

// The colour of a depth between the shallowest and deepest of the map.
void DepthColour(double depthM, double minM, double maxM, uint8_t rgb[3]);

// A round length (1, 2 or 5 times a power of ten) not above `limitM`.
double RoundLengthM(double limitM);

}  // namespace sondrex::maps
