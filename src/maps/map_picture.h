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
  int textScale = 2;         // pixels a glyph dot: text, legend and arrow grow with the picture
  double bandM = 1;          // depth step of the colours, from 0 m
};

// Cells without depth: grey, hatched, unlike any water colour.
inline constexpr uint8_t kNoDataRgb[3] = {200, 200, 200};
inline constexpr uint8_t kNoDataHatchRgb[3] = {165, 165, 165};

// Longest side of the map part of the picture, in pixels.
inline constexpr int kPictureMaxSide = 2000;

// Land from a shoreline: unlike water and unlike no data.
inline constexpr uint8_t kLandRgb[3] = {214, 200, 160};

// `shore`: rings in grid metres drawn over the map (may be empty); `land`
// the cells on land (empty: none); `title` a line along the top (empty: none).
Picture RenderPicture(const GridPlan& plan, const std::vector<float>& depths, const std::vector<Polyline>& contours,
                      const std::vector<std::vector<std::pair<double, double>>>& shore, double intervalM,
                      const std::vector<bool>& land = {}, const std::string& title = {});

// A legend row: its swatch and what it stands for.
struct LegendRow {
  uint8_t rgb[3] = {0, 0, 0};
  std::string label;
};

// A layer's picture in flat bands: band k from fromValues[k] up to the next
// band's value, drawn as rows[k]; the heading above the swatches.
struct LayerLegend {
  std::string heading;
  std::vector<double> fromValues;
  std::vector<LegendRow> rows;
};

// The same frame as the depth map's (north arrow, scale bar, shore, no
// data hatched, legend at the right) for another gridded value.
Picture RenderLayerPicture(const GridPlan& plan, const std::vector<float>& values, const LayerLegend& legend,
                           const std::vector<std::vector<std::pair<double, double>>>& shore,
                           const std::vector<bool>& land = {});

// Colour bands of the picture: the contour interval, doubled until there
// are no more than this many from 0 m to the deepest depth.
inline constexpr int kBandsAtMost = 12;

// The colour of a depth: one flat colour per band of `bandM` from 0 m, the
// shallowest light, deeper ones darker; band `lastBand` (the map's deepest)
// dark blue when the map has kBandsAtMost bands.
void DepthColour(double depthM, double bandM, int lastBand, uint8_t rgb[3]);

// The legend row of the deepest band, open below: "over 10 m".
std::string OverLevelText(double fromM);

// A round length (1, 2 or 5 times a power of ten) not above `limitM`.
double RoundLengthM(double limitM);

}  // namespace sondrex::maps
