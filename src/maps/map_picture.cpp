#include "maps/map_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "maps/canvas.h"

namespace sondrex::maps {

namespace {

// A depth label: up to two decimals, trailing zeros dropped.
std::string LevelText(double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  std::string t(buf, r.ptr);
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  return t == "-0" ? "0" : t;
}

std::string Number(double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, std::abs(v - std::round(v)) < 1e-9 ? 0 : 1);
  return std::string(buf, r.ptr);
}

}  // namespace

void DepthColour(double depthM, double bandM, int lastBand, uint8_t rgb[3]) {
  // Shallow water light, deep water dark blue; one flat colour a band.
  static const double stops[][3] = {{222, 245, 255}, {120, 198, 235}, {45, 130, 200}, {15, 60, 140}, {5, 25, 80}};
  constexpr int kLast = 4;
  // The ramp spans twelve bands at least, so that neighbouring bands of a
  // shallow map (noise about one level) differ gently.
  const int band = std::clamp(static_cast<int>(std::floor(depthM / bandM)), 0, std::max(lastBand, 0));
  double t = static_cast<double>(band) / std::max(lastBand, kBandsAtMost - 1);
  t *= kLast;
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

namespace {

const uint8_t kInk[3] = {30, 30, 30}, kWhite[3] = {255, 255, 255};

// The picture's size for the grid, its legend of `legendRows` rows (no data
// included) beside the map: cells per pixel, the text scale and the canvas.
struct Frame {
  double cellsPerPixel = 1;
  int mapHeight = 0;
  int u = 2;
  int legendW = 0, rowH = 0, legendTop = 0;
};

Frame PlanFrame(const GridPlan& plan, int legendRows, Picture& pic) {
  Frame f;
  const int64_t side = std::max(plan.width, plan.height);
  // Small grids are enlarged so that the legend's text stays readable beside them.
  if (side > kPictureMaxSide) f.cellsPerPixel = static_cast<double>(side) / kPictureMaxSide;
  else if (side < 600) f.cellsPerPixel = 1.0 / std::floor(600.0 / static_cast<double>(side));
  pic.metresPerPixel = plan.cellM * f.cellsPerPixel;
  pic.mapWidth = std::max(1, static_cast<int>(std::ceil(plan.width / f.cellsPerPixel)));
  f.mapHeight = std::max(1, static_cast<int>(std::ceil(plan.height / f.cellsPerPixel)));
  // Text, legend, arrow and scale bar grow with the picture: 2 pixels a dot
  // up to 900 pixels, 3 on a 1500-pixel map, 4 at 2000 pixels.
  const int u = f.u = pic.textScale =
      std::max(2, static_cast<int>(std::lround(std::max(pic.mapWidth, f.mapHeight) / 500.0)));
  f.legendW = 90 * u, f.rowH = 12 * u, f.legendTop = 17 * u;
  pic.width = pic.mapWidth + f.legendW;
  pic.height = std::max({f.mapHeight, 130 * u, f.legendTop + legendRows * f.rowH + 6 * u});
  pic.rgb.assign(static_cast<size_t>(pic.width) * pic.height * 3, 255);
  return f;
}

// Every pixel of the map its cell's colour; cells without a value hatched grey.
template <typename Colour>
void PaintCells(Canvas& canvas, const GridPlan& plan, const std::vector<float>& values, const Frame& f,
                const Picture& pic, Colour&& colour, const std::vector<bool>& land = {}) {
  const int u = f.u;
  for (int py = 0; py < f.mapHeight; ++py) {
    const auto row = std::min<int64_t>(plan.height - 1, static_cast<int64_t>((py + 0.5) * f.cellsPerPixel));
    for (int px = 0; px < pic.mapWidth; ++px) {
      const auto col = std::min<int64_t>(plan.width - 1, static_cast<int64_t>((px + 0.5) * f.cellsPerPixel));
      const auto cell = static_cast<size_t>(row * plan.width + col);
      const float d = values[cell];
      uint8_t c[3];
      if (!land.empty() && land[cell]) std::copy_n(kLandRgb, 3, c);
      else if (d == kNoDepth) std::copy_n((px + py) % (4 * u) < u ? kNoDataHatchRgb : kNoDataRgb, 3, c);
      else colour(d, c);
      canvas.pixel(px, py, c);
    }
  }
}

void DrawShore(Canvas& canvas, const GridPlan& plan, const Picture& pic,
               const std::vector<std::vector<std::pair<double, double>>>& shore) {
  const auto px = [&](double x) { return (x - plan.westM) / pic.metresPerPixel; };
  const auto py = [&](double y) { return (plan.northM - y) / pic.metresPerPixel; };
  const uint8_t shoreInk[3] = {120, 80, 20};
  for (const auto& ring : shore)
    for (size_t i = 0; i < ring.size(); ++i) {
      const auto& [x0, y0] = ring[i];
      const auto& [x1, y1] = ring[(i + 1) % ring.size()];
      canvas.line(px(x0), py(y0), px(x1), py(y1), shoreInk);
    }
}

// North arrow at the top left (the grid is north-up), scale bar at the bottom
// left, a quarter of the map wide at most.
void DrawArrowAndScale(Canvas& canvas, const Frame& f, Picture& pic) {
  const int u = f.u, mapHeight = f.mapHeight;
  {
    const int x0 = 4 * u, y0 = 4 * u, cx = x0 + 4 * u;
    canvas.box(x0 - u, y0 - u, x0 + 9 * u, y0 + 21 * u, kWhite);
    canvas.text(x0 + u + u / 2, y0, "N", kInk, u);
    for (int y = 0; y <= 10 * u; ++y) {
      const double half = 4.0 * u * y / (10.0 * u);
      canvas.line(cx - half, y0 + 9 * u + y, cx + half, y0 + 9 * u + y, kInk);
    }
  }
  pic.scaleBarM = RoundLengthM(pic.mapWidth * pic.metresPerPixel / 4);
  const int barPx = std::max(1, static_cast<int>(std::lround(pic.scaleBarM / pic.metresPerPixel)));
  const std::string barText = pic.scaleBarM >= 1000 ? Number(pic.scaleBarM / 1000) + " km" : Number(pic.scaleBarM) + " m";
  // The text (7 dots high) above, the bar's end ticks start 2 dots below it.
  const int y0 = mapHeight - 20 * u;
  canvas.box(2 * u, y0 - 2 * u, 8 * u + std::max(barPx, Canvas::TextWidth(barText, u)) + 4 * u, mapHeight - 2 * u, kWhite);
  canvas.box(6 * u, y0 + 12 * u, 6 * u + barPx, y0 + 15 * u, kInk);
  canvas.box(6 * u, y0 + 9 * u, 7 * u, y0 + 15 * u, kInk);
  canvas.box(6 * u + barPx - u, y0 + 9 * u, 6 * u + barPx, y0 + 15 * u, kInk);
  canvas.text(6 * u, y0, barText, kInk, u);
}

// The legend right of the map: its heading, a swatch a row, then no data.
void DrawLegend(Canvas& canvas, const Frame& f, const Picture& pic, const std::string& heading,
                std::vector<LegendRow> rows, bool land = false) {
  if (land) {
    LegendRow r;
    std::copy_n(kLandRgb, 3, r.rgb);
    r.label = "land";
    rows.push_back(r);
  }
  const int u = f.u;
  canvas.clip(pic.width, pic.height);
  const int lx = pic.mapWidth + 6 * u;
  canvas.text(lx, 5 * u, heading, kInk, u);
  int ly = f.legendTop;
  for (const LegendRow& r : rows) {
    canvas.box(lx, ly, lx + 14 * u, ly + 9 * u, r.rgb);
    canvas.frame(lx, ly, lx + 14 * u, ly + 9 * u, kInk);
    canvas.text(lx + 18 * u, ly + u, r.label, kInk, u);
    ly += f.rowH;
  }
  for (int y = ly; y < ly + 9 * u; ++y)
    for (int x = lx; x < lx + 14 * u; ++x) canvas.pixel(x, y, (x + y) % (4 * u) < u ? kNoDataHatchRgb : kNoDataRgb);
  canvas.frame(lx, ly, lx + 14 * u, ly + 9 * u, kInk);
  canvas.text(lx + 18 * u, ly + u, "no data", kInk, u);
}

}  // namespace

Picture RenderPicture(const GridPlan& plan, const std::vector<float>& depths, const std::vector<Polyline>& contours,
                      const std::vector<std::vector<std::pair<double, double>>>& shore, double intervalM,
                      const std::vector<bool>& land, const std::string& title) {
  Picture pic;
  double maxD = 0;
  bool any = false;
  for (float d : depths) {
    if (d == kNoDepth) continue;
    maxD = any ? std::max<double>(maxD, d) : d;
    any = true;
  }
  // Colour bands of the contour interval from 0 m, doubled until at most twelve.
  pic.bandM = intervalM > 0 ? intervalM : 1;
  while (std::floor(std::max(maxD, 0.0) / pic.bandM) + 1 > kBandsAtMost) pic.bandM *= 2;
  const int lastBand = static_cast<int>(std::floor(std::max(maxD, 0.0) / pic.bandM));

  const bool anyLand = std::find(land.begin(), land.end(), true) != land.end();
  const Frame f = PlanFrame(plan, lastBand + 2 + anyLand, pic);
  const int u = f.u, mapHeight = f.mapHeight;
  Canvas canvas(pic.rgb.data(), pic.width, pic.height, 3);
  PaintCells(
      canvas, plan, depths, f, pic, [&](float d, uint8_t c[3]) { DepthColour(d, pic.bandM, lastBand, c); }, land);
  canvas.clip(pic.mapWidth, mapHeight);
  const auto px = [&](double x) { return (x - plan.westM) / pic.metresPerPixel; };
  const auto py = [&](double y) { return (plan.northM - y) / pic.metresPerPixel; };
  for (const Polyline& l : contours)
    for (size_t i = 1; i < l.x.size(); ++i) canvas.line(px(l.x[i - 1]), py(l.y[i - 1]), px(l.x[i]), py(l.y[i]), kInk);
  DrawShore(canvas, plan, pic, shore);

  // Each contour long enough is labelled with its depth halfway along it,
  // on white, where no other label stands.
  struct Box {
    int x0, y0, x1, y1;
  };
  std::vector<Box> placed;
  // The north arrow's and the scale bar's corners are kept free.
  placed.push_back({0, 0, 16 * u, 28 * u});
  placed.push_back({0, mapHeight - 24 * u, pic.mapWidth / 3 + 30 * u, mapHeight});
  // The title line along the top, right of the north arrow.
  // Too long for the map's width, it breaks after its commas.
  if (!title.empty()) {
    const int room = pic.mapWidth - 22 * u;
    std::vector<std::string> lines(1);
    for (size_t from = 0; from < title.size();) {
      size_t comma = title.find(", ", from);
      const std::string part = title.substr(from, comma == std::string::npos ? std::string::npos : comma + 2 - from);
      if (!lines.back().empty() && Canvas::TextWidth(lines.back() + part, u) > room) lines.emplace_back();
      lines.back() += part;
      from = comma == std::string::npos ? title.size() : comma + 2;
    }
    int tw = 0;
    for (std::string& line : lines) {
      while (line.size() > 2 && line.compare(line.size() - 2, 2, ", ") == 0) line.resize(line.size() - 2);
      tw = std::max(tw, Canvas::TextWidth(line, u));
    }
    const int bottom = 3 * u + static_cast<int>(lines.size()) * 10 * u - u;
    canvas.box(16 * u, u, 20 * u + tw, bottom, kWhite);
    for (size_t i = 0; i < lines.size(); ++i) canvas.text(18 * u, 3 * u + static_cast<int>(i) * 10 * u, lines[i], kInk, u);
    placed.push_back({16 * u, 0, 20 * u + tw, bottom + u});
  }
  // A label every kLabelSpacing dots along a contour (the first half a
  // spacing in), each where no other label stands; a short line gets one.
  constexpr int kLabelSpacing = 160;
  for (const Polyline& l : contours) {
    const std::string label = LevelText(l.depthM);
    const int tw = Canvas::TextWidth(label, u), th = 7 * u;
    double length = 0;
    for (size_t i = 1; i < l.x.size(); ++i) length += std::hypot(px(l.x[i]) - px(l.x[i - 1]), py(l.y[i]) - py(l.y[i - 1]));
    if (length < 4.0 * tw) continue;
    const double spacing = kLabelSpacing * u;
    const int count = std::max(1, static_cast<int>(length / spacing));
    const double first = (length - (count - 1) * spacing) / 2;
    double along = 0;
    size_t at = 1;
    for (int k = 0; k < count; ++k) {
      const double want = first + k * spacing;
      for (; at < l.x.size(); ++at) {
        const double step = std::hypot(px(l.x[at]) - px(l.x[at - 1]), py(l.y[at]) - py(l.y[at - 1]));
        if (along + step >= want) break;
        along += step;
      }
      const size_t v = std::min(at, l.x.size() - 1);
      const int cx = static_cast<int>(px(l.x[v])), cy = static_cast<int>(py(l.y[v]));
      const Box b{cx - tw / 2 - u, cy - th / 2 - u, cx + tw / 2 + u, cy + th / 2 + u};
      if (b.x0 < 0 || b.y0 < 0 || b.x1 > pic.mapWidth || b.y1 > mapHeight) continue;
      const bool free = std::none_of(placed.begin(), placed.end(), [&](const Box& o) {
        return b.x0 < o.x1 + 2 * u && o.x0 < b.x1 + 2 * u && b.y0 < o.y1 + 2 * u && o.y0 < b.y1 + 2 * u;
      });
      if (!free) continue;
      placed.push_back(b);
      canvas.box(b.x0, b.y0, b.x1, b.y1, kWhite);
      canvas.text(b.x0 + u, b.y0 + u, label, kInk, u);
    }
  }
  DrawArrowAndScale(canvas, f, pic);

  // Legend: a swatch a band from 0 m named by its range ("0\u20132 m"), the
  // deepest open below ("over 10 m"), then land and no data.
  std::vector<LegendRow> rows;
  for (int band = 0; any && band <= lastBand; ++band) {
    LegendRow r;
    DepthColour((band + 0.5) * pic.bandM, pic.bandM, lastBand, r.rgb);
    r.label = band < lastBand ? LevelText(band * pic.bandM) + "\u2013" + LevelText((band + 1) * pic.bandM) + " m"
                              : OverLevelText(band * pic.bandM);
    rows.push_back(r);
  }
  DrawLegend(canvas, f, pic, "depth", rows, anyLand);
  return pic;
}

std::string OverLevelText(double fromM) { return "over " + LevelText(fromM) + " m"; }

Picture RenderLayerPicture(const GridPlan& plan, const std::vector<float>& values, const LayerLegend& legend,
                           const std::vector<std::vector<std::pair<double, double>>>& shore,
                           const std::vector<bool>& land) {
  Picture pic;
  const bool anyLand = std::find(land.begin(), land.end(), true) != land.end();
  const Frame f = PlanFrame(plan, static_cast<int>(legend.rows.size()) + 1 + anyLand, pic);
  Canvas canvas(pic.rgb.data(), pic.width, pic.height, 3);
  PaintCells(canvas, plan, values, f, pic, [&](float v, uint8_t c[3]) {
    size_t band = 0;
    while (band + 1 < legend.fromValues.size() && v >= legend.fromValues[band + 1]) ++band;
    std::copy_n(legend.rows[band].rgb, 3, c);
  }, land);
  canvas.clip(pic.mapWidth, f.mapHeight);
  DrawShore(canvas, plan, pic, shore);
  DrawArrowAndScale(canvas, f, pic);
  DrawLegend(canvas, f, pic, legend.heading, legend.rows, anyLand);
  return pic;
}

}  // namespace sondrex::maps
