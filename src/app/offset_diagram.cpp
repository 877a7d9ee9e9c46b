/*
 * Turns two offsets in metres into a list of drawing steps and replays that list on a surface.
 * BuildOffsetDiagram converts the offsets with OffsetToUnits, places the two marks about the
 * centre of the square and appends lines, circles and labels around fixed hull outlines.
 * DrawOffsetDiagram then walks the steps in list order and converts their colours. Nothing is kept
 * between calls.
 */
#include "app/offset_diagram.h"

#include <algorithm>
#include <cmath>

#include "core/surface.h"

namespace sondrex {

namespace {
// 2 m give 25 units; the limit of 128 is reached at 10.24 m, which puts a mark at 128 or 384,
// level with the hull's sides.
constexpr double kUnitsPerMetre = 12.5;
constexpr int kUpperLimit = 128;
// No lower limit is drawn, but coordinates stay far inside 16-bit range.
constexpr int kLowerHold = -10000;
constexpr int kCircleRadius = 8;

Rgb FromWinColour(uint32_t bgr) {
  // The lowest byte is red: 0xFF0000 becomes {0, 0, 255}, which is blue.
  return {static_cast<uint8_t>(bgr & 0xFF), static_cast<uint8_t>((bgr >> 8) & 0xFF),
          static_cast<uint8_t>((bgr >> 16) & 0xFF)};
}

DiagramOp Line(int x1, int y1, int x2, int y2, uint32_t colour = kWinBlack) {
  DiagramOp op;
  op.kind = DiagramOp::Line;
  op.colour = colour;
  op.a = {x1, y1};
  op.b = {x2, y2};
  return op;
}

DiagramOp Circle(int x, int y, uint32_t colour) {
  DiagramOp op;
  op.kind = DiagramOp::Circle;
  op.colour = colour;
  op.a = {x, y};
  op.radius = kCircleRadius;
  return op;
}

DiagramOp Text(int x, int y, std::string text, uint32_t colour) {
  DiagramOp op;
  op.kind = DiagramOp::Text;
  op.colour = colour;
  op.a = {x, y};
  op.text = std::move(text);
  return op;
}
}  // namespace

int OffsetToUnits(double metres) {
  // NaN would pass through the clamp, and casting it to int is undefined. Infinities also end as
  // 0, not at a limit.
  if (!std::isfinite(metres)) return 0;
  // 1 m is 12.5 units and gives 12; 3 m are 37.5 and give 38.
  const double units = std::nearbyint(metres * kUnitsPerMetre);  // ties to even
  // Limited while still a double, since a huge value would overflow the cast.
  return static_cast<int>(std::clamp(units, double(kLowerHold), double(kUpperLimit)));
}

OffsetDiagram BuildOffsetDiagram(float acrossM, float alongM, const std::string& ducerWord, int ducerWidth) {
  OffsetDiagram d;
  d.dx = OffsetToUnits(acrossM);
  // Only the distance; the sign of alongM decides below which mark moves up.
  d.dy = std::max(0, OffsetToUnits(std::fabs(static_cast<double>(alongM))));
  const int mid = kDiagramScale / 2;
  const bool ducerAhead = alongM > 0;
  // For 2 m across and -4 m along, dx is 25 and dy 50: the transducer stays on the centre line at
  // {281, 256} and the antenna moves up to {231, 206}.
  d.ducer = {mid + d.dx, ducerAhead ? mid - d.dy : mid};
  d.gps = {mid - d.dx, ducerAhead ? mid : mid - d.dy};
  const DiagramPoint g = d.gps, t = d.ducer;

  // Plan view of the boat, bow up.
  d.ops.push_back(Line(128, 250, 384, 250));
  d.ops.push_back(Line(128, 250, 128, 120));
  d.ops.push_back(Line(384, 250, 384, 120));
  d.ops.push_back(Line(128, 120, 256, 50));
  d.ops.push_back(Line(384, 120, 256, 50));

  // With both offsets 0 the circles would coincide; the shift puts red at 253 beside blue at 256.
  // Negative dx is shifted too.
  d.ops.push_back(Circle(d.dx < 3 ? g.x - 3 : g.x, g.y, kWinRed));
  d.ops.push_back(Circle(t.x, t.y, kWinBlue));
  d.ops.push_back(Text(d.dx > 0 ? g.x - 65 : g.x + 15, g.y - 5, "GPS", kWinRed));
  // ducerWidth is added as it stands, so a label left of its mark needs a negative value.
  d.ops.push_back(Text(d.dx > 0 ? t.x + 15 : t.x + ducerWidth, t.y - 5, ducerWord, kWinBlue));

  // Stern view with the transducer's beam.
  d.ops.push_back(Line(128, 320, 384, 320));
  d.ops.push_back(Line(384, 320, 384, 370));
  d.ops.push_back(Line(128, 320, 128, 370));
  d.ops.push_back(Line(128, 370, 256, 400));
  d.ops.push_back(Line(384, 370, 256, 400));
  // Seen from astern, only the offset across counts: heights are fixed and dy plays no part.
  d.ops.push_back(Circle(g.x, 316, kWinRed));
  d.ops.push_back(Circle(t.x, 370, kWinBlue));
  d.ops.push_back(Line(t.x, 370, 32, 470, kWinBlue));
  d.ops.push_back(Line(t.x, 370, 480, 470, kWinBlue));
  return d;
}

void DrawOffsetDiagram(Surface& surface, const OffsetDiagram& diagram) {
  for (const DiagramOp& op : diagram.ops) {
    const Rgb c = FromWinColour(op.colour);
    switch (op.kind) {
      case DiagramOp::Line: surface.line(op.a.x, op.a.y, op.b.x, op.b.y, c); break;
      case DiagramOp::Circle: surface.circle(op.a.x, op.a.y, op.radius, c); break;
      case DiagramOp::Text: surface.text(op.a.x, op.a.y, op.text, c); break;
    }
  }
}

}  // namespace sondrex
