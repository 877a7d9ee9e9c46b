// The map's picture drawn from small grids: no data apart from any water,
// colours in fixed steps from 0 m, contour labels, the north arrow, and text
// that grows with the picture.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "maps/bottom_maps.h"
#include "maps/canvas.h"
#include "maps/map_job.h"
#include "maps/map_picture.h"

namespace sondrex::maps {
namespace {

GridPlan Plan(int64_t side) {
  GridPlan p;
  p.westM = 0, p.northM = static_cast<double>(side) * 2, p.cellM = 2;
  p.width = p.height = side;
  p.cellCount = static_cast<double>(side * side);
  return p;
}

const uint8_t* At(const Picture& pic, int x, int y) { return &pic.rgb[(static_cast<size_t>(y) * pic.width + x) * 3]; }
bool Is(const uint8_t* p, const uint8_t c[3]) { return p[0] == c[0] && p[1] == c[1] && p[2] == c[2]; }
int Distance(const uint8_t* a, const uint8_t* b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The rows of the legend's no-data swatch (its hatched pixels) in one column.
int NoDataSwatchRows(const Picture& pic) {
  const int x = pic.mapWidth + 8 * pic.textScale;
  int rows = 0;
  for (int y = 0; y < pic.height; ++y) rows += Is(At(pic, x, y), kNoDataRgb) || Is(At(pic, x, y), kNoDataHatchRgb);
  return rows;
}

TEST(MapPicture, NoDataApartFromTheShallowestWaterWithItsLegendEntry) {
  const GridPlan plan = Plan(300);
  std::vector<float> depths(static_cast<size_t>(plan.cells()), kNoDepth);
  for (int64_t r = 0; r < 300; ++r)
    for (int64_t c = 150; c < 300; ++c) depths[static_cast<size_t>(r * 300 + c)] = 0.1f;
  const Picture pic = RenderPicture(plan, depths, {}, {}, 1);
  uint8_t shallow[3];
  DepthColour(0.1, pic.bandM, 0, shallow);
  EXPECT_TRUE(Is(At(pic, 450, 300), shallow));
  // Every pixel of the no-data half is far from the water's colour.
  for (int y = 100; y < 400; ++y)
    for (int x = 50; x < 250; ++x) ASSERT_GE(Distance(At(pic, x, y), shallow), 60) << x << "," << y;
  EXPECT_GE(NoDataSwatchRows(pic), 8 * pic.textScale);
}

// One depth has one colour in any map of up to twelve bands: noise within a
// band draws one flat colour, and the range of the data stretches nothing.
TEST(MapPicture, ColoursInFixedStepsFromZero) {
  const GridPlan plan = Plan(100);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> noise(4.01f, 4.09f);
  std::vector<float> flat(static_cast<size_t>(plan.cells())), slope = flat;
  for (int64_t r = 0; r < 100; ++r)
    for (int64_t c = 0; c < 100; ++c) {
      flat[static_cast<size_t>(r * 100 + c)] = noise(random);
      slope[static_cast<size_t>(r * 100 + c)] = c < 50 ? 4.05f : static_cast<float>(c) / 10;
    }
  const Picture a = RenderPicture(plan, flat, {}, {}, 1), b = RenderPicture(plan, slope, {}, {}, 1);
  std::set<std::vector<uint8_t>> colours;
  for (int y = 60; y < 540; ++y)
    for (int x = 60; x < 540; ++x) colours.insert({At(a, x, y)[0], At(a, x, y)[1], At(a, x, y)[2]});
  EXPECT_EQ(colours.size(), 1u);
  EXPECT_TRUE(Is(At(a, 200, 300), At(b, 200, 300)));
  // Across a band edge the colours differ, gently on a shallow map.
  uint8_t below[3], above[3];
  DepthColour(3.99, 1, 4, below);
  DepthColour(4.01, 1, 4, above);
  EXPECT_GT(Distance(below, above), 0);
  EXPECT_LT(Distance(below, above), 80);
}

// A straight contour across a 2000-cell water: labelled on white along it, the north
// arrow at the top left, and text, legend and arrow twice their size on a
// 600-pixel picture.
TEST(MapPicture, LabelsArrowAndTextScaledWithThePicture) {
  const GridPlan big = Plan(2000), small = Plan(300);
  std::vector<float> bigDepths(static_cast<size_t>(big.cells()), 2.5f), smallDepths(static_cast<size_t>(small.cells()), 2.5f);
  Polyline line;
  line.depthM = 2;
  for (double x = 1; x < 4000; x += 50) line.x.push_back(x), line.y.push_back(2000);
  const Picture pic = RenderPicture(big, bigDepths, {line}, {}, 1);
  const Picture few = RenderPicture(small, smallDepths, {}, {}, 1);
  ASSERT_EQ(pic.mapWidth, 2000);
  const uint8_t white[3] = {255, 255, 255};
  // White (the labels' ground) on the line only, off the corners, and in
  // every third of its length: the labels spread along it.
  int labelWhite[3] = {}, elsewhereWhite = 0;
  for (int y = 200; y < 1800; ++y)
    for (int x = 0; x < 2000; ++x) {
      if (!Is(At(pic, x, y), white)) continue;
      if (std::abs(y - 1000) < 40) ++labelWhite[x * 3 / 2000];
      else if (x >= 200 && x < 1800) ++elsewhereWhite;
    }
  for (int third = 0; third < 3; ++third) EXPECT_GT(labelWhite[third], 200) << third;
  EXPECT_EQ(elsewhereWhite, 0);
  // The arrow: dark pixels on white in the top-left corner.
  int arrow = 0;
  for (int y = 0; y < 30 * pic.textScale; ++y)
    for (int x = 0; x < 14 * pic.textScale; ++x) arrow += At(pic, x, y)[0] < 60;
  EXPECT_GT(arrow, 20 * pic.textScale * pic.textScale);
  EXPECT_GE(NoDataSwatchRows(pic), 2 * NoDataSwatchRows(few));
  EXPECT_GE(pic.width - pic.mapWidth, 2 * (few.width - few.mapWidth));
}

// Land from a shoreline in its own colour, apart from water without data and
// named in the legend; the title's ink along the top; the scale bar's text
// and bar apart by a white row at least.
TEST(MapPicture, LandTitleAndScaleBarApart) {
  const GridPlan plan = Plan(300);
  std::vector<float> depths(static_cast<size_t>(plan.cells()), kNoDepth);
  std::vector<bool> land(depths.size(), false);
  for (int64_t r = 0; r < 300; ++r)
    for (int64_t c = 0; c < 300; ++c) {
      if (c >= 200) depths[static_cast<size_t>(r * 300 + c)] = 3.5f;  // water east
      else if (c < 100) land[static_cast<size_t>(r * 300 + c)] = true;  // land west, no data between
    }
  const Picture plain = RenderPicture(plan, depths, {}, {}, 1);
  const Picture pic = RenderPicture(plan, depths, {}, {}, 1, land, "Lake Sample, datum 100.00 m");
  const int u = pic.textScale;
  EXPECT_TRUE(Is(At(pic, 100, 300), kLandRgb));
  EXPECT_FALSE(Is(At(pic, 300, 300), kLandRgb));
  EXPECT_TRUE(Is(At(pic, 300, 300), kNoDataRgb) || Is(At(pic, 300, 300), kNoDataHatchRgb));
  // The legend has a land swatch beside the no-data one; the plain one has none.
  int landRows = 0, plainLandRows = 0;
  for (int y = 0; y < pic.height; ++y) landRows += Is(At(pic, pic.mapWidth + 8 * u, y), kLandRgb);
  for (int y = 0; y < plain.height; ++y) plainLandRows += Is(At(plain, plain.mapWidth + 8 * u, y), kLandRgb);
  EXPECT_GE(landRows, 8 * u);
  EXPECT_EQ(plainLandRows, 0);
  int titleInk = 0, plainInk = 0;
  for (int y = u; y < 11 * u; ++y)
    for (int x = 18 * u; x < 160 * u && x < pic.mapWidth; ++x) {
      titleInk += At(pic, x, y)[0] < 60;
      plainInk += At(plain, x, y)[0] < 60;
    }
  EXPECT_GT(titleInk, 100 * u * u);
  EXPECT_LT(plainInk, titleInk / 10);
  // Scale bar: rows with ink in its box, from the top; a white row parts the text from the bar.
  std::vector<bool> inked;
  for (int y = pic.height - 22 * u; y < pic.height - 2 * u; ++y) {
    bool any = false;
    for (int x = 6 * u; x < 12 * u; ++x) any = any || At(pic, x, y)[0] < 60;
    inked.push_back(any);
  }
  const auto textEnd = std::find(std::find(inked.begin(), inked.end(), true), inked.end(), false);
  ASSERT_NE(textEnd, inked.end());
  EXPECT_NE(std::find(textEnd, inked.end(), true), inked.end());  // the bar below the gap
}

// Every character of the legends' and marks' words has a glyph: a missing
// one would leave a gap in the text (the uncertainty heading once read
// "m   -").
// The deepest band of a legend is open below, worded alike in every picture.
TEST(MapPicture, TheLastBandReadsOverItsValue) {
  const struct {
    double fromValue;
    const char* row;
  } cases[] = {{11, "over 11 m"}, {1, "over 1 m"}, {0.5, "over 0.5 m"}};
  for (const auto& c : cases) EXPECT_EQ(OverLevelText(c.fromValue), c.row);
  const LayerLegend& uncertainty = UncertaintyLegend();
  ASSERT_EQ(uncertainty.rows.size(), uncertainty.fromValues.size());
  EXPECT_EQ(uncertainty.rows.back().label, "over 1 m");
}

TEST(MapPicture, EveryCharacterOfTheLegendsIsDrawn) {
  const char* texts[] = {"m, +-", "\u00B1 m", "0-0.05", "0.05-0.1", "1 up", "no data", "land", "0\u20131 m",
                         "over 11 m", "hardness", "0 soft", "0.8 hard", "% biovolume", "0-5 bare", "canopy",
                         "E2", "20 m", "06:30:15"};
  std::vector<std::string> all(std::begin(texts), std::end(texts));
  for (const LayerLegend* legend : {&UncertaintyLegend(), &HardnessLegend(), &VegetationLegend()}) {
    all.push_back(legend->heading);
    for (const LegendRow& row : legend->rows) all.push_back(row.label);
  }
  const uint8_t ink[3] = {0, 0, 0};
  for (const std::string& text : all) {
    const int width = Canvas::TextWidth(text, 1);
    std::vector<uint8_t> px(static_cast<size_t>(width) * 7, 255);
    Canvas canvas(px.data(), width, 7, 1);
    EXPECT_EQ(canvas.text(0, 0, text, ink, 1), width) << text;
    int cell = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
      int dots = 0;
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 6; ++x) dots += px[static_cast<size_t>(y) * width + cell * 6 + x] == 0;
      EXPECT_EQ(dots > 0, text[i] != ' ') << '"' << text << "\" at " << i;
      ++cell;
    }
    EXPECT_EQ(cell * 6, width) << text;
  }
}

}  // namespace
}  // namespace sondrex::maps
