/*
 * Draws boxes, lines and text into a pixel buffer that the caller supplies. Everything ends in
 * pixel(), which drops whatever lies outside the clip limits, so callers may pass coordinates
 * beyond the picture.
 */
#include "maps/canvas.h"

#include <algorithm>
#include <cmath>

namespace sondrex::maps {

namespace {

// 5x7 glyphs of the few characters the pictures write; bit 4 is the left column.
struct Glyph {
  char c;
  uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x15, 0x15}}, {'k', {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

}  // namespace

void Canvas::box(int x0, int y0, int x1, int y1, const uint8_t c[3]) {
  // The right and bottom edges are excluded: x from 2 to 5 fills columns 2, 3 and 4. Clamping to
  // the buffer spares the loops a long run outside it.
  for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) pixel(x, y, c);
}

void Canvas::line(double x0, double y0, double x1, double y1, const uint8_t c[3]) {
  // Stepping along the longer axis leaves no holes. From (0,0) to (4,2) there are four steps, with
  // rows 0, 0, 1, 1, 2; both ends are drawn, and a line of no length sets one pixel.
  const double steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  const int n = static_cast<int>(std::ceil(steps));
  for (int i = 0; i <= n; ++i) {
    const double t = n == 0 ? 0 : static_cast<double>(i) / n;
    pixel(static_cast<int>(std::floor(x0 + (x1 - x0) * t)), static_cast<int>(std::floor(y0 + (y1 - y0) * t)), c);
  }
}

int Canvas::text(int x, int y, const std::string& s, const uint8_t c[3]) {
  int cx = x;
  for (char ch : s) {
    for (const Glyph& g : kGlyphs) {
      if (g.c != ch) continue;
      for (int r = 0; r < 7; ++r)
        for (int col = 0; col < 5; ++col)
          if (g.rows[r] & (0x10 >> col))
            box(cx + col * kTextScale, y + r * kTextScale, cx + (col + 1) * kTextScale, y + (r + 1) * kTextScale, c);
    }
    // A character without a glyph still advances, leaving a blank.
    cx += kCharWidth;
  }
  return cx - x;
}

}  // namespace sondrex::maps
