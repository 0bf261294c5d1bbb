// The picture as half-block cells: the area shares along each axis, where the
// picture goes on the cell grid, and the colours the cells get.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/screen_look.h"
#include "terminal/half_blocks.h"

namespace retrace {
namespace {

struct AxisCase {
  int picture, screen;
};
constexpr AxisCase axis_cases[] = {{320, 133}, {320, 160}, {200, 100}, {200, 37}, {320, 7},
                                   {320, 320}, {200, 333}, {320, 1000}, {200, 1}};

TEST(AreaShares, EveryScreenPixelTakesExactlyOneWhole) {
  for (const AxisCase& c : axis_cases) {
    const AxisShares shares = area_shares(c.picture, c.screen);
    ASSERT_EQ(shares.first.size(), static_cast<std::size_t>(c.screen));
    for (int j = 0; j < c.screen; ++j) {
      std::uint32_t sum = 0;
      for (int t = 0; t < shares.count[j]; ++t) sum += shares.weights[shares.offset[j] + t];
      EXPECT_EQ(sum, axis_unit) << c.picture << " over " << c.screen << ", screen pixel " << j;
      EXPECT_GE(shares.first[j], 0);
      EXPECT_LE(shares.first[j] + shares.count[j], c.picture);
    }
  }
}

TEST(AreaShares, EachPicturePixelCoversItsShareOfTheScreen) {
  // The area rule: a picture pixel covers screen / picture screen pixels;
  // each share within a unit, from each screen pixel it lies under.
  for (const AxisCase& c : axis_cases) {
    const AxisShares shares = area_shares(c.picture, c.screen);
    std::vector<double> covered(static_cast<std::size_t>(c.picture), 0.0);
    for (int j = 0; j < c.screen; ++j)
      for (int t = 0; t < shares.count[j]; ++t)
        covered[static_cast<std::size_t>(shares.first[j] + t)] += shares.weights[shares.offset[j] + t] / double(axis_unit);
    for (int k = 0; k < c.picture; ++k)
      EXPECT_NEAR(covered[static_cast<std::size_t>(k)], double(c.screen) / c.picture,
                  (double(c.screen) / c.picture + 2) / axis_unit)
          << c.picture << " over " << c.screen << ", picture pixel " << k;
  }
}

TEST(AreaShares, AreTheSharpLooksWhereItsThreeTapsSuffice) {
  // Up to a span of two picture pixels the sharp look takes every pixel under
  // a screen pixel; there the shares must be its own.
  for (int screen : {160, 200, 213, 320, 480, 641, 1280}) {
    const AxisShares shares = area_shares(320, screen);
    for (int j = 0; j < screen; ++j) {
      const AxisTaps taps = sharp_taps(320, screen, j);
      for (int t = 0; t < 3; ++t) {
        const int k = taps.first + t;
        double ours = 0;
        for (int u = 0; u < shares.count[j]; ++u)
          if (shares.first[j] + u == k) ours = shares.weights[shares.offset[j] + u] / double(axis_unit);
        EXPECT_NEAR(ours, taps.share[t], 2.0 / axis_unit) << screen << " screen pixels, pixel " << j << ", tap " << t;
      }
    }
  }
}

TEST(BlockPicture, IsTheLargestFourByThreeOfSquareHalfCellsCentred) {
  // 160 x 50 cells are 160 x 100 square half cells: the picture is 100 tall
  // and 133 (4/3 of 100, to the nearest) wide, 13 from the left.
  EXPECT_EQ(block_picture_rect(160, 50), (ScreenRect{13, 0, 133, 100}));
  // 80 x 50: as wide as the grid, 60 half rows, 20 above.
  EXPECT_EQ(block_picture_rect(80, 50), (ScreenRect{0, 20, 80, 60}));
  EXPECT_EQ(block_picture_rect(160, 60), (ScreenRect{0, 0, 160, 120}));
}

// Palette with entry 0 `border`, entry 1 white, entry 2 pure red.
std::array<std::uint8_t, 768> palette_with(Rgb border) {
  std::array<std::uint8_t, 768> p{};
  p[0] = border.r, p[1] = border.g, p[2] = border.b;
  p[3] = p[4] = p[5] = 255;
  p[6] = 255;
  return p;
}

TEST(HalfBlockRenderer, APictureOfColourZeroFillsEveryCellBorderIncluded) {
  const std::vector<std::uint8_t> pixels(64000, 0);
  const auto palette = palette_with({255, 255, 255});
  for (auto [cols, rows] : {std::pair{160, 50}, {80, 50}, {37, 11}, {300, 90}}) {
    CellGrid grid;
    HalfBlockRenderer(cols, rows).render(pixels.data(), palette.data(), grid);
    ASSERT_EQ(grid.cells.size(), static_cast<std::size_t>(cols * rows));
    for (const Cell& cell : grid.cells) {
      ASSERT_EQ(cell.top, (Rgb{255, 255, 255}));
      ASSERT_EQ(cell.bottom, (Rgb{255, 255, 255}));
    }
  }
}

TEST(HalfBlockRenderer, TheBorderIsColourZeroAroundThePicture) {
  const std::vector<std::uint8_t> pixels(64000, 2);  // all red
  const auto palette = palette_with({0, 0, 0});
  CellGrid grid;
  HalfBlockRenderer(160, 50).render(pixels.data(), palette.data(), grid);
  const Rgb red{255, 0, 0}, black{0, 0, 0};
  for (int row : {0, 25, 49}) {
    EXPECT_EQ(grid.at(12, row).top, black);
    EXPECT_EQ(grid.at(13, row).top, red);
    EXPECT_EQ(grid.at(13, row).bottom, red);
    EXPECT_EQ(grid.at(145, row).bottom, red);
    EXPECT_EQ(grid.at(146, row).bottom, black);
  }
  // 80 x 50: the picture's half rows 20..79, so cell rows 10..39 whole.
  HalfBlockRenderer(80, 50).render(pixels.data(), palette.data(), grid);
  EXPECT_EQ(grid.at(40, 9).bottom, black);
  EXPECT_EQ(grid.at(40, 10).top, red);
  EXPECT_EQ(grid.at(40, 39).bottom, red);
  EXPECT_EQ(grid.at(40, 40).top, black);
}

TEST(HalfBlockRenderer, EachHalfCellIsTheAreaAverageOfWhatItCovers) {
  // 160 x 60 cells: 2 picture columns a half cell. Columns alternate white and
  // black, so every half cell covers half of each: 127.5.
  std::vector<std::uint8_t> pixels(64000);
  for (int i = 0; i < 64000; ++i) pixels[static_cast<std::size_t>(i)] = (i % 2) ? 1 : 0;
  const auto palette = palette_with({0, 0, 0});
  CellGrid grid;
  HalfBlockRenderer(160, 60).render(pixels.data(), palette.data(), grid);
  for (const Cell& cell : grid.cells) {
    ASSERT_NEAR(cell.top.r, 127.5, 0.5);
    ASSERT_NEAR(cell.bottom.g, 127.5, 0.5);
  }
  // Rows alternating: 200 rows over 120 half rows is 5/3 row a half row; the
  // first half row covers row 0 (white) whole and 2/3 of row 1 (black).
  for (int i = 0; i < 64000; ++i) pixels[static_cast<std::size_t>(i)] = ((i / 320) % 2) ? 0 : 1;
  HalfBlockRenderer(160, 60).render(pixels.data(), palette.data(), grid);
  EXPECT_NEAR(grid.at(0, 0).top.r, 255.0 * 3 / 5, 0.5);
}

TEST(HalfBlockRenderer, KeepsThePicturesMeanLight) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> pixels(64000);
  for (auto& p : pixels) p = static_cast<std::uint8_t>(random());
  std::array<std::uint8_t, 768> palette{};
  for (auto& level : palette) level = static_cast<std::uint8_t>(random());
  double picture = 0;
  for (std::uint8_t p : pixels) picture += palette[p * 3] + palette[p * 3 + 1] + palette[p * 3 + 2];
  picture /= 64000.0 * 3;
  // Grids that the picture fills whole, at several sizes.
  for (auto [cols, rows] : {std::pair{160, 60}, {80, 30}, {400, 150}, {53, 20}}) {
    CellGrid grid;
    HalfBlockRenderer renderer(cols, rows);
    ASSERT_EQ(renderer.picture_rect().w, cols);
    renderer.render(pixels.data(), palette.data(), grid);
    double cells = 0;
    for (const Cell& c : grid.cells) cells += c.top.r + c.top.g + c.top.b + c.bottom.r + c.bottom.g + c.bottom.b;
    cells /= grid.cells.size() * 6.0;
    EXPECT_NEAR(cells, picture, 0.3) << cols << "x" << rows;
  }
}

}  // namespace
}  // namespace retrace
