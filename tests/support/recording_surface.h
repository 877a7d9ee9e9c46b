/*
 * Turns the calls that would change a picture into entries of ops, one text each, for a test to
 * compare. Questions about scale and text size leave no entry: they are answered from the last
 * setScale, 1 by 1 before it, and from the letter sizes the test sets.
 */
#pragma once
// A drawing surface that keeps every operation, in order, as a short text
// ("line 0,80 20,80 #000000"), so tests read what was drawn without pixels.
#include <cstdio>
#include <string>
#include <vector>

#include "core/surface.h"

namespace sondrex::test {

inline std::string ColourText(Rgb c) {
  char b[8];
  std::snprintf(b, sizeof b, "#%02x%02x%02x", c.r, c.g, c.b);
  return b;
}

class RecordingSurface : public Surface {
public:
  void setScale(double width, double height) override {
    scaleW_ = width;
    scaleH_ = height;
    add("scale " + Num(width) + "," + Num(height));
  }
  double scaleWidth() const override { return scaleW_; }
  double scaleHeight() const override { return scaleH_; }
  void clear() override { add("clear"); }
  void line(double x1, double y1, double x2, double y2, Rgb c) override {
    add("line " + Num(x1) + "," + Num(y1) + " " + Num(x2) + "," + Num(y2) + " " + ColourText(c));
  }
  void point(double x, double y, Rgb c) override { add("point " + Num(x) + "," + Num(y) + " " + ColourText(c)); }
  void circle(double x, double y, double r, Rgb c) override {
    add("circle " + Num(x) + "," + Num(y) + " r" + Num(r) + " " + ColourText(c));
  }
  void text(double x, double y, std::string_view t, Rgb c) override {
    add("text " + Num(x) + "," + Num(y) + " " + ColourText(c) + " " + std::string(t));
  }
  // Counts bytes, not letters, so a letter of two bytes in UTF-8 takes the room of two.
  double textWidth(std::string_view t) const override { return letterWidth * static_cast<double>(t.size()); }
  double textHeight() const override { return letterHeight; }
  void scrollLeft(int pixels) override { add("scroll " + std::to_string(pixels)); }
  // No file is written; the entry in ops is the only trace, and the caller is told it worked.
  bool saveBitmap(const std::string& path) override {
    add("save " + path);
    return true;
  }

  std::vector<std::string> ops;
  // The room of one letter, in scale units; 0: texts take no room.
  double letterWidth = 0, letterHeight = 0;

  // %g drops trailing zeros and keeps six significant digits: 80.0 gives "80", 0.25 gives "0.25",
  // but 1234567 gives "1.23457e+06".
  static std::string Num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }

private:
  void add(std::string op) { ops.push_back(std::move(op)); }
  double scaleW_ = 1, scaleH_ = 1;
};

}  // namespace sondrex::test
