#pragma once
// The transducer-offset diagram on the echogram picture: a plan view and a
// stern view of the boat with the GPS antenna and the transducer. Worked out
// as drawing steps in the picture's scale units, so that it can be checked
// without pixels.
#include <cstdint>
#include <string>
#include <vector>

namespace sondrex {

class Surface;

// Windows colour values (0xBBGGRR).
constexpr uint32_t kWinBlack = 0x000000;
constexpr uint32_t kWinRed = 0x0000FF;
constexpr uint32_t kWinBlue = 0xFF0000;

struct DiagramPoint {
  int x = 0;
  int y = 0;
  bool operator==(const DiagramPoint&) const = default;
};

struct DiagramOp {
  enum Kind { Line, Circle, Text } kind = Line;
  uint32_t colour = kWinBlack;
  DiagramPoint a;   // line start, circle centre, text top left
  DiagramPoint b;   // line end
  int radius = 0;
  std::string text;
};

struct OffsetDiagram {
  int dx = 0;  // scale units, at most 128
  int dy = 0;  // scale units, 0..128
  DiagramPoint gps;
  DiagramPoint ducer;
  std::vector<DiagramOp> ops;  // in drawing order
};

// Scale units of the echogram picture while the diagram is shown.
constexpr int kDiagramScale = 512;

// acrossM: transducer to starboard (negative: port); alongM: ahead (negative:
// behind), both in metres. ducerWord and ducerWidth come with the language.
OffsetDiagram BuildOffsetDiagram(float acrossM, float alongM, const std::string& ducerWord, int ducerWidth);

// Draws the diagram's steps on a surface in its scale (set by the caller).
void DrawOffsetDiagram(Surface& surface, const OffsetDiagram& diagram);

// Scale units per metre of offset, rounded with ties to even and limited to
// 128 above. Very large or non-finite offsets are held to a drawable range.
int OffsetToUnits(double metres);

}  // namespace sondrex
