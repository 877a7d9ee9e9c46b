#include "maps/map_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "maps/canvas.h"

namespace sondrex::maps {

namespace {

std::string Number(double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, std::abs(v - std::round(v)) < 1e-9 ? 0 : 1);
  return std::string(buf, r.ptr);
}

}  // namespace

void DepthColour(double depthM, double minM, double maxM, uint8_t rgb[3]) {
  // Shallow water light, deep water dark blue.
  static const double stops[][3] = {{222, 245, 255}, {120, 198, 235}, {45, 130, 200}, {15, 60, 140}, {5, 25, 80}};
  constexpr int kLast = 4;
  double t = maxM > minM ? (depthM - minM) / (maxM - minM) : 0;
  t = std::clamp(t, 0.0, 1.0) * kLast;
  const int i = std::min(static_cast<int>(t), kLast - 1);
  const double f = t - i;
  for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>(std::lround(stops[i][k] + (stops[i + 1][k] - stops[i][k]) * f));
}

double RoundLengthM(double limitM) {
  if (limitM <= 0) return 0;
  const double p = std::pow(10.0, std::floor(std::log10(limitM)));
  for (double m : {5.0, 2.0, 1.0})
    if (m * p <= limitM) return m * p;
  return p;
}

Picture RenderPicture(const GridPlan& plan, const std::vector<float>& depths, const std::vector<Polyline>& contours,
                      double intervalM) {
  Picture pic;
  const int64_t side = std::max(plan.width, plan.height);
  // Small grids are enlarged so that the legend's text stays readable beside them.
  double cellsPerPixel = 1;
  if (side > kPictureMaxSide) cellsPerPixel = static_cast<double>(side) / kPictureMaxSide;
  else if (side < 600) cellsPerPixel = 1.0 / std::floor(600.0 / static_cast<double>(side));
  pic.metresPerPixel = plan.cellM * cellsPerPixel;
  pic.mapWidth = std::max(1, static_cast<int>(std::ceil(plan.width / cellsPerPixel)));
  const int mapHeight = std::max(1, static_cast<int>(std::ceil(plan.height / cellsPerPixel)));
  constexpr int kLegend = 130;
  pic.width = pic.mapWidth + kLegend;
  pic.height = std::max(mapHeight, 260);
  pic.rgb.assign(static_cast<size_t>(pic.width) * pic.height * 3, 255);
  Canvas canvas(pic.rgb.data(), pic.width, pic.height, 3);

  double minD = 0, maxD = 0;
  bool any = false;
  for (float d : depths) {
    if (d == kNoDepth) continue;
    if (!any) minD = maxD = d, any = true;
    minD = std::min<double>(minD, d);
    maxD = std::max<double>(maxD, d);
  }
  const uint8_t empty[3] = {240, 240, 236};
  for (int py = 0; py < mapHeight; ++py) {
    const auto row = std::min<int64_t>(plan.height - 1, static_cast<int64_t>((py + 0.5) * cellsPerPixel));
    for (int px = 0; px < pic.mapWidth; ++px) {
      const auto col = std::min<int64_t>(plan.width - 1, static_cast<int64_t>((px + 0.5) * cellsPerPixel));
      const float d = depths[static_cast<size_t>(row * plan.width + col)];
      uint8_t c[3];
      if (d == kNoDepth) std::copy(empty, empty + 3, c);
      else DepthColour(d, minD, maxD, c);
      canvas.pixel(px, py, c);
    }
  }
  const uint8_t ink[3] = {30, 30, 30};
  for (const Polyline& l : contours)
    for (size_t i = 1; i < l.x.size(); ++i)
      canvas.line((l.x[i - 1] - plan.westM) / pic.metresPerPixel, (plan.northM - l.y[i - 1]) / pic.metresPerPixel,
                  (l.x[i] - plan.westM) / pic.metresPerPixel, (plan.northM - l.y[i]) / pic.metresPerPixel, ink);

  // Scale bar at the bottom left, a quarter of the map wide at most.
  const uint8_t white[3] = {255, 255, 255};
  pic.scaleBarM = RoundLengthM(pic.mapWidth * pic.metresPerPixel / 4);
  const int barPx = std::max(1, static_cast<int>(std::lround(pic.scaleBarM / pic.metresPerPixel)));
  const std::string barText = pic.scaleBarM >= 1000 ? Number(pic.scaleBarM / 1000) + " km" : Number(pic.scaleBarM) + " m";
  const int y0 = mapHeight - 40;
  canvas.box(4, y0 - 4, 16 + std::max(barPx, static_cast<int>(barText.size()) * 12) + 8, mapHeight - 4, white);
  canvas.box(12, y0 + 18, 12 + barPx, y0 + 24, ink);
  canvas.box(12, y0 + 12, 14, y0 + 24, ink);
  canvas.box(12 + barPx - 2, y0 + 12, 12 + barPx, y0 + 24, ink);
  canvas.text(12, y0, barText, ink);

  // Legend: depth bands in steps of the contour interval (at most ten of them).
  const int lx = pic.mapWidth + 12;
  canvas.text(lx, 10, "m", ink);
  double step = intervalM > 0 ? intervalM : 1;
  while (any && (maxD - minD) / step > 10) step *= 2;
  int ly = 34;
  for (double d = any ? std::floor(minD / step) * step : 0; any && d <= maxD + 1e-9 && ly < pic.height - 20; d += step) {
    uint8_t c[3];
    DepthColour(d, minD, maxD, c);
    canvas.box(lx, ly, lx + 28, ly + 18, c);
    canvas.line(lx, ly, lx + 27, ly, ink);
    canvas.line(lx, ly + 17, lx + 27, ly + 17, ink);
    canvas.line(lx, ly, lx, ly + 17, ink);
    canvas.line(lx + 27, ly, lx + 27, ly + 17, ink);
    canvas.text(lx + 36, ly + 2, Number(d), ink);
    ly += 24;
  }
  return pic;
}

}  // namespace sondrex::maps
