#pragma once
// The drawing surface of the echogram pictures: positions in the picture's
// scale units (origin top left, y downward), colours as RGB. The window draws
// on Qt images, the command line on off-screen ones, tests on a recorder.
#include <cstdint>
#include <string>
#include <string_view>

namespace sondrex {

enum class Picture { ECHO, SMPL, METR, CRS, HED, BMP };
inline constexpr int kPictureCount = 6;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  constexpr bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kLightGrey{200, 200, 200};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb Grey(uint8_t g) { return {g, g, g}; }

// Size in pixels of each picture as the window shows it; the command line's
// off-screen pictures have the same, so snapshots match. BMP holds ECHO,
// SMPL and METR side by side.
struct PicturePixels {
  int width, height;
};
constexpr PicturePixels PictureSize(Picture p) {
  switch (p) {
    case Picture::ECHO: return {227, 420};
    case Picture::SMPL: return {152, 420};
    case Picture::METR: return {26, 420};
    case Picture::CRS:
    case Picture::HED: return {40, 40};
    case Picture::BMP: return {419, 420};
  }
  return {1, 1};
}

class Surface {
public:
  virtual ~Surface() = default;

  // Scale units across and down; a size of 0 or less keeps the pixels.
  virtual void setScale(double width, double height) = 0;
  virtual double scaleWidth() const = 0;
  virtual double scaleHeight() const = 0;
  // White all over.
  virtual void clear() = 0;
  // One-pixel lines and points; nothing is drawn outside the picture.
  virtual void line(double x1, double y1, double x2, double y2, Rgb colour) = 0;
  virtual void point(double x, double y, Rgb colour) = 0;
  // A circle outline; the radius is taken along the horizontal scale.
  virtual void circle(double x, double y, double radius, Rgb colour) = 0;
  // Text with its top left corner at the position.
  virtual void text(double x, double y, std::string_view utf8, Rgb colour) = 0;
  // The room a text takes as drawn, in scale units; 0 where the surface draws no letters.
  virtual double textWidth(std::string_view) const { return 0; }
  virtual double textHeight() const { return 0; }
  // Block copy of the picture onto itself, `pixels` screen pixels to the
  // left; the rightmost columns keep what they held.
  virtual void scrollLeft(int pixels) = 0;
  // Saves the picture as a Windows bitmap; false when it cannot be written.
  virtual bool saveBitmap(const std::string& path) = 0;
};

}  // namespace sondrex
