#pragma once
// Drawing on a pixel buffer for the pictures of the map layer: points, boxes,
// lines and short texts of digits in a small built-in font.
#include <algorithm>
#include <cstdint>
#include <string>

namespace sondrex::maps {

class Canvas {
public:
  // Rows top down, `bands` bytes a pixel: 1 (grey) or 3 (red, green, blue).
  Canvas(uint8_t* pixels, int width, int height, int bands)
      : p_(pixels), width_(width), height_(height), bands_(bands), right_(width), bottom_(height) {}

  // Later drawing stays left of `right` and above `bottom`.
  void clip(int right, int bottom) { right_ = std::min(right, width_), bottom_ = std::min(bottom, height_); }

  // Colours are red, green, blue; a grey buffer takes the first of them.
  void pixel(int x, int y, const uint8_t c[3]) {
    if (x < 0 || y < 0 || x >= right_ || y >= bottom_) return;
    uint8_t* d = p_ + (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * bands_;
    for (int b = 0; b < bands_; ++b) d[b] = c[b];
  }
  void box(int x0, int y0, int x1, int y1, const uint8_t c[3]);
  void line(double x0, double y0, double x1, double y1, const uint8_t c[3]);
  // A one-pixel outline of the box.
  void frame(int x0, int y0, int x1, int y1, const uint8_t c[3]);
  // UTF-8: digits, ".", ",", "-", "+", ":", "%", blanks and the letters of "m", "k",
  // "no data", "N", "soft", "hard", "canopy", "E", "hardness", "biovolume",
  // "bare" and the Sidescan side words (port, starboard, Backbord,
  // Steuerbord, левый/правый борт), `scale` pixels a dot; returns the width
  // drawn.
  int text(int x, int y, const std::string& s, const uint8_t c[3], int scale = kTextScale);
  // Width of a text in pixels at `scale`.
  static int TextWidth(const std::string& s, int scale);

  // Size of the font's characters at the scale texts are drawn unless told.
  static constexpr int kTextScale = 2;
  static constexpr int kCharWidth = 6 * kTextScale;
  static constexpr int kCharHeight = 7 * kTextScale;

private:
  uint8_t* p_;
  int width_, height_, bands_;
  int right_, bottom_;
};

}  // namespace sondrex::maps
